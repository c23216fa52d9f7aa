#pragma once
// The names a listing gave, held in one block: each name's bytes end in a
// NUL there, and a table of where each begins, in the order the names
// sort. A folder of a million names costs the names' bytes and four bytes
// each, not a string object of its own for every name.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class NameBlock {
 public:
  // Appends `name`, which holds no NUL byte. False where the block is full
  // (its bytes would pass four GiB): the name is not kept then.
  [[nodiscard]] bool Add(std::string_view name);

  // Orders the names by their bytes, each taken as unsigned ("B" before
  // "a", "a" before "ab", 0x7F before 0x80).
  void Sort();

  // Forgets every name and gives the memory back.
  void Clear();

  size_t size() const { return starts_.size(); }
  bool empty() const { return starts_.empty(); }

  // The name at `index`: in the order they were added, or, after Sort, in
  // byte order. Valid until the next Add or Clear.
  std::string_view operator[](size_t index) const;

  // Whether `name` is one of the names. Only after Sort.
  bool Contains(std::string_view name) const;

 private:
  std::string bytes_;
  std::vector<uint32_t> starts_;
};
