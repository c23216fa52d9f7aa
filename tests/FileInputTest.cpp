// Reading a file the way a document reads it, in blocks through a
// LineReader: the edges of the reads, a file that reports no length, reading
// again from any position, and telling a file that changed since it was
// opened from one that did not.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "Opening.h"
#include "LinesRead.h"
#include "TestSupport.h"
#include "pid/PidFile.h"
#include "streams/FileInput.h"
#include "system/Folder.h"
#include "tests/support/MemoryStreams.h"

namespace {

// The lines joined again, each line feed put back: what was read.
std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) text += (i == 0 ? "" : "\n") + lines[i];
  return text;
}

TEST(FileInputTest, ReadsFilesWhoseLengthsFallAroundTheReads) {
  TempDir dir;
  const Folder folder = FolderAt(dir.path());
  // A file of at most 64 KiB is read whole at its first reading; a larger
  // one from the file, a block of the LineReader at a time.
  const size_t whole = size_t{1} << 16;
  const size_t block = LineReader::kBlockSize;
  for (const size_t size : {size_t{0}, size_t{1}, whole - 1, whole, whole + 1, block - 1, block, block + 1,
                            3 * block + 5}) {
    SCOPED_TRACE("size " + std::to_string(size));
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + i / 4096);
    WriteFile(dir / "f.pid", bytes);
    std::unique_ptr<InputFile> file = InputAt(folder, "f.pid");
    ASSERT_TRUE(file);
    FileTextInput input(std::move(file));
    EXPECT_TRUE(LinesRead(input) == SplitAtLineFeeds(bytes));
    EXPECT_TRUE(input.eof());
    EXPECT_FALSE(input.bad());
    // From any position on, the rest of the file; and again from the start.
    input.Seek(size / 2);
    EXPECT_FALSE(input.eof());
    EXPECT_TRUE(LinesRead(input) == SplitAtLineFeeds(bytes.substr(size / 2))) << "from the middle";
    input.Rewind();
    EXPECT_TRUE(LinesRead(input) == SplitAtLineFeeds(bytes)) << "after a rewind";
    EXPECT_FALSE(input.bad());
  }
}

TEST(FileInputTest, ReadsAFileThatReportsNoLength) {
  // Files under /proc report a length of 0 and still have content. (Not
  // one of the process's own: under qemu-i386 they differ by the way they
  // are opened, as qemu answers for its guest only at the whole path.)
  std::unique_ptr<InputFile> file = InputAt(FolderAt("/proc"), "version");
  ASSERT_TRUE(file);
  FileTextInput input(std::move(file));
  const std::vector<std::string> lines = LinesRead(input);
  EXPECT_FALSE(input.bad());
  EXPECT_EQ(lines, SplitAtLineFeeds(ReadFile("/proc/version")));
  EXPECT_GT(lines.size(), 1u);
}

TEST(FileInputTest, ReadsAgainAfterItsEnd) {
  TempDir dir;
  WriteFile(dir / "f.pid", "abc\ndef");
  std::unique_ptr<InputFile> file = InputAt(FolderAt(dir.path()), "f.pid");
  ASSERT_TRUE(file);
  FileTextInput input(std::move(file));
  EXPECT_EQ(LinesRead(input), (std::vector<std::string>{"abc", "def"}));
  EXPECT_EQ(LinesRead(input), std::vector<std::string>{""}) << "read on past the end";
  input.Rewind();
  EXPECT_FALSE(input.eof());
  EXPECT_EQ(LinesRead(input), (std::vector<std::string>{"abc", "def"}));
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
  const Folder folder = FolderAt(dir.path());
  for (const auto& c : cases) {
    WriteFile(dir / "f.pid", "abc\ndef");
    std::unique_ptr<InputFile> file = InputAt(folder, "f.pid");
    ASSERT_TRUE(file);
    FileTextInput input(std::move(file));
    LinesRead(input);
    c.change(dir / "f.pid");
    EXPECT_EQ(input.Unchanged(), c.unchanged) << c.name;
    EXPECT_EQ(input.Changed(), !c.unchanged) << c.name;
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
  const Folder folder = FolderAt(dir.path());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(dir / "f.pid", c.before);
    std::unique_ptr<InputFile> file = InputAt(folder, "f.pid");
    ASSERT_TRUE(file);
    FileTextInput input(std::move(file));
    c.change(dir / "f.pid");
    const std::vector<std::string> lines = LinesRead(input);
    EXPECT_EQ(input.bad(), c.fails);
    EXPECT_EQ(input.Changed(), c.fails) << "a change, told as such";
    EXPECT_TRUE(input.Cause().done()) << "no call failed";
    EXPECT_LE(Joined(lines).size(), c.before.size());
    if (!c.fails) {
      EXPECT_TRUE(lines == SplitAtLineFeeds(ReadFile(dir / "f.pid")));
      input.Seek(2);
      EXPECT_TRUE(LinesRead(input) == SplitAtLineFeeds(ReadFile(dir / "f.pid").substr(2))) << "again";
      EXPECT_FALSE(input.bad());
      EXPECT_FALSE(input.Unchanged());
    }
  }
}

TEST(FileInputTest, ADocumentOfAFileWrittenToBetweenItsReadingsFails) {
  // The same length and lines, one byte other: only the file's times tell.
  TempDir dir;
  WriteFile(dir / "R1.pid", "Pid-Version: 1.1\nx=1\nChecksum: 1");
  std::unique_ptr<InputFile> file = InputAt(FolderAt(dir.path()), "R1.pid");
  ASSERT_TRUE(file);
  FileTextInput input(std::move(file));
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
