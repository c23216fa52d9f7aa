#include "output/OutputText.h"

#include "output/ZeroRuns.h"

namespace {

// Gathered bytes are handed to the file in pieces of this size.
constexpr size_t kDrainSize = 1 << 20;

// Pieces of this size and more are a large output's: the write-behind
// starts their write-out.
constexpr size_t kLargePiece = size_t{512} << 10;

}  // namespace

OutputText::OutputText(OutputFile& file, OutputWriteBehind& behind)
    : TextOutput(kDrainSize), file_(file), behind_(behind) {}

OutputText::~OutputText() { behind_.Forget(file_); }

// A large output (one drained in large pieces) starts on its way to the
// disk while the rest of it is still being written, so that the sync after
// it has less to wait for, and what is on the disk leaves the page cache a
// little later. Without that, every byte of a file of gigabytes would take
// a page of memory never used before, which costs more than the writing
// itself (on a virtual machine, the host provides each such page as it is
// first touched); dropped pages are taken again by the next bytes. The
// write-behind thread does both, so that this one goes on converting.
bool OutputText::Drain(std::string_view bytes) {
  if (ended_ || !cause_) return false;
  cause_ = WriteLeavingHoles(file_, bytes);
  if (!cause_) return false;
  written_ += bytes.size();
  position_ += bytes.size();
  if (bytes.size() >= kLargePiece) behind_.Written(file_, position_ - bytes.size(), bytes.size());
  return true;
}

bool OutputText::DrainZeros(uint64_t count) {
  if (ended_ || !cause_) return false;
  cause_ = file_.WriteZeros(count);
  if (!cause_) return false;
  position_ += count;
  return true;
}

bool OutputText::End() {
  const bool written = !ended_ && Flush();
  ended_ = true;
  ReleaseBuffer();
  // Nothing more is written to it: the work behind it ends before the file
  // is finished and closed.
  behind_.Forget(file_);
  return written;
}
