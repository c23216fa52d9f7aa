#include <windows.h>

#include "platform/MessageBox.h"
#include "platform/windows/WriteAll.h"

namespace {

// The standard error handle when it leads to a file or a pipe (a batch
// file's "2> log.txt", a script's pipe), or nullptr: a program started from
// a shortcut has none, and a console is no place a script reads.
HANDLE RedirectedStandardError() {
  const HANDLE handle = ::GetStdHandle(STD_ERROR_HANDLE);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return nullptr;
  const DWORD type = ::GetFileType(handle);
  return type == FILE_TYPE_DISK || type == FILE_TYPE_PIPE ? handle : nullptr;
}

// One write per text, so lines of processes sharing the file never mix.
// Every line of a text (the usage has several) ends in CR LF.
void WriteLines(HANDLE handle, const std::string& text) {
  std::string line;
  for (const char c : text) {
    if (c == '\n') line += '\r';
    line += c;
  }
  line += "\r\n";
  WriteAll(handle, line.data(), line.size());  // On failure there is nowhere left to report to.
}

// A line on redirected standard error, or else a modal box that waits for
// the user: a scripted run never hangs on a box nobody sees.
void Show(const std::string& text, UINT icon) {
  if (const HANDLE standardError = RedirectedStandardError()) {
    WriteLines(standardError, text);
    return;
  }
  ::MessageBoxA(nullptr, text.c_str(), "Korvane", MB_OK | MB_TASKMODAL | MB_SETFOREGROUND | icon);
}

}  // namespace

void SystemMessageBox(const std::string& text) { Show(text, MB_ICONWARNING); }

void ShowInformation(const std::string& text) { Show(text, MB_ICONINFORMATION); }
