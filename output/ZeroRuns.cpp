#include "output/ZeroRuns.h"

#include <cstring>

namespace {

const char kZeros[kHoleBlock] = {};

// The end of the run of zero bytes that starts at `at`.
size_t ZeroRunEnd(const char* data, size_t at, size_t size) {
  while (at + kHoleBlock <= size && std::memcmp(data + at, kZeros, kHoleBlock) == 0) at += kHoleBlock;
  while (at < size && data[at] == 0) ++at;
  return at;
}

// Whether `size` bytes at `data` may hold a run of kHoleBlock zero bytes:
// every kHoleBlock bytes in a row hold one of the bytes looked at.
bool MayHoldZeroBlock(const char* data, size_t size) {
  for (size_t at = 0; at < size; at += kHoleBlock) {
    if (data[at] == 0) return true;
  }
  return false;
}

}  // namespace

Result WriteLeavingHoles(OutputFile& file, std::string_view bytes) {
  const char* data = bytes.data();
  const size_t size = bytes.size();
  if (!MayHoldZeroBlock(data, size)) return file.Write(bytes);
  size_t done = 0;  // The bytes before it are passed on.
  for (size_t sample = 0; sample < size; sample += kHoleBlock) {
    if (data[sample] != 0) continue;
    size_t begin = sample;
    while (begin > done && data[begin - 1] == 0) --begin;
    const size_t end = ZeroRunEnd(data, sample, size);
    if (end - begin >= kHoleBlock || begin == 0 || end == size) {
      if (begin > done) {
        Result written = file.Write(bytes.substr(done, begin - done));
        if (!written) return written;
      }
      Result zeros = file.WriteZeros(end - begin);
      if (!zeros) return zeros;
      done = end;
    }
    // The next sample after the run.
    sample = end / kHoleBlock * kHoleBlock;
  }
  return done == size ? Result::Done() : file.Write(bytes.substr(done));
}
