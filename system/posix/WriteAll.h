#pragma once
// Writing bytes whole to a file descriptor.

#include <unistd.h>

#include <cerrno>
#include <cstddef>

// Writes all `size` bytes at `data` to `fd`, going on after interruptions
// and short writes. 0 when every byte was written; else the error number of
// the write that failed, or -1 where one wrote nothing and told no error.
inline int WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return errno;
    if (written == 0) return -1;
    data += written;
    size -= static_cast<size_t>(written);
  }
  return 0;
}
