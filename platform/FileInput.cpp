#include "platform/FileInput.h"

#include <new>

FileTextInput::FileTextInput(const std::string& path) { open_ = Open(path); }

FileTextInput::~FileTextInput() { Close(); }

void FileTextInput::Close() {
  if (open_) Release();
  open_ = false;
}

void FileTextInput::Rewind() {
  if (!open_) return;
  const bool moved = position_ == 0 || SeekToStart();
  if (moved) position_ = 0;
  SetState(false, !moved);
}

void FileTextInput::ReadRest(std::string& text, const PieceSink& onPiece) {
  text.clear();
  if (!open_) {
    SetState(true, true);
    return;
  }
  // Reserved from the file's length with one byte to spare, so an unchanged
  // file comes in reads that end with a short one; a file that grows
  // meanwhile fills the buffer and is read on, whole. The buffer is sized a
  // piece at a time, right before each read: resize() fills what it adds
  // with zeros, and a piece the read then overwrites is still in the cache.
  constexpr size_t kPiece = size_t{1} << 20;
  const uint64_t remaining = size_ > position_ ? size_ - position_ : 0;
  // A 32-bit process cannot hold a file of its whole address space.
  if (remaining >= text.max_size()) throw std::bad_alloc();
  const size_t expected = static_cast<size_t>(remaining);
  text.reserve(expected + 1);
  size_t used = 0;
  for (;;) {
    if (used == text.size()) {
      const size_t room = text.capacity() > used ? text.capacity() - used : used + 1;
      text.resize(used + (room < kPiece ? room : kPiece));
    }
    const size_t asked = text.size() - used;
    const int64_t got = ReadSome(&text[used], asked);
    if (got > 0) {
      if (onPiece) onPiece(std::string_view(&text[used], static_cast<size_t>(got)));
      used += static_cast<size_t>(got);
    }
    // A short read that reaches the length the file had is its end. A file
    // system that reads in pieces, and a file that tells no length (as those
    // under /proc do), are asked again, until the read gives nothing.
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
