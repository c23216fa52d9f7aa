#include "platform/SignalCleanup.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <shared_mutex>
#include <thread>
#include <set>
#include <tuple>


namespace {

const int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Files are created under a shared hold of this lock, many at a time; the
// removal takes it whole, so it waits for the creations under way and lets
// no new one start. Never destroyed: the waiting thread may need it while
// the process exits.
std::shared_mutex& CreationLock() {
  static auto* lock = new std::shared_mutex;
  return *lock;
}

// Set once a signal has come: no new file is started then, so that the many
// short shared holds of creating threads cannot keep the removal waiting.
std::atomic<bool> dying{false};

// The registered names, each with its folder and whether it is a folder
// itself, and their own lock.
std::mutex& RegistryLock() {
  static auto* lock = new std::mutex;
  return *lock;
}

using Registered = std::tuple<bool, const Folder*, std::string>;

std::set<Registered>& Registry() {
  static auto* names = new std::set<Registered>;
  return *names;
}

// Waits for one of `handled`, removes every registered file and ends the
// process with that signal. Both locks stay taken until the process is
// gone, so no file can be created or forgotten past the removal.
void RemoveAndDie(sigset_t handled) {
  int signal = 0;
  while (::sigwait(&handled, &signal) != 0) {
  }
  dying = true;
  CreationLock().lock();
  RegistryLock().lock();
  // Through the folders the run holds, never by their texts; files come
  // first in the set, so a run's private folder goes once they are gone.
  for (const auto& [isFolder, folder, name] : Registry()) {
    ::unlinkat(static_cast<int>(folder->handle()), name.c_str(), isFolder ? AT_REMOVEDIR : 0);
  }
  ::signal(signal, SIG_DFL);
  sigset_t one;
  sigemptyset(&one);
  sigaddset(&one, signal);
  ::pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
  ::raise(signal);
}

}  // namespace

void StartSignalCleanup() {
  static bool started = false;
  if (started) return;
  started = true;
  sigset_t handled;
  sigemptyset(&handled);
  for (const int signal : kSignals) {
    struct sigaction previous {};
    if (::sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler != SIG_IGN) sigaddset(&handled, signal);
  }
  ::pthread_sigmask(SIG_BLOCK, &handled, nullptr);
  std::thread(RemoveAndDie, handled).detach();
}

bool CreateRemovedOnSignal(const Folder& folder, const std::string& name, const std::function<bool()>& create,
                           bool isFolder) {
  // The process ends in a moment; this thread waits for that.
  while (dying) ::pause();
  const std::shared_lock<std::shared_mutex> creating(CreationLock());
  if (!create()) return false;
  const std::lock_guard<std::mutex> lock(RegistryLock());
  Registry().emplace(isFolder, &folder, name);
  return true;
}

void ForgetRemoveOnSignal(const Folder& folder, const std::string& name) {
  const std::lock_guard<std::mutex> lock(RegistryLock());
  Registry().erase({false, &folder, name});
  Registry().erase({true, &folder, name});
}
