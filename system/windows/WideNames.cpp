/*
 * Converts text between the ANSI code page and UTF-16 with the Windows conversion calls, each
 * sizing its result with a first call and filling it with a second of the same arguments; a
 * character the code page lacks is never given a best-fit look-alike.
 */
#include "system/windows/WideNames.h"

#include <windows.h>

#include <cwchar>
#include <vector>

bool ToWide(const std::string& text, std::wstring& wide) {
  wide.clear();
  // Empty text is answered here, since the size call's 0 below is taken for a failure.
  if (text.empty()) return true;
  const int size =
      ::MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), nullptr, 0);
  // With MB_ERR_INVALID_CHARS a byte the code page does not define makes the call return 0.
  if (size <= 0) return false;
  wide.resize(static_cast<size_t>(size));
  return ::MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), &wide[0],
                               size) == size;
}

std::string ToAnsi(const wchar_t* name) {
  // A length of -1 counts the terminating null, so a size of 1 is an empty name.
  const int size = ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, name, -1, nullptr, 0, "?", nullptr);
  if (size <= 1) return std::string();
  std::string text(static_cast<size_t>(size), '\0');
  BOOL lossy = FALSE;
  ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, name, -1, &text[0], size, "?", &lossy);
  // Drops the terminating null the call wrote into the string.
  text.resize(static_cast<size_t>(size - 1));
  return text;
}

std::string CommandLineToAnsi(const wchar_t* text) {
  // A code page of UTF-8 holds every character; it takes neither flags nor
  // a default character.
  const bool utf8 = ::GetACP() == CP_UTF8;
  std::string ansi;
  std::vector<size_t> lost;
  const size_t length = std::wcslen(text);
  // A character at a time (a surrogate pair is one), to know which were lost.
  for (size_t at = 0; at < length;) {
    // A lone surrogate, or a high one at the very end, is converted by itself.
    const int units = IS_HIGH_SURROGATE(text[at]) && at + 1 < length && IS_LOW_SURROGATE(text[at + 1]) ? 2 : 1;
    char bytes[8];
    BOOL usedDefault = FALSE;
    const int size = ::WideCharToMultiByte(CP_ACP, utf8 ? 0 : WC_NO_BEST_FIT_CHARS, text + at, units, bytes,
                                           sizeof bytes, utf8 ? nullptr : "?", utf8 ? nullptr : &usedDefault);
    // Records the byte offset of the "?" in `ansi`, so the pass below can find it.
    if (size <= 0 || usedDefault) {
      lost.push_back(ansi.size());
      ansi += '?';
    } else {
      ansi.append(bytes, static_cast<size_t>(size));
    }
    at += static_cast<size_t>(units);
  }
  for (const size_t at : lost) {
    // "\\Ł\X:\dir": the "?" is at offset 2, with "\\" before it and "\" after, so it becomes "*"
    // and the text is "\\*\X:\dir".
    if (at >= 2 && ansi[at - 2] == '\\' && ansi[at - 1] == '\\' && at + 1 < ansi.size() && ansi[at + 1] == '\\') {
      ansi[at] = '*';
    }
  }
  return ansi;
}
