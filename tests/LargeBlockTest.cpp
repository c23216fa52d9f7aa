// The program's operator new: large blocks start on a huge-page boundary, so
// that all of a document's text can be huge pages; a block that cannot be had
// is refused the standard way, which the directory run reports as "not
// enough memory".
#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace {

// AddressSanitizer brings its own allocator, which takes the place of the
// program's operator new and reports impossible sizes itself.
constexpr const char* kOwnAllocator = "AddressSanitizer replaces the program's operator new";

TEST(LargeBlockTest, LargeBlocksStartOnAHugePageBoundary) {
  if (kAddressSanitizer) GTEST_SKIP() << kOwnAllocator;
  std::string text;
  text.resize(3 << 20);
  std::vector<size_t> ends(1 << 18);  // 2 MiB of line ends.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(text.data()) % (2 << 20), 0u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(ends.data()) % (2 << 20), 0u);
  text.back() = 'x';  // All of the block is there to be written.
  EXPECT_EQ(text[(3 << 20) - 1], 'x');
}

TEST(LargeBlockTest, ABlockThatCannotBeHadIsRefused) {
  if (kAddressSanitizer) GTEST_SKIP() << kOwnAllocator;
  for (const size_t size : {SIZE_MAX, SIZE_MAX - 100, SIZE_MAX / 2}) {
    EXPECT_THROW(::operator delete(::operator new(size)), std::bad_alloc) << size;
    EXPECT_EQ(::operator new(size, std::nothrow), nullptr) << size;
  }
}

}  // namespace
