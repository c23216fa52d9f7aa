// Writing with holes: whatever the runs of zero bytes and wherever the
// pieces end, the file reads back as the bytes given, and long runs take no
// disk.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "platform/posix/SparseWrite.h"

namespace {

// Writes `bytes` to a new file in pieces of `piece` bytes, as the output
// files are written, and sets its length at the end where a hole was left.
void WriteInPieces(const std::string& path, const std::string& bytes, size_t piece, bool& sought) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  sought = false;
  for (size_t at = 0; at < bytes.size(); at += piece) {
    const size_t size = std::min(piece, bytes.size() - at);
    ASSERT_TRUE(MayHoldZeroBlock(bytes.data() + at, size) ? WriteSparse(fd, bytes.data() + at, size, sought)
                                                          : ::write(fd, bytes.data() + at, size) == ssize_t(size));
  }
  if (sought) {
    ASSERT_EQ(::ftruncate(fd, ::lseek(fd, 0, SEEK_CUR)), 0);
  }
  ::close(fd);
}

TEST(SparseWriteTest, ReadsBackAsWrittenWhereverRunsAndPiecesEnd) {
  const std::string text = "x=1\r\n";
  const std::string zeros(3 * kHoleBlock + 17, '\0');
  const std::vector<std::string> cases = {
      text + zeros + text,                                    // a long run between text
      zeros + text,                                           // at the start
      text + zeros,                                           // at the end: the length is set
      text + std::string(kHoleBlock - 1, '\0') + text,        // one byte short of a block: written
      text + std::string(10, '\0') + text + zeros + zeros,    // short and long runs
      std::string(1 << 20, '\0'),                             // nothing but zeros
  };
  TempDir dir;
  for (size_t i = 0; i < cases.size(); ++i) {
    for (const size_t piece : {size_t{1000}, kHoleBlock, size_t{5000}, size_t{1} << 20}) {
      SCOPED_TRACE(testing::Message() << "case " << i << ", pieces of " << piece);
      bool sought = false;
      WriteInPieces(dir / "out", cases[i], piece, sought);
      EXPECT_TRUE(SameBytes(ReadFile(dir / "out"), cases[i]));
    }
  }
}

TEST(SparseWriteTest, ALongRunTakesNoDiskAndTextTakesNoSeek) {
  TempDir dir;
  const std::string text(1 << 20, 'p');
  bool sought = true;
  WriteInPieces(dir / "text", text, 1 << 20, sought);
  EXPECT_FALSE(sought);
  EXPECT_FALSE(MayHoldZeroBlock(text.data(), text.size()));

  const std::string sparse = "x=1" + std::string(size_t{64} << 20, '\0') + "y=2";
  WriteInPieces(dir / "sparse", sparse, 1 << 20, sought);
  EXPECT_TRUE(sought);
  struct stat info {};
  ASSERT_EQ(::stat((dir / "sparse").c_str(), &info), 0);
  EXPECT_EQ(info.st_size, static_cast<off_t>(sparse.size()));
  EXPECT_LE(info.st_blocks * 512, 64 * 1024) << "the run of zeros took disk";
}

}  // namespace
