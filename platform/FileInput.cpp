#include "platform/FileInput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/LargeBlock.h"

FileTextInput::FileTextInput(const std::string& path) {
  // O_NONBLOCK keeps a FIFO from blocking the open; it is refused right after.
  fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) return;
  struct stat info {};
  if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) Close();
}

FileTextInput::~FileTextInput() { Close(); }

void FileTextInput::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void FileTextInput::Rewind() {
  if (fd_ < 0) return;
  const bool moved = ::lseek(fd_, 0, SEEK_SET) == 0;
  SetState(false, !moved);
}

void FileTextInput::ReadRest(std::string& text) {
  text.clear();
  if (fd_ < 0) {
    SetState(true, true);
    return;
  }
  // Sized from the file's length, so an unchanged file takes one read() plus
  // the one that confirms its end; a file that grows meanwhile is read whole.
  struct stat info {};
  const off_t position = ::lseek(fd_, 0, SEEK_CUR);
  size_t expected = 0;
  if (::fstat(fd_, &info) == 0 && position >= 0 && info.st_size > position) {
    expected = static_cast<size_t>(info.st_size - position);
  }
  text.reserve(expected + 1);
  AdviseLargeBlock(text.data(), text.capacity());
  text.resize(expected + 1);
  size_t used = 0;
  for (;;) {
    if (used == text.size()) text.resize(text.size() * 2);
    const ssize_t got = ::read(fd_, &text[used], text.size() - used);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      text.resize(used);
      SetState(true, got < 0);
      return;
    }
    used += static_cast<size_t>(got);
  }
}
