#pragma once
// Character classes of the plain C locale, fixed here so that no locale
// setting can change how file names, command lines or version lines read.

#include <cstddef>
#include <string_view>

// Blank, tab, line feed, vertical tab, form feed or carriage return.
inline bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// `c` with an ASCII capital letter made small; every other byte unchanged.
inline char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether `name` ends in `suffix`, comparing ASCII letters without case.
inline bool EndsWithIgnoringCase(std::string_view name, std::string_view suffix) {
  if (name.size() < suffix.size()) return false;
  for (size_t i = 0; i < suffix.size(); ++i) {
    if (LowerAscii(name[name.size() - suffix.size() + i]) != LowerAscii(suffix[i])) return false;
  }
  return true;
}
