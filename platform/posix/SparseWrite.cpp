#include "platform/posix/SparseWrite.h"

#include <unistd.h>

#include <cstring>

#include "platform/posix/WriteAll.h"

namespace {

const char kZeros[kHoleBlock] = {};

// The end of the run of zero bytes that starts at `at`.
size_t ZeroRunEnd(const char* data, size_t at, size_t size) {
  while (at + kHoleBlock <= size && std::memcmp(data + at, kZeros, kHoleBlock) == 0) at += kHoleBlock;
  while (at < size && data[at] == 0) ++at;
  return at;
}

}  // namespace

bool MayHoldZeroBlock(const char* data, size_t size) {
  // Every kHoleBlock bytes in a row hold one of these bytes.
  for (size_t at = 0; at < size; at += kHoleBlock) {
    if (data[at] == 0) return true;
  }
  return false;
}

bool WriteSparse(int fd, const char* data, size_t size, bool& sought) {
  size_t done = 0;     // The bytes before it are written or sought past.
  off_t skipped = 0;   // Bytes to seek past before the next write.
  for (size_t sample = 0; sample < size; sample += kHoleBlock) {
    if (data[sample] != 0) continue;
    size_t begin = sample;
    while (begin > done && data[begin - 1] == 0) --begin;
    const size_t end = ZeroRunEnd(data, sample, size);
    if (end - begin >= kHoleBlock || begin == 0 || end == size) {
      if (begin > done) {
        if (skipped > 0 && ::lseek(fd, skipped, SEEK_CUR) < 0) return false;
        skipped = 0;
        if (!WriteAll(fd, data + done, begin - done)) return false;
      }
      skipped += static_cast<off_t>(end - begin);
      done = end;
      sought = true;
    }
    // The next sample after the run.
    sample = end / kHoleBlock * kHoleBlock;
  }
  if (skipped > 0 && ::lseek(fd, skipped, SEEK_CUR) < 0) return false;
  return WriteAll(fd, data + done, size - done);
}
