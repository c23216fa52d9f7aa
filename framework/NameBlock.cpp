/*
 * Stores the names back to back with NUL ends in one string, and their 32-bit offsets in a vector;
 * Sort reorders only the offsets, and Contains binary-searches them, so it relies on Sort having
 * run.
 */
#include "framework/NameBlock.h"

#include <algorithm>
#include <cstring>
#include <limits>

bool NameBlock::Add(std::string_view name) {
  // Offsets are 32-bit, so the block's end after this name must still fit; the +1 counts the
  // name's NUL.
  if (bytes_.size() + name.size() + 1 > std::numeric_limits<uint32_t>::max()) return false;
  starts_.push_back(static_cast<uint32_t>(bytes_.size()));
  bytes_.append(name);
  bytes_.push_back('\0');
  return true;
}

void NameBlock::Sort() {
  const char* bytes = bytes_.data();
  // strcmp compares the bytes as unsigned, and a name's NUL sorts it before
  // every longer name it begins.
  std::sort(starts_.begin(), starts_.end(),
            [bytes](uint32_t a, uint32_t b) { return std::strcmp(bytes + a, bytes + b) < 0; });
}

void NameBlock::Clear() {
  // Swapping with empty objects gives the capacity back, which clear() would keep.
  std::string().swap(bytes_);
  std::vector<uint32_t>().swap(starts_);
}

std::string_view NameBlock::operator[](size_t index) const { return std::string_view(bytes_.data() + starts_[index]); }

bool NameBlock::Contains(std::string_view name) const {
  const auto at = std::lower_bound(starts_.begin(), starts_.end(), name,
                                   [this](uint32_t start, std::string_view sought) {
                                     return std::string_view(bytes_.data() + start) < sought;
                                   });
  return at != starts_.end() && std::string_view(bytes_.data() + *at) == name;
}
