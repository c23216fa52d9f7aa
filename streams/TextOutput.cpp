#include "streams/TextOutput.h"

#include <algorithm>

#include "system/Zeros.h"

void TextOutput::WriteInt(int32_t value) {
  char digits[12];
  char* end = digits + sizeof digits;
  char* start = end;
  // Widened so that the most negative value has a magnitude too.
  int64_t magnitude = value < 0 ? -static_cast<int64_t>(value) : value;
  do {
    *--start = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) *--start = '-';
  Write(std::string_view(start, static_cast<size_t>(end - start)));
}

void TextOutput::ReserveRoom(size_t size) { buffer_.reserve(size); }

std::string TextOutput::TakeBuffer() {
  Untap();
  buffer_.resize(used_);
  used_ = 0;
  return std::move(buffer_);
}

void TextOutput::WriteOverflowing(std::string_view text) {
  if (text.size() > drainAt_ - used_) {
    DrainBuffer();
    // A piece as large as a whole drain goes on as it is.
    if (text.size() >= drainAt_) {
      if (tap_) tap_(text);
      if (!Drain(text)) failed_ = true;
      return;
    }
  }
  // The room grows by doubling, up to the drain size, so that a small
  // document never costs a large buffer. Kept in memory, it grows within the
  // reserved capacity a megabyte at a time: resize() zero-fills what it adds,
  // and a megabyte that is written right after is still in the cache.
  const size_t needed = used_ + text.size();
  size_t room = std::min(drainAt_, std::max({buffer_.size() * 2, needed, size_t{256}}));
  if (drainAt_ == SIZE_MAX && buffer_.capacity() >= needed) {
    room = std::min(buffer_.capacity(), std::max(needed, buffer_.size() + (size_t{1} << 20)));
  }
  buffer_.resize(room);
  CopyBytes(&buffer_[used_], text.data(), text.size());
  used_ += text.size();
}

void TextOutput::WriteZeros(uint64_t count) {
  if (drainAt_ == SIZE_MAX) {
    // Kept in memory: gathered like any bytes.
    WriteZerosThrough(count, [&](std::string_view zeros) {
      Write(zeros);
      return true;
    });
    return;
  }
  if (count == 0) return;
  DrainBuffer();
  if (!DrainZeros(count)) failed_ = true;
}

bool TextOutput::DrainZeros(uint64_t count) {
  return WriteZerosThrough(count, [&](std::string_view zeros) { return Drain(zeros); });
}
