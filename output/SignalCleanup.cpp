#include "output/SignalCleanup.h"

#include <atomic>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <tuple>

#include "platform/FileSystem.h"
#include "platform/StopEvents.h"

namespace {

// Files are created and moved under a shared hold of this lock, many at a
// time; the removal takes it whole, so it waits for the creations and moves
// under way and lets no new one start. (A move cut off by the process's end
// could leave a file that its removal had found busy: Windows refuses to
// delete a file while another thread's move has it open.) Never destroyed:
// the removal may need it while the process exits.
std::shared_mutex& ChangeLock() {
  static auto* lock = new std::shared_mutex;
  return *lock;
}

// Set once a stop event has come: no new file is started or moved then, so
// that the many short shared holds of other threads cannot keep the removal
// waiting.
std::atomic<bool> stopping{false};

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

// The stop action: removes everything registered. Both locks stay taken
// until the process is gone, so no file can be created or forgotten past
// the removal. Through the folders the run holds, never by their texts;
// files come first in the set, so a run's private folder goes once they are
// gone.
void RemoveRegistered() {
  stopping = true;
  ChangeLock().lock();
  RegistryLock().lock();
  FileSystem& fileSystem = SystemFileSystem();
  for (const auto& [isFolder, folder, name] : Registry()) {
    if (isFolder) {
      fileSystem.RemoveFolder(*folder, name);
    } else {
      fileSystem.Remove(*folder, name);
    }
  }
}

}  // namespace

bool CreateRemovedOnSignal(const Folder& folder, const std::string& name, const std::function<bool()>& create,
                           bool isFolder) {
  static const bool acting = (OnStopEvent(RemoveRegistered), true);
  (void)acting;
  // The process ends in a moment; this thread waits for that.
  if (stopping) WaitForTheEnd();
  const std::shared_lock<std::shared_mutex> creating(ChangeLock());
  if (!create()) return false;
  const std::lock_guard<std::mutex> lock(RegistryLock());
  Registry().emplace(isFolder, &folder, name);
  return true;
}

bool MoveRemovedOnSignal(const Folder& folder, const std::string& name, const std::function<bool()>& move) {
  if (stopping) WaitForTheEnd();
  const std::shared_lock<std::shared_mutex> moving(ChangeLock());
  if (!move()) return false;
  ForgetRemoveOnSignal(folder, name);
  return true;
}

void ForgetRemoveOnSignal(const Folder& folder, const std::string& name) {
  const std::lock_guard<std::mutex> lock(RegistryLock());
  Registry().erase({false, &folder, name});
  Registry().erase({true, &folder, name});
}
