#include "platform/SignalCleanup.h"

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>

namespace {

const int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Written only while the signals are blocked or disarmed, read only by the
// handler: a plain buffer and a flag are all it may touch.
char pathToRemove[PATH_MAX + 1];
volatile sig_atomic_t armed = 0;

void RemoveAndDie(int signal) {
  if (armed) ::unlink(pathToRemove);
  // SA_RESETHAND restored the default action; the signal is blocked while
  // this handler runs, so it takes effect as soon as the handler returns.
  ::raise(signal);
}

void InstallHandlersOnce() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  for (const int signal : kSignals) {
    struct sigaction previous {};
    if (::sigaction(signal, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = RemoveAndDie;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
  }
}

sigset_t CleanupSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : kSignals) sigaddset(&set, signal);
  return set;
}

}  // namespace

void RemoveOnSignal(const char* path) {
  InstallHandlersOnce();
  armed = 0;
  // A cut path could name another file; an over-long one was never created.
  const size_t length = std::strlen(path);
  if (length > PATH_MAX) return;
  std::memcpy(pathToRemove, path, length + 1);
  armed = 1;
}

void ForgetRemoveOnSignal() { armed = 0; }

SignalBlock::SignalBlock() {
  static_assert(sizeof(sigset_t) <= sizeof saved_, "a signal mask must fit SignalBlock::saved_");
  const sigset_t block = CleanupSignals();
  sigset_t saved;
  ::sigprocmask(SIG_BLOCK, &block, &saved);
  std::memcpy(saved_, &saved, sizeof saved);
}

SignalBlock::~SignalBlock() {
  sigset_t saved;
  std::memcpy(&saved, saved_, sizeof saved);
  ::sigprocmask(SIG_SETMASK, &saved, nullptr);
}
