#include <windows.h>

#include "platform/AtomicFile.h"
#include "platform/DeleteFile.h"
#include "platform/TemporaryName.h"
#include "platform/windows/Names.h"

namespace {

// Gathered bytes are handed to the file in pieces of this size.
constexpr size_t kDrainSize = 1 << 20;

HANDLE AsHandle(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// Whether a file at `path` could be replaced now: it is not a directory, not
// read-only, and no other program holds it open without letting it be
// deleted. Asked before anything is written, so that such a target gets the
// open message rather than a written file that cannot be put in place.
bool MayReplace(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return ::GetLastError() == ERROR_FILE_NOT_FOUND;
  if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) return false;
  const HANDLE probe = ::CreateFileA(path.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (probe == INVALID_HANDLE_VALUE) return false;
  ::CloseHandle(probe);
  return true;
}

bool WriteAll(HANDLE file, const char* data, size_t size) {
  while (size > 0) {
    const DWORD asked = size > (DWORD{1} << 30) ? (DWORD{1} << 30) : static_cast<DWORD>(size);
    DWORD written = 0;
    if (!::WriteFile(file, data, asked, &written, nullptr) || written == 0) return false;
    data += written;
    size -= written;
  }
  return true;
}

}  // namespace

AtomicFile::AtomicFile(const std::string& path) : TextOutput(kDrainSize), path_(path) {
  if (!IsUsablePath(path) || !MayReplace(path)) return;
  for (unsigned attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
    temporaryPath_ = TemporaryPathBeside(path, attempt, MAX_PATH - 1);
    if (!IsUsablePath(temporaryPath_)) break;
    const HANDLE file = ::CreateFileA(temporaryPath_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      fd_ = reinterpret_cast<intptr_t>(file);
    } else if (::GetLastError() != ERROR_FILE_EXISTS) {
      break;
    }
  }
  if (fd_ < 0) temporaryPath_.clear();
}

AtomicFile::~AtomicFile() { Discard(); }

bool AtomicFile::Drain(std::string_view bytes) { return fd_ >= 0 && WriteAll(AsHandle(fd_), bytes.data(), bytes.size()); }

void AtomicFile::Discard() {
  if (fd_ >= 0) ::CloseHandle(AsHandle(fd_));
  fd_ = -1;
  if (temporaryPath_.empty()) return;
  DeleteFileA(temporaryPath_);
  temporaryPath_.clear();
}

// Windows keeps no permission bits, and the new file's owner and access come
// from its directory, as a file written there would get them. What matters
// is that its content is on disk before it takes the place of a file that was.
bool AtomicFile::TakeOverOwnershipAndSync() {
  if (::GetFileAttributesA(path_.c_str()) == INVALID_FILE_ATTRIBUTES) return true;  // Nothing to replace.
  return ::FlushFileBuffers(AsHandle(fd_)) != 0;
}

bool AtomicFile::Commit() {
  if (fd_ < 0) return false;
  bool done = Flush() && TakeOverOwnershipAndSync();
  done = ::CloseHandle(AsHandle(fd_)) != 0 && done;
  fd_ = -1;
  // One call for a new file and for a replaced one: the rename within the
  // directory is atomic, and with write-through it returns only once the
  // move is on disk.
  done = done && ::MoveFileExA(temporaryPath_.c_str(), path_.c_str(),
                               MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
  if (done) temporaryPath_.clear();
  Discard();
  return done;
}
