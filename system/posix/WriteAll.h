#pragma once
// Writing bytes whole to a file descriptor.

#include <unistd.h>

#include <cerrno>
#include <cstddef>

// Writes all `size` bytes at `data` to `fd`, going on after interruptions
// and short writes; false when a write fails or writes nothing.
inline bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}
