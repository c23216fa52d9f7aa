#pragma once
// What the ANSI file calls of Windows accept as a path.

#include <windows.h>

#include <string>

#include "system/windows/WideNames.h"

// The prefix that hands the rest of a path to the system as it is ("\\?\").
constexpr char kVerbatimPrefix[] = "\\\\?\\";

// Whether `path` is shorter than the system's limit of MAX_PATH characters,
// counted as the system counts them: in UTF-16 units, so that a character
// of two bytes in code page 932 counts once. Bytes the ANSI code page does
// not define are no path.
inline bool FitsPathLimit(const std::string& path) {
  std::wstring wide;
  return ToWide(path, wide) && wide.size() < MAX_PATH;
}

// Whether `path` can name a file for the ANSI calls: within the limit, and
// free of "*" and of "?" but in a leading "\\?\". A name the ANSI code page
// cannot represent reaches the program with "?" in it, and such a path must
// name no file at all, never another one. (A character lost from the
// command line right where it would make that prefix arrives as "*":
// system/windows/WideNames.h.)
inline bool IsUsablePath(const std::string& path) {
  const size_t prefixSize = sizeof kVerbatimPrefix - 1;
  const size_t prefix = path.compare(0, prefixSize, kVerbatimPrefix) == 0 ? prefixSize : 0;
  return path.find_first_of("?*", prefix) == std::string::npos && FitsPathLimit(path);
}
