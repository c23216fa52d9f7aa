#include "app/DueMessages.h"
#include "app/ExitStatus.h"
#include "app/KorvaneApp.h"
#include "app/Lines.h"
#include "framework/MessageBox.h"
#include "output/SignalCleanup.h"
#include "system/StopEvents.h"

// The console companion (Windows: korvane.com beside korvane.exe): the same
// application, of the console subsystem, so that cmd waits for it and its
// messages and answers are lines on the console instead of boxes.
static CKorvaneApp theApp;

int main(int argc, char** argv) {
  ShowMessagesOnConsole();
  WatchStopEvents(kRunStoppedLine);
  OnStopEvent(RemoveRegisteredOnStop);
  OnStopEventShow(DueMessages::ShowAllOnStop);
  return ExitStatusOfFinishedRun(CWinApp::Run(argc, argv));
}
