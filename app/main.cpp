#include "app/KorvaneApp.h"

// The one application object; CWinApp::Run hands it the command line.
static CKorvaneApp theApp;

int main(int argc, char** argv) { return CWinApp::Run(argc, argv); }
