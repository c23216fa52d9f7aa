#include "system/StopEvents.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <thread>

namespace {

const int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Waits for one of `handled`, runs the stop action and ends the process
// with that signal.
void ActAndDie(sigset_t handled) {
  int signal = 0;
  while (::sigwait(&handled, &signal) != 0) {
  }
  RunStopAction();
  ::signal(signal, SIG_DFL);
  sigset_t one;
  sigemptyset(&one);
  sigaddset(&one, signal);
  ::pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
  ::raise(signal);
}

}  // namespace

// A stop here says nothing: the signal's end is the program's end.
void WatchStopEvents(const char*) {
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
  std::thread(ActAndDie, handled).detach();
}

void WaitForTheEnd() {
  for (;;) ::pause();
}
