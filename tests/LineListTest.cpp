// The line list moves kept lines to the front of the adopted text and keeps
// where each ends, in 4 bytes or, for texts past 4 GiB, in 8: both tables must
// give the same lines, runs and counts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pid/LineList.h"

namespace {

TEST(LineListTest, MovesLinesToTheFrontWithEitherWidthOfEnds) {
  // Lines of the text "a\r\nbb\r\n\r\nskip\r\nccc" without their line breaks,
  // the "skip" line dropped, as reading a document does.
  const std::string text = "a\r\nbb\r\n\r\nskip\r\nccc";
  const struct {
    size_t from;
    size_t length;
  } adds[] = {{0, 1}, {3, 2}, {7, 0}, {15, 3}};
  for (const size_t narrowUpTo : {size_t{UINT32_MAX}, size_t{0}}) {
    LineList lines;
    lines.Adopt(std::string(text), 4, narrowUpTo);
    size_t count = 0;
    for (const auto& add : adds) EXPECT_EQ(lines.Add(add.from, add.length), ++count);
    ASSERT_EQ(lines.Count(), 4u);
    EXPECT_EQ(std::vector<std::string_view>({lines[0], lines[1], lines[2], lines[3]}),
              (std::vector<std::string_view>{"a", "bb", "", "ccc"}))
        << "ends up to " << narrowUpTo;
    EXPECT_EQ(lines.Joined(0, 4), "abbccc");
    EXPECT_EQ(lines.Joined(1, 3), "bb");
    EXPECT_EQ(lines.Joined(2, 2), "");
    // Adopting again forgets every line.
    lines.Adopt("x", 0, narrowUpTo);
    EXPECT_EQ(lines.Count(), 0u);
    EXPECT_EQ(lines.Add(0, 1), 1u);
    EXPECT_EQ(lines[0], "x");
  }
}

}  // namespace
