// Reading a whole file: the buffer is sized from the length the file reports
// and filled a megabyte at a time, each piece handed on as it arrives, so the
// edges of those pieces, a file that reports no length and a second read
// after a rewind must all give the bytes exactly.
#include <gtest/gtest.h>

#include <string>

#include "TestSupport.h"
#include "platform/FileInput.h"

namespace {

// Reads all of `path`; the pieces handed on as they arrived must make up
// exactly the text.
std::string ReadWhole(const std::string& path, bool& bad) {
  FileTextInput input(path);
  EXPECT_TRUE(input.is_open()) << path;
  std::string text;
  std::string pieces;
  input.ReadRest(text, [&](std::string_view piece) { pieces.append(piece.data(), piece.size()); });
  bad = input.bad();
  EXPECT_TRUE(input.eof());
  EXPECT_TRUE(pieces == text) << path << ": the pieces do not make up the text";
  return text;
}

TEST(FileInputTest, ReadsFilesWhoseLengthsFallAroundThePieces) {
  TempDir dir;
  const size_t piece = size_t{1} << 20;
  for (const size_t size : {size_t{0}, size_t{1}, size_t{15}, size_t{16}, piece - 1, piece, piece + 1, 3 * piece + 5}) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + i / 4096);
    WriteFile(dir / "f.pid", bytes);
    bool bad = true;
    EXPECT_TRUE(ReadWhole(dir / "f.pid", bad) == bytes) << "size " << size;
    EXPECT_FALSE(bad);
  }
}

TEST(FileInputTest, ReadsAFileThatReportsNoLength) {
  // Files under /proc report a length of 0 and still have content.
  bool bad = true;
  const std::string text = ReadWhole("/proc/self/cmdline", bad);
  EXPECT_FALSE(bad);
  EXPECT_EQ(text, ReadFile("/proc/self/cmdline"));
  EXPECT_FALSE(text.empty());
}

TEST(FileInputTest, ReadsAgainAfterARewind) {
  TempDir dir;
  WriteFile(dir / "f.pid", "abc\ndef");
  FileTextInput input(dir / "f.pid");
  std::string text;
  input.ReadRest(text);
  input.ReadRest(text);
  EXPECT_EQ(text, "");
  input.Rewind();
  EXPECT_FALSE(input.eof());
  input.ReadRest(text);
  EXPECT_EQ(text, "abc\ndef");
  EXPECT_FALSE(input.bad());
}

}  // namespace
