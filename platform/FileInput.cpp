/*
 * Wraps the system's open, seek, read and close calls; once closed, every call fails through
 * SetState without touching the handle.
 */
#include "platform/FileInput.h"

FileTextInput::FileTextInput(const std::string& path) { open_ = Open(path); }

FileTextInput::~FileTextInput() { Close(); }

void FileTextInput::Close() {
  if (open_) Release();
  open_ = false;
}

void FileTextInput::Seek(uint64_t offset) {
  const bool moved = open_ && SeekTo(offset);
  SetState(false, bad() || !moved);
}

size_t FileTextInput::Read(char* to, size_t size) {
  const int64_t got = open_ ? ReadSome(to, size) : -1;
  // Zero means end of file, a negative count an error; both set the end flag, and an earlier bad()
  // stays set.
  if (got <= 0) {
    SetState(true, bad() || got < 0);
    return 0;
  }
  return static_cast<size_t>(got);
}

bool FileTextInput::Unchanged() {
  State now;
  return open_ && CurrentState(now) && now == opened_;
}
