#include <windows.h>

#include "platform/WinApp.h"

// The arguments as the C runtime split them are not used: the application
// gets the process's command line as typed, quotes and all.
int CWinApp::Run(int, char**) {
  return RunWith(CommandLineAfterProgramName(::GetCommandLineA()));
}
