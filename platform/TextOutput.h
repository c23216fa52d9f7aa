#pragma once
// Stand-in for a text-mode output stream: a line break is CR LF. Bytes are
// gathered in memory and handed on in large pieces; nothing is flushed per
// line.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/LargeBlock.h"

class TextOutput {
 public:
  virtual ~TextOutput() = default;

  void Write(std::string_view text) {
    buffer_.append(text.data(), text.size());
    if (buffer_.size() >= drainAt_) DrainBuffer();
  }

  // Ends a line with carriage return and line feed.
  void WriteLineBreak() { Write(std::string_view("\r\n", 2)); }

  // Writes `value` in decimal, with a leading "-" when negative.
  void WriteInt(int32_t value);

  // Hands every gathered byte on; returns false once any hand-over failed.
  bool Flush() {
    DrainBuffer();
    return !failed_;
  }

  bool fail() const { return failed_; }

 protected:
  // `drainAt` is the size from which gathered bytes are handed to Drain.
  explicit TextOutput(size_t drainAt) : drainAt_(drainAt) {}

  // Takes the gathered bytes and clears `buffer`; returns false on failure.
  virtual bool Drain(std::string& buffer) = 0;

  std::string& Buffer() { return buffer_; }

 private:
  void DrainBuffer() {
    if (!buffer_.empty() && !Drain(buffer_)) failed_ = true;
  }

  std::string buffer_;
  size_t drainAt_;
  bool failed_ = false;
};

// A text gathered in memory; Take() hands it over.
class MemoryTextOutput : public TextOutput {
 public:
  MemoryTextOutput() : TextOutput(SIZE_MAX) {}
  void Reserve(size_t size) {
    Buffer().reserve(size);
    AdviseLargeBlock(Buffer().data(), Buffer().capacity());
  }
  std::string Take() { return std::move(Buffer()); }
  const std::string& Text() { return Buffer(); }

 protected:
  bool Drain(std::string&) override { return true; }  // Keeps everything.
};
