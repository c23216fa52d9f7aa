/*
 * Runs the application on POSIX by passing argv, as one command line, to RunWith.
 */
#include "framework/WinApp.h"

int CWinApp::Run(int argc, char** argv) {
  return RunWith(CommandLineFromArguments(argc, argv));
}
