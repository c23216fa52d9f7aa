#include "streams/FileInput.h"

#include <algorithm>
#include <cstring>

#include "system/OwnNames.h"


FileTextInput::FileTextInput(const Folder& folder, const std::string& name) {
  open_ = folder.is_open() && Open(folder, name);
}

FileTextInput::~FileTextInput() { Close(); }

void FileTextInput::Close() {
  if (open_) Release();
  open_ = false;
}

void FileTextInput::Seek(uint64_t offset) {
  // The file position moves only when bytes are read from the file there.
  position_ = offset;
  SetState(false, bad() || !open_);
}

bool FileTextInput::KeepWhole() {
  // One byte more than the file had, so that the reading meets its end.
  whole_.resize(static_cast<size_t>(opened_.size) + 1);
  size_t filled = 0;
  bool failed = filePosition_ != 0 && !SeekTo(0);
  while (!failed && filled < whole_.size()) {
    const int64_t got = ReadSome(&whole_[filled], whole_.size() - filled);
    if (got == 0) break;
    failed = got < 0;
    if (!failed) filled += static_cast<size_t>(got);
  }
  filePosition_ = failed ? UINT64_MAX : filled;
  // A file of another length than it had was cut or grew meanwhile.
  failed = failed || filled != opened_.size;
  if (failed) SetState(true, true);
  const bool kept = !failed;
  if (kept) {
    whole_.resize(filled);  // Within its memory: no second copy.
  } else {
    std::string().swap(whole_);
  }
  return kept;
}

size_t FileTextInput::Read(char* to, size_t size) {
  if (open_ && keeping_ == Keeping::kUndecided) {
    const bool small = opened_.size > 0 && opened_.size <= kKeptWhole;
    keeping_ = small && KeepWhole() ? Keeping::kWhole : Keeping::kFromFile;
  }
  int64_t got = -1;  // Stays so for a stream that is closed or failed.
  if (open_ && !bad() && keeping_ == Keeping::kWhole) {
    const size_t at = static_cast<size_t>(std::min<uint64_t>(position_, whole_.size()));
    got = static_cast<int64_t>(std::min(size, whole_.size() - at));
    std::memcpy(to, whole_.data() + at, static_cast<size_t>(got));
  } else if (open_ && !bad() && (position_ == filePosition_ || SeekTo(position_))) {
    got = ReadFromFile(to, size);
    filePosition_ = got < 0 ? UINT64_MAX : position_ + static_cast<uint64_t>(got);
  }
  if (got <= 0) {
    SetState(true, bad() || got < 0);
    return 0;
  }
  position_ += static_cast<uint64_t>(got);
  return static_cast<size_t>(got);
}

// Only what the file held when it was opened is read. A file that ends
// sooner was cut, and one with bytes past that end grew, meanwhile: either
// is a changed file, told at once rather than after reading whatever was
// added. A file that told a length of 0 may still have content (those under
// /proc do); it is read as long as its length stays 0, and a length it takes
// meanwhile is a change as well.
int64_t FileTextInput::ReadFromFile(char* to, size_t size) {
  if (opened_.size == 0) {
    const int64_t got = ReadSome(to, size);
    State now;
    return got > 0 && !(CurrentState(now) && now.size == 0) ? -1 : got;
  }
  const uint64_t left = position_ < opened_.size ? opened_.size - position_ : 0;
  if (left == 0) {
    char beyond = 0;
    return ReadSome(&beyond, 1) == 0 ? 0 : -1;
  }
  const int64_t got = ReadSome(to, static_cast<size_t>(std::min<uint64_t>(size, left)));
  return got == 0 ? -1 : got;
}

uint64_t FileTextInput::ZerosAt(uint64_t offset) {
  if (!open_ || bad() || keeping_ == Keeping::kWhole || offset >= opened_.size) return 0;
  if (offset >= dataFrom_ && offset < dataUntil_) return 0;
  uint64_t dataStart = offset;
  uint64_t dataEnd = opened_.size;
  FindData(offset, dataStart, dataEnd);
  filePosition_ = UINT64_MAX;
  dataFrom_ = dataStart;
  dataUntil_ = std::max(dataStart, dataEnd);
  return std::min(dataStart, opened_.size) - offset;
}

bool FileTextInput::Unchanged() {
  State now;
  // Another name of the file, replaced by this run meanwhile, moved its
  // change time: that alone is no change of what was read.
  return open_ && CurrentState(now) && (now == opened_ || OnlyOwnNamesChanged(facts_.id, opened_, now));
}
