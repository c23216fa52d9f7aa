#pragma once
// Stand-in for a text-mode output stream: a line break is CR LF. Bytes are
// gathered in memory and handed on in large pieces; nothing is flushed per
// line.

#include <cstddef>
#include <cstdint>
#include <string>
#include <functional>
#include <string_view>

#include "streams/CopyBytes.h"

class TextOutput {
 public:
  virtual ~TextOutput() = default;

  void Write(std::string_view text) {
    if (text.size() > buffer_.size() - used_) {
      WriteOverflowing(text);
      return;
    }
    CopyBytes(&buffer_[used_], text.data(), text.size());
    used_ += text.size();
  }

  // Ends a line with carriage return and line feed.
  void WriteLineBreak() { Write(std::string_view("\r\n", 2)); }

  // Writes `text` and a line break.
  void WriteLine(std::string_view text) {
    if (text.size() + 2 > buffer_.size() - used_) {
      Write(text);
      WriteLineBreak();
      return;
    }
    CopyBytes(&buffer_[used_], text.data(), text.size());
    used_ += text.size();
    buffer_[used_++] = '\r';
    buffer_[used_++] = '\n';
  }

  // Writes `value` in decimal, with a leading "-" when negative.
  void WriteInt(int32_t value);

  // Hands every byte written from now on to `tap` as well, in pieces and in
  // order, until Untap(): a document sums the bytes its checksum covers as
  // they go out, a large piece at a time.
  using Tap = std::function<void(std::string_view bytes)>;
  void StartTap(Tap tap) {
    Untap();
    tap_ = std::move(tap);
    tapFrom_ = used_;
  }
  void Untap() {
    if (!tap_) return;
    tap_(std::string_view(buffer_.data() + tapFrom_, used_ - tapFrom_));
    tap_ = nullptr;
  }

  // Writes `count` zero bytes, without gathering them where the output
  // hands its bytes on: where it can, as a hole that takes no disk
  // (DrainZeros). Zero bytes add nothing to a tap's sum.
  void WriteZeros(uint64_t count);

  // Hands every gathered byte on; returns false once any hand-over failed.
  bool Flush() {
    DrainBuffer();
    return !failed_;
  }

  bool fail() const { return failed_; }

 protected:
  // Gathered bytes are handed to Drain in pieces of at most `drainAt` bytes;
  // SIZE_MAX keeps them all in memory.
  explicit TextOutput(size_t drainAt) : drainAt_(drainAt) {}

  // Takes `bytes`, the gathered ones; returns false on failure.
  virtual bool Drain(std::string_view bytes) = 0;

  // Takes `count` zero bytes after those drained so far; false on failure.
  // By default they are drained like any bytes.
  virtual bool DrainZeros(uint64_t count);

  // Makes room for `size` bytes in all without handing any on; the room is
  // taken into use as it is written.
  void ReserveRoom(size_t size);

  // Hands the gathered bytes over as a string and starts afresh.
  std::string TakeBuffer();

  // Drops the gathered bytes and gives their memory back.
  void ReleaseBuffer() {
    // Swapped out, not assigned: assigning an empty string keeps the
    // memory of the one assigned to.
    std::string().swap(buffer_);
    used_ = 0;
    tap_ = nullptr;
    tapFrom_ = 0;
  }

 private:
  void WriteOverflowing(std::string_view text);

  void DrainBuffer() {
    if (tap_) tap_(std::string_view(buffer_.data() + tapFrom_, used_ - tapFrom_));
    tapFrom_ = 0;
    if (used_ != 0 && !Drain(std::string_view(buffer_.data(), used_))) failed_ = true;
    used_ = 0;
  }

  std::string buffer_;  // All of it is room; its first used_ bytes are gathered.
  size_t used_ = 0;
  Tap tap_;
  size_t tapFrom_ = 0;  // The first gathered byte the tap has not seen.
  size_t drainAt_;
  bool failed_ = false;
};
