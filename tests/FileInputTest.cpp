// Reading a file in blocks: the edges of the reads, a file that reports no
// length, reading again from any position, and telling a file that changed
// since it was opened from one that did not.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>

#include "TestSupport.h"
#include "pid/PidFile.h"
#include "platform/FileInput.h"

namespace {

TEST(FileInputTest, ReadsFilesWhoseLengthsFallAroundTheReads) {
  TempDir dir;
  const size_t read = size_t{1} << 16;  // What one read of ReadRest asks for.
  for (const size_t size : {size_t{0}, size_t{1}, read - 1, read, read + 1, 3 * read + 5}) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + i / 4096);
    WriteFile(dir / "f.pid", bytes);
    FileTextInput input(dir / "f.pid");
    ASSERT_TRUE(input.is_open());
    std::string text;
    input.ReadRest(text);
    EXPECT_TRUE(text == bytes) << "size " << size;
    EXPECT_TRUE(input.eof());
    EXPECT_FALSE(input.bad());
    // From any position on, the rest of the file.
    input.Seek(size / 2);
    EXPECT_FALSE(input.eof());
    input.ReadRest(text);
    EXPECT_TRUE(text == bytes.substr(size / 2)) << "size " << size << " from the middle";
  }
}

TEST(FileInputTest, ReadsAFileThatReportsNoLength) {
  // Files under /proc report a length of 0 and still have content. (Not
  // one of the process's own: under qemu-i386 they differ by the way they
  // are opened, as qemu answers for its guest only at the whole path.)
  FileTextInput input("/proc/version");
  std::string text;
  input.ReadRest(text);
  EXPECT_FALSE(input.bad());
  EXPECT_EQ(text, ReadFile("/proc/version"));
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

TEST(FileInputTest, TellsWhetherTheOpenedFileChanged) {
  TempDir dir;
  const auto writeOver = [](const std::string& path, off_t at, const std::string& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), at), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
  };
  const struct {
    const char* name;
    std::function<void(const std::string& path)> change;
    bool unchanged;
  } cases[] = {
      {"left alone", [](const std::string&) {}, true},
      {"read by another", [](const std::string& path) { ReadFile(path); }, true},
      {"appended to", [&](const std::string& path) { writeOver(path, 7, "\nghi"); }, false},
      {"cut", [](const std::string& path) { ASSERT_EQ(::truncate(path.c_str(), 3), 0); }, false},
      {"one byte written over", [&](const std::string& path) { writeOver(path, 1, "X"); }, false},
      // Another file put at the path leaves the opened one's bytes alone, but
      // it loses its name, which moves its change time: an output of it
      // would take the place of the newer file.
      {"replaced by a rename",
       [&](const std::string& path) {
         WriteFile(path + ".new", "xyz");
         ASSERT_EQ(std::rename((path + ".new").c_str(), path.c_str()), 0);
       },
       false},
  };
  for (const auto& c : cases) {
    WriteFile(dir / "f.pid", "abc\ndef");
    FileTextInput input(dir / "f.pid");
    std::string text;
    input.ReadRest(text);
    c.change(dir / "f.pid");
    EXPECT_EQ(input.Unchanged(), c.unchanged) << c.name;
  }
}

// A file that changed between its opening and its first reading: written
// over at its length, it is read as it is then, from any position again,
// and does not pass for unchanged; cut or grown, by a few bytes or by a
// terabyte of hole, it fails at once, having handed out no byte past the
// length it had.
TEST(FileInputTest, ReadsAFileOnlyAsFarAsItReachedWhenOpened) {
  TempDir dir;
  const std::string large(200000, 'x');
  const auto stretch = [](const std::string& path, off_t size) { ASSERT_EQ(::truncate(path.c_str(), size), 0); };
  const struct {
    const char* name;
    std::string before;
    std::function<void(const std::string& path)> change;
    bool fails;
  } cases[] = {
      {"small, written over", "abc\ndef", [](const std::string& path) { WriteFile(path, "aXc\ndef"); }, false},
      {"large, written over", large, [&](const std::string& path) { WriteFile(path, "y" + large.substr(1)); }, false},
      {"small, appended to", "abc\ndef", [](const std::string& path) { WriteFile(path, "abc\ndef\nghi"); }, true},
      {"small, cut", "abc\ndef", [](const std::string& path) { WriteFile(path, "abc"); }, true},
      {"small, grown large", "abc\ndef", [&](const std::string& path) { WriteFile(path, "abc\ndef" + large); }, true},
      {"large, appended to", large, [&](const std::string& path) { WriteFile(path, large + "\nghi"); }, true},
      {"large, cut small", large, [](const std::string& path) { WriteFile(path, "abc"); }, true},
      {"large, stretched by a terabyte of hole", large,
       [&](const std::string& path) { stretch(path, off_t{1} << 40); }, true},
      {"empty, stretched by a terabyte of hole", "", [&](const std::string& path) { stretch(path, off_t{1} << 40); },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(dir / "f.pid", c.before);
    FileTextInput input(dir / "f.pid");
    ASSERT_TRUE(input.is_open());
    c.change(dir / "f.pid");
    std::string text;
    input.ReadRest(text);
    EXPECT_EQ(input.bad(), c.fails);
    EXPECT_LE(text.size(), std::max(c.before.size(), size_t{1} << 16));
    if (!c.fails) {
      EXPECT_TRUE(text == ReadFile(dir / "f.pid"));
      input.Seek(2);
      input.ReadRest(text);
      EXPECT_TRUE(text == ReadFile(dir / "f.pid").substr(2)) << "again";
      EXPECT_FALSE(input.bad());
      EXPECT_FALSE(input.Unchanged());
    }
  }
}

TEST(FileInputTest, ADocumentOfAFileWrittenToBetweenItsReadingsFails) {
  // The same length and lines, one byte other: only the file's times tell.
  TempDir dir;
  WriteFile(dir / "R1.pid", "Pid-Version: 1.1\nx=1\nChecksum: 1");
  FileTextInput input(dir / "R1.pid");
  PidFile document(dir / "R1.pid");
  input >> document;
  ASSERT_FALSE(input.bad());
  const int fd = ::open((dir / "R1.pid").c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::pwrite(fd, "2", 1, 19), 1);
  ::close(fd);
  MemoryTextOutput out;
  out << document;
  EXPECT_TRUE(input.bad());
}

}  // namespace
