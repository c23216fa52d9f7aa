#pragma once
// How many outputs a directory run lets wait, written but not yet in place,
// for one sync of the file system: a batch ends after this many files or
// this many bytes written, whichever comes first. Larger batches sync less
// often; smaller ones hold less work that a power cut would lose.

#include <cstddef>
#include <cstdint>

struct BatchLimits {
  size_t files = 1000;
  uint64_t bytes = uint64_t{64} << 20;
};
