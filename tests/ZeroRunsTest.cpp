// Writing with holes: whatever the runs of zero bytes and wherever the
// pieces end, the file holds the bytes given; long runs go on as zeros the
// file system makes holes of, and text never does.
#include "Opening.h"
#include "output/ZeroRuns.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "StandInFileSystem.h"
#include "TestSupport.h"

namespace {

// The system's file system, counting the zero bytes passed on as zeros.
class CountingZeros : public ForwardingFileSystem {
 public:
  CountingZeros() : ForwardingFileSystem(SystemFileSystem()) {}
  Result WriteZerosTo(OutputFile& file, uint64_t count) override {
    zeros += count;
    return ForwardingFileSystem::WriteZerosTo(file, count);
  }
  uint64_t zeros = 0;
};

// Writes `bytes` to the new file `name` of `dir` in pieces of `piece` bytes,
// as outputs are written, and finishes it. Returns the zero bytes passed on
// as zeros.
uint64_t WriteInPieces(const TempDir& dir, const std::string& name, const std::string& bytes, size_t piece) {
  CountingZeros fileSystem;
  const Folder folder = FolderAt(dir.path());
  const std::unique_ptr<OutputFile> file = fileSystem.CreateNew(folder, name).file;
  if (!file) {
    ADD_FAILURE() << "cannot create " << name;
    return 0;
  }
  for (size_t at = 0; at < bytes.size(); at += piece) {
    EXPECT_TRUE(WriteLeavingHoles(*file, std::string_view(bytes).substr(at, piece)));
  }
  EXPECT_TRUE(file->Finish(OutputAttributes()));
  EXPECT_TRUE(file->Close());
  return fileSystem.zeros;
}

TEST(ZeroRunsTest, ReadsBackAsWrittenWhereverRunsAndPiecesEnd) {
  const std::string text = "x=1\r\n";
  const std::string zeros(3 * kHoleBlock + 17, '\0');
  struct Case {
    std::string bytes;
    size_t zerosWhole;  // The zero bytes passed on as zeros when written in one piece.
  };
  const std::vector<Case> cases = {
      {text + zeros + text, zeros.size()},                                      // a long run between text
      {zeros + text, zeros.size()},                                             // at the start
      {text + zeros, zeros.size()},                                             // at the end: the length is set
      {text + std::string(kHoleBlock - 1, '\0') + text, 0},                     // one byte short of a block
      {text + std::string(10, '\0') + text + zeros + zeros, 2 * zeros.size()},  // short and long runs
      {std::string(1 << 20, '\0'), 1 << 20},                                   // nothing but zeros
  };
  TempDir dir;
  int made = 0;
  for (size_t i = 0; i < cases.size(); ++i) {
    for (const size_t piece : {size_t{1000}, kHoleBlock, size_t{5000}, size_t{1} << 20}) {
      SCOPED_TRACE(testing::Message() << "case " << i << ", pieces of " << piece);
      const std::string name = "out" + std::to_string(made++);
      const uint64_t passed = WriteInPieces(dir, name, cases[i].bytes, piece);
      EXPECT_TRUE(SameBytes(ReadFile(dir / name), cases[i].bytes));
      if (piece == size_t{1} << 20) {
        EXPECT_EQ(passed, cases[i].zerosWhole);
      }
    }
  }
}

TEST(ZeroRunsTest, ALongRunTakesNoDiskAndTextNoZeros) {
  TempDir dir;
  EXPECT_EQ(WriteInPieces(dir, "text", std::string(1 << 20, 'p'), 1 << 20), 0u);

  const std::string sparse = "x=1" + std::string(size_t{64} << 20, '\0') + "y=2";
  EXPECT_EQ(WriteInPieces(dir, "sparse", sparse, 1 << 20), size_t{64} << 20);
  EXPECT_TRUE(SameBytes(ReadFile(dir / "sparse"), sparse));
  struct stat info {};
  ASSERT_EQ(::stat((dir / "sparse").c_str(), &info), 0);
  EXPECT_EQ(info.st_size, static_cast<off_t>(sparse.size()));
  EXPECT_LE(info.st_blocks * 512, 64 * 1024) << "the run of zeros took disk";
}

}  // namespace
