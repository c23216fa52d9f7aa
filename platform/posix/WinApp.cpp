#include "platform/StopEvents.h"
#include "platform/WinApp.h"

int CWinApp::Run(int argc, char** argv) {
  // Before the run starts any thread, so that every one of them leaves the
  // stop signals to the thread that watches for them.
  WatchStopEvents();
  return RunWith(CommandLineFromArguments(argc, argv));
}
