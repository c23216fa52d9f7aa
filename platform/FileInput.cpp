#include "platform/FileInput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

FileTextInput::FileTextInput(const std::string& path) {
  // O_NONBLOCK keeps a FIFO from blocking the open; it is refused right after.
  fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) return;
  struct stat info {};
  if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
    Close();
    return;
  }
  size_ = info.st_size > 0 ? static_cast<size_t>(info.st_size) : 0;
}

FileTextInput::~FileTextInput() { Close(); }

void FileTextInput::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void FileTextInput::Rewind() {
  if (fd_ < 0) return;
  const bool moved = position_ == 0 || ::lseek(fd_, 0, SEEK_SET) == 0;
  if (moved) position_ = 0;
  SetState(false, !moved);
}

void FileTextInput::ReadRest(std::string& text) {
  text.clear();
  if (fd_ < 0) {
    SetState(true, true);
    return;
  }
  // Sized from the file's length with one byte to spare, so an unchanged
  // file takes one read(), which comes back short; a file that grows
  // meanwhile fills the buffer and is read on, whole.
  const size_t expected = size_ > position_ ? size_ - position_ : 0;
  text.resize(expected + 1);
  size_t used = 0;
  for (;;) {
    if (used == text.size()) text.resize(text.size() * 2);
    const size_t asked = text.size() - used;
    const ssize_t got = ::read(fd_, &text[used], asked);
    if (got < 0 && errno == EINTR) continue;
    if (got > 0) used += static_cast<size_t>(got);
    // A short read that reaches the length the file had is its end; only a
    // file system that reads in pieces gets asked again, until read() says 0.
    const bool atEnd = got == 0 || (got > 0 && static_cast<size_t>(got) < asked && used >= expected);
    if (got < 0 || atEnd) {
      text.resize(used);
      position_ += used;
      SetState(true, got < 0);
      return;
    }
  }
}
