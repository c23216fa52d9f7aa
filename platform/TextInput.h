#pragma once
// Stand-in for a text-mode input stream. A document reads the whole text in
// one piece and splits it into lines itself (see TextLines.h), which keeps the
// reading free of per-line system calls.

#include <string>

class TextInput {
 public:
  virtual ~TextInput() = default;

  // Sets the read position back to the start of the text.
  virtual void Rewind() = 0;

  // Replaces `text` with everything from the read position to the end and
  // leaves the position at the end. On a read error `text` holds what could
  // be read and bad() is set. Either way eof() is set afterwards, so a reading
  // loop ends.
  virtual void ReadRest(std::string& text) = 0;

  bool eof() const { return eof_; }
  bool bad() const { return bad_; }

 protected:
  void SetState(bool eof, bool bad) {
    eof_ = eof;
    bad_ = bad;
  }

 private:
  bool eof_ = false;
  bool bad_ = false;
};

// A text held in memory, read once: the read hands the text itself over,
// without a copy. A second read finds nothing and sets bad().
class MemoryTextInput : public TextInput {
 public:
  explicit MemoryTextInput(std::string text) : text_(std::move(text)) {}

  void Rewind() override {}
  void ReadRest(std::string& text) override;

 private:
  std::string text_;
  bool handedOver_ = false;
};
