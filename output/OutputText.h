#pragma once
// The text an output is written as: bytes gathered and handed to its file
// (system/OutputFile.h) in large pieces, runs of zero bytes as holes
// where the system makes them, a large output's pieces written behind
// (output/WriteBehind.h).

#include <cstdint>
#include <string_view>

#include "output/WriteBehind.h"
#include "streams/TextOutput.h"
#include "system/OutputFile.h"

class OutputText : public TextOutput {
 public:
  // Writes to `file`, whose large pieces go to `behind`; both stay while
  // this object lives.
  OutputText(OutputFile& file, OutputWriteBehind& behind);
  // Waits until no work behind the writing is left on the file.
  ~OutputText() override;
  OutputText(const OutputText&) = delete;
  OutputText& operator=(const OutputText&) = delete;

  // Hands every gathered byte to the file and gives their memory back;
  // nothing more is written then. False when this or any earlier write
  // failed.
  bool End();

  // The number of bytes written to the file so far.
  uint64_t BytesWritten() const { return written_; }

  // Why the writing failed: the first write to the file that failed, with
  // its cause; done where none did (End may still fail for a text ended
  // twice).
  const Result& Cause() const { return cause_; }

 protected:
  bool Drain(std::string_view bytes) override;
  // Zero bytes go to the file as a hole where the system can.
  bool DrainZeros(uint64_t count) override;

 private:
  OutputFile& file_;
  OutputWriteBehind& behind_;
  bool ended_ = false;
  Result cause_ = Result::Done();
  uint64_t written_ = 0;
  uint64_t position_ = 0;  // Where the next bytes go: the bytes and zeros drained so far.
};
