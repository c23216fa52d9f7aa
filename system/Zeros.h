#pragma once
// Zero bytes handed on in pieces from one block kept for the whole process:
// a run of zeros of any length costs no memory of its own.

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

// Calls `write(piece)` with pieces of zero bytes that together make
// `count`, until one call returns false. Returns whether every one returned
// true.
template <typename Write>
bool WriteZerosThrough(uint64_t count, Write&& write) {
  static const std::string zeros(size_t{1} << 16, '\0');
  while (count > 0) {
    const size_t piece = static_cast<size_t>(std::min<uint64_t>(count, zeros.size()));
    if (!write(std::string_view(zeros.data(), piece))) return false;
    count -= piece;
  }
  return true;
}
