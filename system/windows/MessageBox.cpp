#include <windows.h>

#include <atomic>
#include <string>

#include "framework/MessageBox.h"
#include "system/windows/WriteAll.h"

namespace {

// Set once, before any thread that shows messages starts.
std::atomic<bool> onConsole{false};

// `which` (STD_ERROR_HANDLE or STD_OUTPUT_HANDLE), or nullptr where the
// process has none (a program started from a shortcut).
HANDLE StandardHandle(DWORD which) {
  const HANDLE handle = ::GetStdHandle(which);
  return handle == nullptr || handle == INVALID_HANDLE_VALUE ? nullptr : handle;
}

// Whether `handle` leads to a file or a pipe (a batch file's "2> log.txt", a
// script's pipe), where a script reads what is written.
bool IsRedirected(HANDLE handle) {
  if (handle == nullptr) return false;
  const DWORD type = ::GetFileType(handle);
  return type == FILE_TYPE_DISK || type == FILE_TYPE_PIPE;
}

// Every line of `text` (the usage has several) ending in CR LF.
std::string CrLfLines(const std::string& text) {
  std::string lines;
  for (const char c : text) {
    if (c == '\n') lines += '\r';
    lines += c;
  }
  lines += "\r\n";
  return lines;
}

// Writes `text` as CR LF lines to `handle`. A console is given the text as
// characters of the ANSI code page, which the program's names are in, so
// that "Zelle Müller" shows as typed whatever code page the console uses; a
// file or a pipe gets the bytes themselves, in one write, so that lines of
// processes sharing a log never mix. False when the text could not be
// written.
bool WriteText(HANDLE handle, const std::string& text) {
  if (handle == nullptr) return false;
  const std::string lines = CrLfLines(text);
  DWORD mode = 0;
  if (::GetConsoleMode(handle, &mode)) {
    const int length = ::MultiByteToWideChar(CP_ACP, 0, lines.data(), static_cast<int>(lines.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, lines.data(), static_cast<int>(lines.size()), wide.data(), length);
    DWORD written = 0;
    return length > 0 && ::WriteConsoleW(handle, wide.data(), static_cast<DWORD>(length), &written, nullptr) &&
           written == static_cast<DWORD>(length);
  }
  return WriteAll(handle, lines.data(), lines.size());
}

void ShowBox(const std::string& text, UINT icon) {
  ::MessageBoxA(nullptr, text.c_str(), "Korvane", MB_OK | MB_TASKMODAL | MB_SETFOREGROUND | icon);
}

}  // namespace

void ShowMessagesOnConsole() { onConsole = true; }

// A line on standard error where it leads to a file or a pipe (or always,
// on the console), or else a modal box that waits for the user: a scripted
// run never hangs on a box nobody sees. A line that cannot be written is
// noted: the exit code tells of it.
void SystemMessageBox(const std::string& text) {
  const HANDLE standardError = StandardHandle(STD_ERROR_HANDLE);
  if (onConsole || IsRedirected(standardError)) {
    if (!WriteText(standardError, text)) NoteMessageLost();
    return;
  }
  ShowBox(text, MB_ICONWARNING);
}

// The console companion answers on standard output; korvane.exe shows the
// answer where it shows messages (with "2> help.txt" in that file, else in a
// box).
bool ShowInformation(const std::string& text) {
  if (!onConsole) {
    const HANDLE standardError = StandardHandle(STD_ERROR_HANDLE);
    if (IsRedirected(standardError)) {
      if (!WriteText(standardError, text)) NoteMessageLost();
    } else {
      ShowBox(text, MB_ICONINFORMATION);
    }
    return true;
  }
  return WriteText(StandardHandle(STD_OUTPUT_HANDLE), text);
}
