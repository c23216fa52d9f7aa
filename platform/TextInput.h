#pragma once
// Stand-in for a text-mode input stream. A document reads the whole text in
// one piece and splits it into lines itself (see pid/LineScan.h), which keeps
// the reading free of per-line system calls.

#include <functional>
#include <string>
#include <string_view>

class TextInput {
 public:
  virtual ~TextInput() = default;

  // Sets the read position back to the start of the text.
  virtual void Rewind() = 0;

  // Receives the pieces of the text as they arrive, in order, while a piece
  // is likely still in the cache: a look at them then costs no second trip
  // through memory.
  using PieceSink = std::function<void(std::string_view piece)>;

  // Replaces `text` with everything from the read position to the end and
  // leaves the position at the end. On a read error `text` holds what could
  // be read and bad() is set. Either way eof() is set afterwards, so a reading
  // loop ends. Every piece that goes into `text` is handed to `onPiece`, when
  // there is one, as it arrives.
  virtual void ReadRest(std::string& text, const PieceSink& onPiece) = 0;
  void ReadRest(std::string& text) { ReadRest(text, PieceSink()); }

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
  using TextInput::ReadRest;
  void ReadRest(std::string& text, const PieceSink& onPiece) override;

 private:
  std::string text_;
  bool handedOver_ = false;
};
