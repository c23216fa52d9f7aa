#pragma once
// Copying the few bytes of a line without a call: a document of ten million
// short lines copies each of them twice, and a call to memmove for each costs
// more than the copy.

#include <cstddef>
#include <cstdint>
#include <cstring>

// Copies `size` bytes from `from` to `to`; the two ranges may overlap. Up to
// 32 bytes, every byte is loaded before any is stored, which is what makes
// the overlap safe; longer copies are memmove's.
inline void CopyBytes(char* to, const char* from, size_t size) {
  if (size >= 8 && size <= 16) {
    uint64_t head;
    uint64_t tail;
    std::memcpy(&head, from, 8);
    std::memcpy(&tail, from + size - 8, 8);
    std::memcpy(to, &head, 8);
    std::memcpy(to + size - 8, &tail, 8);
  } else if (size > 16 && size <= 32) {
    uint64_t words[4];
    std::memcpy(&words[0], from, 16);
    std::memcpy(&words[2], from + size - 16, 16);
    std::memcpy(to, &words[0], 16);
    std::memcpy(to + size - 16, &words[2], 16);
  } else if (size != 0) {
    std::memmove(to, from, size);
  }
}
