#include "system/Console.h"

#include <windows.h>

#include "system/windows/WideNames.h"
#include "system/windows/WriteAll.h"

namespace {

// `which` (STD_ERROR_HANDLE or STD_OUTPUT_HANDLE), or nullptr where the
// process has none (a program started from a shortcut).
HANDLE StandardHandle(DWORD which) {
  const HANDLE handle = ::GetStdHandle(which);
  return handle == nullptr || handle == INVALID_HANDLE_VALUE ? nullptr : handle;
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

}  // namespace

// GetCommandLineA would hand over "Lodz" for "Łodz", and "\" for a
// fullwidth "＼".
std::optional<std::string> TypedCommandLine() { return CommandLineToAnsi(::GetCommandLineW()); }

bool WriteLines(StandardStream stream, const std::string& text) {
  const HANDLE handle = StandardHandle(stream == StandardStream::kError ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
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
  return WriteAll(handle, lines.data(), lines.size()) == 0;
}

bool StandardErrorRedirected() {
  const HANDLE handle = StandardHandle(STD_ERROR_HANDLE);
  if (handle == nullptr) return false;
  const DWORD type = ::GetFileType(handle);
  return type == FILE_TYPE_DISK || type == FILE_TYPE_PIPE;
}

bool SystemHasBoxes() { return true; }

void ShowBox(const std::string& text, BoxKind kind) {
  const UINT icon = kind == BoxKind::kInformation ? MB_ICONINFORMATION : MB_ICONWARNING;
  ::MessageBoxA(nullptr, text.c_str(), "Korvane", MB_OK | MB_TASKMODAL | MB_SETFOREGROUND | icon);
}
