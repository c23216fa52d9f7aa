#pragma once
// What the ANSI file calls of Windows accept as a path.

#include <windows.h>

#include <string>

// Whether `path` can name a file for the ANSI calls: shorter than the
// system's limit of MAX_PATH characters, and free of "?" and "*". A name the
// ANSI code page cannot represent reaches the program with "?" in it, and
// such a path must name no file at all, never another one.
inline bool IsUsablePath(const std::string& path) {
  return path.size() < MAX_PATH && path.find_first_of("?*") == std::string::npos;
}
