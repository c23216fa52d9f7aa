#include "streams/FileInput.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "system/OwnNames.h"

FileTextInput::FileTextInput(std::unique_ptr<InputFile> file)
    : file_(std::move(file)), opened_(file_->Facts().state) {
  // Both readings go through the file from start to end; a small file is
  // read in one piece anyway.
  if (opened_.size > kKeptWhole) file_->WillReadThrough();
}

bool FileTextInput::Kept(Result result) {
  if (result.done()) return true;
  if (cause_.done()) cause_ = std::move(result);
  return false;
}

void FileTextInput::Seek(uint64_t offset) {
  // The file position moves only when bytes are read from the file there.
  position_ = offset;
  SetState(false, bad());
}

bool FileTextInput::SeekTo(uint64_t offset) { return Kept(file_->Seek(offset)); }

int64_t FileTextInput::ReadSome(char* to, size_t size) {
  size_t got = 0;
  return Kept(file_->Read(to, size, got)) ? static_cast<int64_t>(got) : -1;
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
  if (!failed && filled != opened_.size) {
    changed_ = true;
    failed = true;
  }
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
  if (keeping_ == Keeping::kUndecided) {
    const bool small = opened_.size > 0 && opened_.size <= kKeptWhole;
    keeping_ = small && KeepWhole() ? Keeping::kWhole : Keeping::kFromFile;
  }
  int64_t got = -1;  // Stays so for a stream that failed.
  if (!bad() && keeping_ == Keeping::kWhole) {
    const size_t at = static_cast<size_t>(std::min<uint64_t>(position_, whole_.size()));
    got = static_cast<int64_t>(std::min(size, whole_.size() - at));
    std::memcpy(to, whole_.data() + at, static_cast<size_t>(got));
  } else if (!bad() && (position_ == filePosition_ || SeekTo(position_))) {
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
    if (got <= 0) return got;
    if (!Kept(file_->Look(now))) return -1;
    if (now.size == 0) return got;
    changed_ = true;
    return -1;
  }
  const uint64_t left = position_ < opened_.size ? opened_.size - position_ : 0;
  if (left == 0) {
    char beyond = 0;
    const int64_t got = ReadSome(&beyond, 1);
    if (got > 0) changed_ = true;
    return got == 0 ? 0 : -1;
  }
  const int64_t got = ReadSome(to, static_cast<size_t>(std::min<uint64_t>(size, left)));
  if (got == 0) changed_ = true;
  return got == 0 ? -1 : got;
}

uint64_t FileTextInput::ZerosAt(uint64_t offset) {
  if (bad() || keeping_ == Keeping::kWhole || offset >= opened_.size) return 0;
  if (offset >= dataFrom_ && offset < dataUntil_) return 0;
  uint64_t dataStart = offset;
  uint64_t dataEnd = opened_.size;
  file_->FindData(offset, dataStart, dataEnd);
  filePosition_ = UINT64_MAX;
  dataFrom_ = dataStart;
  dataUntil_ = std::max(dataStart, dataEnd);
  return std::min(dataStart, opened_.size) - offset;
}

bool FileTextInput::Unchanged() {
  State now;
  if (!Kept(file_->Look(now))) return false;
  // Another name of the file, replaced by this run meanwhile, moved its
  // change time: that alone is no change of what was read.
  const FileFacts& facts = file_->Facts();
  if (now == opened_ || OnlyOwnNamesChanged(facts.id, opened_, now)) return true;
  changed_ = true;
  return false;
}
