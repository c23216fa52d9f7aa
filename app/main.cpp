#include "app/DueMessages.h"
#include "app/ExitStatus.h"
#include "app/KorvaneApp.h"
#include "app/Lines.h"
#include "output/SignalCleanup.h"
#include "system/StopEvents.h"

// The one application object; CWinApp::Run hands it the command line.
static CKorvaneApp theApp;

// The stop events are watched before the run starts any thread, so that
// every one of them leaves the stop signals to the thread that watches for
// them (Linux); Ctrl+C and the console's other events end a run cleanly. A
// stop removes the run's temporary files (output/SignalCleanup.h), then
// shows the messages already due.
int main(int argc, char** argv) {
  WatchStopEvents(kRunStoppedLine);
  OnStopEvent(RemoveRegisteredOnStop);
  OnStopEventShow(DueMessages::ShowAllOnStop);
  return ExitStatusOfFinishedRun(CWinApp::Run(argc, argv));
}
