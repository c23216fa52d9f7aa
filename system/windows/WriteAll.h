#pragma once
// Writing bytes whole to a Windows file handle.

#include <windows.h>

#include <cstddef>

// Writes all `size` bytes at `data` to `file`, in pieces a DWORD can count;
// false when a write fails or writes nothing.
inline bool WriteAll(HANDLE file, const char* data, size_t size) {
  while (size > 0) {
    const DWORD asked = size > (DWORD{1} << 30) ? (DWORD{1} << 30) : static_cast<DWORD>(size);
    DWORD written = 0;
    if (!::WriteFile(file, data, asked, &written, nullptr) || written == 0) return false;
    data += written;
    size -= written;
  }
  return true;
}
