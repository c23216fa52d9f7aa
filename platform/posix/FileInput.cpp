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

void FileTextInput::ReadRest(std::string& text, const PieceSink& onPiece) {
  text.clear();
  if (fd_ < 0) {
    SetState(true, true);
    return;
  }
  // Reserved from the file's length with one byte to spare, so an unchanged
  // file comes in reads that end with a short one; a file that grows
  // meanwhile fills the buffer and is read on, whole. The buffer is sized a
  // piece at a time, right before each read: resize() fills what it adds
  // with zeros, and a piece the read then overwrites is still in the cache.
  constexpr size_t kPiece = size_t{1} << 20;
  const size_t expected = size_ > position_ ? size_ - position_ : 0;
  text.reserve(expected + 1);
  size_t used = 0;
  for (;;) {
    if (used == text.size()) {
      const size_t room = text.capacity() > used ? text.capacity() - used : used + 1;
      text.resize(used + (room < kPiece ? room : kPiece));
    }
    const size_t asked = text.size() - used;
    const ssize_t got = ::read(fd_, &text[used], asked);
    if (got < 0 && errno == EINTR) continue;
    if (got > 0) {
      if (onPiece) onPiece(std::string_view(&text[used], static_cast<size_t>(got)));
      used += static_cast<size_t>(got);
    }
    // A short read that reaches the length the file had is its end. A file
    // system that reads in pieces, and a file that tells no length (as those
    // under /proc do), are asked again, until read() says 0.
    const bool atEnd =
        got == 0 || (got > 0 && static_cast<size_t>(got) < asked && expected > 0 && used >= expected);
    if (got < 0 || atEnd) {
      text.resize(used);
      position_ += used;
      SetState(true, got < 0);
      return;
    }
  }
}
