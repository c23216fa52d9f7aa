#include <windows.h>

#include "platform/StopEvents.h"
#include "platform/WinApp.h"

// The arguments as the C runtime split them are not used: the application
// gets the process's command line as typed, quotes and all. Ctrl+C and the
// console's other control events end a run cleanly (StopEvents).
int CWinApp::Run(int, char**) {
  WatchStopEvents();
  return RunWith(CommandLineAfterProgramName(::GetCommandLineA()));
}
