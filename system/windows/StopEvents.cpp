// Ctrl+C, Ctrl+Break and closing the console end a run of the console
// companion (korvane.com): a console control handler runs the stop action
// (which removes the run's temporary files), says in one line that the run
// was stopped and ends the process as Ctrl+C ends a program. korvane.exe, a
// GUI program without a console, receives no such events: there the
// handler is installed but never called, and what an end by the task
// manager leaves is removed by a later run.
#include <windows.h>

#include <atomic>

#include "system/Console.h"
#include "system/StopEvents.h"

namespace {

// The line that says the run stopped (WatchStopEvents); set before the
// handler is installed.
std::atomic<const char*> stoppedLine{""};

// Runs on a thread the system starts for the event. The process then ends
// at once, its other threads with it, running no code of theirs or of the
// C runtime's exit. Only a console program receives the events, and its
// messages are lines on standard error: so is the line that says the run
// stopped. A line that cannot be written goes with the process; nothing is
// left to tell of it.
BOOL WINAPI StopRun(DWORD) {
  RunStopAction();
  const char* line = stoppedLine.load();
  if (line != nullptr && *line != '\0') (void)WriteLines(StandardStream::kError, line);
  ::TerminateProcess(::GetCurrentProcess(), static_cast<UINT>(STATUS_CONTROL_C_EXIT));
  return TRUE;
}

}  // namespace

void WatchStopEvents(const char* line) {
  static bool started = false;
  if (started) return;
  started = true;
  stoppedLine = line;
  ::SetConsoleCtrlHandler(StopRun, TRUE);
}

void WaitForTheEnd() {
  for (;;) ::Sleep(INFINITE);
}
