/*
 * Turns argv, or the system's typed command line, into the application's command-line text and
 * runs the hook once. The constructor records the object in a file-level pointer, which the
 * destructor clears only if it still points to that object.
 */
#include "framework/WinApp.h"

#include <optional>

#include "system/Console.h"

namespace {

CWinApp* theApplication = nullptr;

bool IsBlankOrControl(char c) {
  const auto code = static_cast<unsigned char>(c);
  // Codes 1 to 32 are tab, line breaks, the other low control characters and the blank; NUL is not
  // one.
  return code >= 1 && code <= 32;
}

std::string WithoutLeadingBlanks(const std::string& text, size_t start) {
  while (start < text.size() && IsBlankOrControl(text[start])) ++start;
  return text.substr(start);
}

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
  return WithoutLeadingBlanks(text, 0);
}

std::string CWinApp::CommandLineAfterProgramName(const std::string& processCommandLine) {
  const std::string& text = processCommandLine;
  size_t end = 0;
  if (!text.empty() && text[0] == '"') {
    const size_t quote = text.find('"', 1);
    // An unclosed quote makes the whole text the name. A closed one, as in "a b" c, leaves c.
    end = quote == std::string::npos ? text.size() : quote + 1;
  } else {
    while (end < text.size() && !IsBlankOrControl(text[end])) ++end;
  }
  return WithoutLeadingBlanks(text, end);
}

// Where the system keeps the command line as typed, the application gets
// that, quotes and all, not the arguments as the C runtime split them.
int CWinApp::Run(int argc, char** argv) {
  const std::optional<std::string> typed = TypedCommandLine();
  return RunWith(typed ? CommandLineAfterProgramName(*typed) : CommandLineFromArguments(argc, argv));
}

int CWinApp::RunWith(std::string commandLine) {
  if (theApplication != nullptr) {
    theApplication->SetCommandLine(std::move(commandLine));
    // The hook's result is ignored: the status is 0 whatever it returns.
    theApplication->InitInstance();
  }
  return 0;
}
