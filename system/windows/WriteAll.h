#pragma once
// Writing bytes whole to a Windows file handle.

#include <windows.h>

#include <cstddef>

// Writes all `size` bytes at `data` to `file`, in pieces a DWORD can count.
// 0 when every byte was written; else the error of the write that failed
// (GetLastError), or -1 where one wrote nothing and told no error.
inline int WriteAll(HANDLE file, const char* data, size_t size) {
  while (size > 0) {
    const DWORD asked = size > (DWORD{1} << 30) ? (DWORD{1} << 30) : static_cast<DWORD>(size);
    DWORD written = 0;
    if (!::WriteFile(file, data, asked, &written, nullptr)) return static_cast<int>(::GetLastError());
    if (written == 0) return -1;
    data += written;
    size -= written;
  }
  return 0;
}
