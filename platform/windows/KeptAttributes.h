#pragma once
// What a replaced file passes on to its replacement on Windows, carried from
// the look at the output's name (FileSystem::LookAtTarget) to the output
// file's Finish as entries of OutputAttributes::extended: the system keeps
// no permission bits or owners of the POSIX kind here.

#include <windows.h>

#include <cstring>
#include <string>

constexpr char kAttributesEntry[] = "windows.attributes";  // DWORD: the kept attribute bits.
constexpr char kCreatedEntry[] = "windows.created";        // LARGE_INTEGER: the creation time.
constexpr char kSecurityEntry[] = "windows.security";      // Self-relative descriptor: owner and DACL.

// The attributes a replaced file keeps. Archive is set whatever it was, as
// the bytes changed and a backup program must see that.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// The attributes every temporary file is created with: hidden from Explorer
// and marked as short-lived (the system may keep it in memory until it is
// flushed), until it is finished.
constexpr DWORD kTemporaryAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY;

// The run's own mark, given to every temporary file right after its
// creation and kept until the run lets go of it: its time of last access,
// set to this instant (2001-01-01 00:00:00.1234567 UTC, in 100-nanosecond
// ticks since 1601), and kept from moving while the run writes it. A file
// whose access time is this to the tick was marked by a run: no clock
// stamps a real access with it, no copy or extraction carries a file's
// access time over, and a file system that keeps access times coarser
// (FAT: the day) cannot hold it, so that there nothing is ever taken for a
// leftover. Together with the temporary name, and no process holding the
// file, it proves an ended run's leftover (FileSystem::RemoveLeftover).
constexpr LONGLONG kTemporaryMark = 126227808001234567LL;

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
