#include "app/ExitStatus.h"
#include "app/KorvaneApp.h"
#include "app/Lines.h"
#include "system/StopEvents.h"

// The one application object; CWinApp::Run hands it the command line.
static CKorvaneApp theApp;

// The stop events are watched before the run starts any thread, so that
// every one of them leaves the stop signals to the thread that watches for
// them (Linux); Ctrl+C and the console's other events end a run cleanly.
int main(int argc, char** argv) {
  WatchStopEvents(kRunStoppedLine);
  return ExitStatusOfFinishedRun(CWinApp::Run(argc, argv));
}
