/*
 * Serves reads from a string held in memory, each capped by the room asked for and by `piece`, and
 * seeks anywhere within that string.
 */
#include "tests/support/MemoryStreams.h"

#include <cstring>

void MemoryTextInput::Seek(uint64_t offset) {
  // An offset past the end stops at the end, so the next Read returns 0.
  position_ = offset < text_.size() ? static_cast<size_t>(offset) : text_.size();
  SetState(false, bad());
}

size_t MemoryTextInput::Read(char* to, size_t size) {
  size_t got = text_.size() - position_;
  if (got > size) got = size;
  if (got > piece_) got = piece_;
  if (got == 0) {
    SetState(true, bad());
    return 0;
  }
  std::memcpy(to, text_.data() + position_, got);
  position_ += got;
  return got;
}
