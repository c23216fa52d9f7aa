#include <windows.h>

#include "streams/FileInput.h"
#include "system/windows/HandleFacts.h"
#include "system/windows/Names.h"

namespace {

HANDLE AsHandle(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

}  // namespace

bool FileTextInput::Open(const Folder& folder, const std::string& name) {
  const std::string path = folder.PathOf(name);
  if (!IsUsablePath(path)) return false;
  // Shared for reading, writing and deleting, so that Korvane never keeps
  // another program from a file; a program that holds the file without
  // sharing it makes this open fail.
  const HANDLE file = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  handle_ = reinterpret_cast<intptr_t>(file);
  Entry opened;
  if (::GetFileType(file) != FILE_TYPE_DISK || !LookThrough(file, folder.volume(), opened) || !opened.isFile) {
    ::CloseHandle(file);
    handle_ = -1;
    return false;
  }
  // Which file was read, and as what, so that in place it is replaced only
  // while it is still that (FileSystem::HoldInput).
  opened_ = opened.state;
  facts_.identified = true;
  facts_.id = opened.id;
  facts_.state = opened_;
  facts_.storedMode = opened.mode;
  return true;
}

// Read as at the opening (LookThrough), so that the two compare.
bool FileTextInput::CurrentState(State& state) {
  Entry now;
  if (!LookThrough(AsHandle(handle_), static_cast<uint32_t>(facts_.id.device), now)) return false;
  state = now.state;
  return true;
}

int64_t FileTextInput::ReadSome(char* to, size_t size) {
  // One call reads at most what a DWORD counts.
  const DWORD asked = size > (DWORD{1} << 30) ? (DWORD{1} << 30) : static_cast<DWORD>(size);
  DWORD got = 0;
  if (!::ReadFile(AsHandle(handle_), to, asked, &got, nullptr)) return -1;
  return got;
}

bool FileTextInput::SeekTo(uint64_t offset) {
  if (offset > static_cast<uint64_t>(INT64_MAX)) return false;
  LARGE_INTEGER position{};
  position.QuadPart = static_cast<LONGLONG>(offset);
  return ::SetFilePointerEx(AsHandle(handle_), position, nullptr, FILE_BEGIN) != 0;
}

// Every byte is read here, holes too.
void FileTextInput::FindData(uint64_t offset, uint64_t& dataStart, uint64_t& dataEnd) {
  dataStart = offset;
  dataEnd = opened_.size;
}

void FileTextInput::Release() { ::CloseHandle(AsHandle(handle_)); }
