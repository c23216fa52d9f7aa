#include "platform/SignalCleanup.h"
#include "platform/WinApp.h"

int CWinApp::Run(int argc, char** argv) {
  // Before the run starts any thread, so that every one of them leaves the
  // signals to the cleanup.
  StartSignalCleanup();
  return RunWith(CommandLineFromArguments(argc, argv));
}
