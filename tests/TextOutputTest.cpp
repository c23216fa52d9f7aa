// The output buffer and the short copies it and the line list make: no byte
// may be lost, doubled or reordered at the edges of the room, of a drain or
// of the copy sizes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "streams/CopyBytes.h"
#include "streams/TextOutput.h"
#include "tests/support/MemoryStreams.h"

namespace {

// Records every piece handed on; the hand-overs after the first `goodPieces`
// fail.
class RecordingOutput : public TextOutput {
 public:
  explicit RecordingOutput(size_t drainAt, size_t goodPieces = SIZE_MAX) : TextOutput(drainAt), goodPieces_(goodPieces) {}
  std::vector<std::string> pieces;

 protected:
  bool Drain(std::string_view bytes) override {
    pieces.emplace_back(bytes);
    return pieces.size() <= goodPieces_;
  }

 private:
  size_t goodPieces_;
};

std::string Joined(const std::vector<std::string>& pieces) {
  std::string all;
  for (const std::string& piece : pieces) all += piece;
  return all;
}

TEST(TextOutputTest, HandsOnEveryByteInOrderInPiecesOfAtMostTheDrainSize) {
  for (size_t drainAt : {1, 2, 7, 16, 64}) {
    RecordingOutput out(drainAt);
    std::string expected;
    for (size_t size = 0; size < 40; ++size) {
      const std::string text(size, static_cast<char>('a' + size % 26));
      out.Write(text);
      out.WriteLine(text);
      out.WriteInt(static_cast<int32_t>(size) - 20);
      expected += text + text + "\r\n" + std::to_string(static_cast<int>(size) - 20);
    }
    EXPECT_TRUE(out.Flush());
    EXPECT_EQ(Joined(out.pieces), expected) << "drain size " << drainAt;
    for (const std::string& piece : out.pieces) {
      // Only a single write larger than the drain size goes on whole.
      EXPECT_TRUE(piece.size() <= std::max<size_t>(drainAt, 40)) << piece.size() << " with drain size " << drainAt;
    }
  }
}

TEST(TextOutputTest, AFailedHandOverFailsTheFlush) {
  RecordingOutput out(8, 1);
  out.Write("0123456789abcdef");
  out.Write("xyz");
  EXPECT_FALSE(out.Flush());
  EXPECT_TRUE(out.fail());
}

TEST(TextOutputTest, ZeroBytesGoOutInOrderWhateverTheirCount) {
  // Zeros are handed on in pieces of 64 KiB: counts around that size, to an
  // output that drains and to one that keeps everything.
  for (const uint64_t count : {uint64_t{0}, uint64_t{1}, uint64_t{65535}, uint64_t{65536}, uint64_t{65537},
                               uint64_t{200000}}) {
    const std::string expected = "ab" + std::string(static_cast<size_t>(count), '\0') + "c\r\n";
    RecordingOutput drained(1 << 20);
    MemoryTextOutput kept;
    for (TextOutput* out : {static_cast<TextOutput*>(&drained), static_cast<TextOutput*>(&kept)}) {
      out->Write("ab");
      out->WriteZeros(count);
      out->WriteLine("c");
    }
    EXPECT_TRUE(drained.Flush()) << count;
    EXPECT_TRUE(Joined(drained.pieces) == expected) << count << " zeros, drained";
    EXPECT_TRUE(kept.Take() == expected) << count << " zeros, kept";
  }
  // A hand-over of zeros that fails fails the output.
  RecordingOutput out(1 << 20, 2);
  out.Write("ab");
  out.WriteZeros(200000);
  EXPECT_FALSE(out.Flush());
  EXPECT_EQ(out.pieces.size(), 3u) << "handed on after a failure";
}

TEST(TextOutputTest, MemoryOutputKeepsEverythingAcrossGrowthAndReserve) {
  MemoryTextOutput out;
  std::string expected;
  for (int i = 0; i < 5000; ++i) {
    if (i == 2500) out.Reserve(1 << 16);
    out.WriteLine(std::to_string(i));
    expected += std::to_string(i) + "\r\n";
  }
  EXPECT_EQ(out.Take(), expected);
  EXPECT_EQ(out.Take(), "");
}

TEST(CopyBytesTest, CopiesOverlappingRangesLikeMemmove) {
  // Lines move towards the front of their own buffer, by any distance.
  for (size_t size = 0; size <= 70; ++size) {
    for (size_t distance = 0; distance <= 40; ++distance) {
      std::string buffer(120, '.');
      for (size_t i = 0; i < buffer.size(); ++i) buffer[i] = static_cast<char>('A' + i % 53);
      std::string expected = buffer;
      std::memmove(&expected[5], &expected[5 + distance], size);
      CopyBytes(&buffer[5], &buffer[5 + distance], size);
      ASSERT_EQ(buffer, expected) << "size " << size << ", distance " << distance;
    }
  }
}

}  // namespace
