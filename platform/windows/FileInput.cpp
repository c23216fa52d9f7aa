#include <windows.h>

#include "platform/FileInput.h"
#include "platform/windows/Names.h"

namespace {

HANDLE AsHandle(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

}  // namespace

bool FileTextInput::Open(const std::string& path) {
  if (!IsUsablePath(path)) return false;
  // Shared for reading, writing and deleting, so that Korvane never keeps
  // another program from a file; a program that holds the file without
  // sharing it makes this open fail.
  const HANDLE file = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size{};
  if (::GetFileType(file) != FILE_TYPE_DISK || !::GetFileSizeEx(file, &size)) {
    ::CloseHandle(file);
    return false;
  }
  handle_ = reinterpret_cast<intptr_t>(file);
  size_ = static_cast<uint64_t>(size.QuadPart);
  return true;
}

int64_t FileTextInput::ReadSome(char* to, size_t size) {
  // One call reads at most what a DWORD counts.
  const DWORD asked = size > (DWORD{1} << 30) ? (DWORD{1} << 30) : static_cast<DWORD>(size);
  DWORD got = 0;
  if (!::ReadFile(AsHandle(handle_), to, asked, &got, nullptr)) return -1;
  return got;
}

bool FileTextInput::SeekToStart() {
  LARGE_INTEGER start{};
  return ::SetFilePointerEx(AsHandle(handle_), start, nullptr, FILE_BEGIN) != 0;
}

void FileTextInput::Release() { ::CloseHandle(AsHandle(handle_)); }
