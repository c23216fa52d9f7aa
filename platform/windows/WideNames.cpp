/*
 * Converts between the ANSI code page and UTF-16: ToWide rejects invalid bytes, and ToAnsi writes
 * "?" for a character the code page lacks rather than a look-alike.
 */
#include "platform/windows/WideNames.h"

#include <windows.h>

bool ToWide(const std::string& text, std::wstring& wide) {
  wide.clear();
  if (text.empty()) return true;
  // The first call only measures; a size of 0 means invalid bytes.
  const int size =
      ::MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (size <= 0) return false;
  wide.resize(static_cast<size_t>(size));
  return ::MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), &wide[0],
                               size) == size;
}

std::string ToAnsi(const wchar_t* name) {
  const int size = ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, name, -1, nullptr, 0, "?", nullptr);
  if (size <= 1) return std::string();
  std::string text(static_cast<size_t>(size), '\0');
  BOOL lossy = FALSE;
  ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, name, -1, &text[0], size, "?", &lossy);
  // The measured size counted the terminating null; this drops it.
  text.resize(static_cast<size_t>(size - 1));
  return text;
}
