// The names of a listing, held in one block, come back exactly and in byte
// order.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "framework/NameBlock.h"

namespace {

TEST(NameBlockTest, SortsByBytesAndHandsBackEachNameExactly) {
  const std::vector<std::string> names{
      "b.pid", "a.pid", "ab.pid", "a", "ab", ".pid", ".hidden.pid", "B.PID", "\xff.pid", "\x80\x41.pid",
      "\x7f.pid", "\xc3\xa4rger.pid", "\xc3\x84rger.pid", "R10.pid", "R1.pid", "R1.pidx", "R100.pid", "x",
  };
  NameBlock block;
  // Add answers false when it refuses a name, and none of these may be refused.
  for (const std::string& name : names) ASSERT_TRUE(block.Add(name));
  ASSERT_EQ(block.size(), names.size());
  for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(block[i], names[i]) << "before sorting, in the order added";

  block.Sort();
  std::vector<std::string> sorted = names;
  // std::string compares chars as unsigned bytes. So "\xff.pid" sorts last, and "R1.pid" and
  // "R1.pidx" come before "R10.pid" because '.' is below '0'. Sort must give this order.
  std::sort(sorted.begin(), sorted.end());
  std::vector<std::string> handed;
  for (size_t i = 0; i < block.size(); ++i) handed.emplace_back(block[i]);
  EXPECT_EQ(handed, sorted);

  for (const std::string& name : names) EXPECT_TRUE(block.Contains(name)) << name;
  // Contains needs an exact match. Prefixes, longer names, other letter case, the empty name and a
  // lone leading byte of a stored name all miss.
  for (const char* absent : {"", "b", "R1.pi", "R1.pidxx", "\xff", ".PID", "R2.pid", "\xc3"}) {
    EXPECT_FALSE(block.Contains(absent)) << absent;
  }

  // After Clear, no name can be found any more.
  block.Clear();
  EXPECT_TRUE(block.empty());
  EXPECT_FALSE(block.Contains("a"));
}

}  // namespace
