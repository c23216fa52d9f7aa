/*
 * Records the most recently constructed application in a file-level pointer, which Run uses to
 * pass the joined command line and call the start-up hook.
 */
#include "platform/WinApp.h"

namespace {

CWinApp* theApplication = nullptr;

}  // namespace

CWinApp::CWinApp() { theApplication = this; }

CWinApp::~CWinApp() {
  if (theApplication == this) theApplication = nullptr;
}

std::string CWinApp::CommandLineFromArguments(int argc, char** argv) {
  std::string text;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) text += ' ';
    text += argv[i];
  }
  size_t start = 0;
  while (start < text.size()) {
    const auto code = static_cast<unsigned char>(text[start]);
    // Stops at the first code outside 1 to 32, so "  a" becomes "a".
    if (code < 1 || code > 32) break;
    ++start;
  }
  return text.substr(start);
}

int CWinApp::Run(int argc, char** argv) {
  if (theApplication != nullptr) {
    theApplication->SetCommandLine(CommandLineFromArguments(argc, argv));
    theApplication->InitInstance();
  }
  return 0;
}
