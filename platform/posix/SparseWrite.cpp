#include "platform/posix/SparseWrite.h"

#include <unistd.h>

#include <cstring>

#include "platform/posix/WriteAll.h"

namespace {

bool IsZeroBlock(const char* block) { return block[0] == 0 && std::memcmp(block, block + 1, kHoleBlock - 1) == 0; }

}  // namespace

bool MayHoldZeroBlock(const char* data, size_t size) {
  if (size < kHoleBlock) return false;
  // Every kHoleBlock bytes in a row hold one of these bytes.
  for (size_t at = 0; at < size; at += kHoleBlock) {
    if (data[at] == 0) return true;
  }
  return false;
}

bool WriteSparse(int fd, off_t offset, const char* data, size_t size, bool& holeAtEnd) {
  const size_t misalignment = static_cast<size_t>(offset) % kHoleBlock;
  size_t at = misalignment == 0 ? 0 : kHoleBlock - misalignment;  // The first block boundary.
  size_t written = 0;                                             // Bytes before `written` are out.
  size_t skipped = 0;                                             // Of those, the hole bytes not yet sought past.
  holeAtEnd = false;
  for (; at + kHoleBlock <= size; at += kHoleBlock) {
    if (!IsZeroBlock(data + at)) continue;
    if (skipped > 0 && written < at) {
      if (::lseek(fd, static_cast<off_t>(skipped), SEEK_CUR) < 0) return false;
      skipped = 0;
    }
    if (!WriteAll(fd, data + written, at - written)) return false;
    skipped += kHoleBlock;
    written = at + kHoleBlock;
  }
  if (skipped > 0) {
    if (::lseek(fd, static_cast<off_t>(skipped), SEEK_CUR) < 0) return false;
    holeAtEnd = written == size;
  }
  return WriteAll(fd, data + written, size - written);
}
