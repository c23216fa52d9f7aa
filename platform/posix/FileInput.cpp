#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/FileInput.h"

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
  size_ = info.st_size > 0 ? static_cast<uint64_t>(info.st_size) : 0;
  permissions_ = info.st_mode & 07777;
  return true;
}

int64_t FileTextInput::ReadSome(char* to, size_t size) {
  for (;;) {
    const ssize_t got = ::read(static_cast<int>(handle_), to, size);
    if (got < 0 && errno == EINTR) continue;
    return got;
  }
}

bool FileTextInput::SeekToStart() { return ::lseek(static_cast<int>(handle_), 0, SEEK_SET) == 0; }

void FileTextInput::Release() { ::close(static_cast<int>(handle_)); }
