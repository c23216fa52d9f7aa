#include "ConvertTwice.h"

#include "pid/PidFile.h"
#include "tests/support/MemoryStreams.h"

namespace {

// Converts `text`, reading it in blocks of `block` bytes; false when the
// document is refused.
bool Convert(const std::string& text, size_t block, std::string& converted) {
  PidFile document("in/R1.pid");
  document.blockSize = block;
  MemoryTextInput in(text);
  try {
    in >> document;
    MemoryTextOutput out;
    out << document;
    converted = out.Take();
    return true;
  } catch (const Error&) {
    return false;
  }
}

}  // namespace

std::string ConvertTwice(const std::string& bytes) {
  std::string once;
  const bool accepted = Convert(bytes, LineReader::kBlockSize, once);
  // Blocks of a few dozen bytes put block edges all over the text, and make
  // most lines long ones: the bytes must not change.
  std::string small;
  if (Convert(bytes, LineReader::kSmallestBlock + 9, small) != accepted || (accepted && small != once)) {
    return "reading in small blocks changed the outcome";
  }
  if (!accepted) return "";
  std::string twice;
  if (!Convert(once, LineReader::kBlockSize, twice)) return "a converted file was refused";
  if (twice != once) return "converting a converted file changed it";
  return "";
}
