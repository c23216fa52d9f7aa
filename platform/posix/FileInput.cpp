#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/FileInput.h"

namespace {

FileTextInput::State StateOf(const struct stat& info) {
  FileTextInput::State state;
  state.size = info.st_size > 0 ? static_cast<uint64_t>(info.st_size) : 0;
  state.modified = static_cast<int64_t>(info.st_mtim.tv_sec);
  state.modifiedPart = static_cast<int64_t>(info.st_mtim.tv_nsec);
  state.changed = static_cast<int64_t>(info.st_ctim.tv_sec);
  state.changedPart = static_cast<int64_t>(info.st_ctim.tv_nsec);
  return state;
}

}  // namespace

bool FileTextInput::Open(const std::string& path) {
  // O_NONBLOCK keeps a FIFO from blocking the open; it is refused right after.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return false;
  }
  handle_ = fd;
  opened_ = StateOf(info);
  permissions_ = info.st_mode & 07777;
  // Both readings go through the file from start to end; a small file is
  // read in one piece anyway.
  if (opened_.size > kKeptWhole) ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  return true;
}

bool FileTextInput::CurrentState(State& state) {
  struct stat info {};
  if (::fstat(static_cast<int>(handle_), &info) != 0) return false;
  state = StateOf(info);
  return true;
}

int64_t FileTextInput::ReadSome(char* to, size_t size) {
  for (;;) {
    const ssize_t got = ::read(static_cast<int>(handle_), to, size);
    if (got < 0 && errno == EINTR) continue;
    return got;
  }
}

bool FileTextInput::SeekTo(uint64_t offset) {
  if (offset > static_cast<uint64_t>(INT64_MAX)) return false;
  return ::lseek(static_cast<int>(handle_), static_cast<off_t>(offset), SEEK_SET) == static_cast<off_t>(offset);
}

void FileTextInput::Release() { ::close(static_cast<int>(handle_)); }
