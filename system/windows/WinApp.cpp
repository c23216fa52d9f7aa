#include <windows.h>

#include "framework/WinApp.h"
#include "system/windows/WideNames.h"

// The arguments as the C runtime split them are not used: the application
// gets the process's command line as typed, quotes and all. It is read as
// the system keeps it, in UTF-16, and converted here without a look-alike
// for a character the ANSI code page lacks (GetCommandLineA would hand over
// "Lodz" for "Łodz", and "\" for a fullwidth "＼").
int CWinApp::Run(int, char**) {
  return RunWith(CommandLineAfterProgramName(CommandLineToAnsi(::GetCommandLineW())));
}
