#pragma once
// What a replaced file passes on to its replacement on Windows, carried from
// the look at the output's name (FileSystem::LookAtTarget) to the output
// file's Finish as entries of OutputAttributes::extended: the system keeps
// no permission bits or owners of the POSIX kind here.

#include <windows.h>

#include <cstring>
#include <string>

#include "system/FileFacts.h"

constexpr char kAttributesEntry[] = "windows.attributes";  // DWORD: the kept attribute bits.
constexpr char kCreatedEntry[] = "windows.created";        // LARGE_INTEGER: the creation time.
// kSecurityEntry (system/FileFacts.h): a self-relative descriptor, owner and DACL.

// The attributes a replaced file keeps. Archive is set whatever it was, as
// the bytes changed and a backup program must see that.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// The attributes every temporary file is created with: hidden from Explorer
// and marked as short-lived (the system may keep it in memory until it is
// flushed), until it is finished.
constexpr DWORD kTemporaryAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY;

template <typename T>
std::string BytesOf(const T& value) {
  return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

template <typename T>
bool ValueOf(const std::string& bytes, T& value) {
  if (bytes.size() != sizeof value) return false;
  std::memcpy(&value, bytes.data(), sizeof value);
  return true;
}
