// Other runs in the same output directory: two runs at once both succeed,
// and a run removes the temporary files that killed runs left there, but
// never those of a run still going (each holds an exclusive flock on its
// temporary files while they live).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "ExpectedOutput.h"
#include "TestSupport.h"

namespace {

// Two runs from one input directory into one empty output directory at
// once, each taking paths the other took meanwhile: neither shows a message,
// and every output is a complete conversion. A few rounds, as the two must
// overlap to show anything.
TEST(SharedOutputDirectoryTest, TwoRunsAtOnceIntoOneEmptyDirectoryBothSucceed) {
  constexpr int kFiles = 3000;
  constexpr int kRounds = 2;
  TempDir in;
  std::map<std::string, std::string> expected;
  for (int i = 0; i < kFiles; ++i) {
    const std::string key = "R" + std::to_string(10000 + i);
    WriteFile(in / (key + ".pid"), "x=" + std::to_string(i));
    expected[key + ".pid"] = ExpectedOutputOfPlainText(key, "x=" + std::to_string(i));
  }
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    TempDir out;
    const std::string argument = "'" + in.path() + "|" + out.path() + "|4721'";
    const RunResult result = RunShell("\"$KORVANE\" " + argument + " & first=$!\n\"$KORVANE\" " + argument +
                                      "; second=$?\nwait $first; exit $(( $? + second ))");
    EXPECT_EQ(result.exitStatus, 0);
    const std::string& messages = result.errorText;
    EXPECT_TRUE(messages.empty()) << std::count(messages.begin(), messages.end(), '\n') << " messages, the first "
                                  << messages.substr(0, messages.find('\n'));
    EXPECT_TRUE(DirectoryContents(out.path()) == expected) << "not every output is a complete conversion";
  }
}

// Files named like temporary files in the output directory, each a row:
// whether a run leaves it there.
TEST(SharedOutputDirectoryTest, ARunRemovesOnlyUnlockedTemporaryFilesLeftByOthers) {
  TempDir in, out, elsewhere;
  WriteFile(in / "R1.pid", "x=1");
  WriteFile(elsewhere / "target", "a link's target");
  enum class Kind { kUnlockedFile, kLockedFile, kLink, kDirectory };
  const struct {
    const char* name;
    Kind kind;
    bool kept;
  } cases[] = {
      {".korvane-abcdef.tmp", Kind::kUnlockedFile, false},  // Left by a killed run.
      {".korvane-ghijkl.tmp", Kind::kLockedFile, true},     // Of a run still going.
      {".korvane-mnopqr.tmp", Kind::kLink, true},
      {".korvane-stuvwx.tmp", Kind::kDirectory, true},
  };
  int lockHolder = -1;
  for (const auto& c : cases) {
    const std::string path = out / c.name;
    switch (c.kind) {
      case Kind::kUnlockedFile:
        WriteFile(path, "half an output");
        break;
      case Kind::kLockedFile:
        WriteFile(path, "half an output");
        lockHolder = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(lockHolder, 0);
        ASSERT_EQ(::flock(lockHolder, LOCK_EX | LOCK_NB), 0);
        break;
      case Kind::kLink:
        ASSERT_EQ(::symlink((elsewhere / "target").c_str(), path.c_str()), 0);
        break;
      case Kind::kDirectory:
        ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
        WriteFile(path + "/inside", "kept");
        break;
    }
  }

  const RunResult result = RunKorvane({in.path() + "|" + out.path() + "|4721"});
  ::close(lockHolder);
  EXPECT_EQ(result.errorText, "");
  EXPECT_EQ(ReadFile(out / "R1.pid"), ExpectedOutputOfPlainText("R1", "x=1"));
  for (const auto& c : cases) {
    EXPECT_EQ(Exists(out / c.name), c.kept) << c.name;
  }
  struct stat info {};
  ASSERT_EQ(::lstat((out / ".korvane-mnopqr.tmp").c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  EXPECT_EQ(ReadFile(elsewhere / "target"), "a link's target");
  EXPECT_EQ(ReadFile(out / ".korvane-ghijkl.tmp"), "half an output");
  EXPECT_EQ(ReadFile(out / ".korvane-stuvwx.tmp/inside"), "kept");
}

}  // namespace
