// Other runs in the same output directory: two runs at once both succeed,
// and a run removes the temporary files that killed runs left there, but
// only while no other run writes there (each run holds a shared flock on its
// output directory, and cleans up only under an exclusive one).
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

// Entries named like temporary files in the output directory: a regular
// file (left by a killed run) goes, but only where no other run writes into
// the directory; a link or a directory so named always stays.
TEST(SharedOutputDirectoryTest, ARunRemovesLeftoversOnlyWhereNoOtherRunWrites) {
  TempDir in, out, elsewhere;
  WriteFile(in / "R1.pid", "x=1");
  WriteFile(elsewhere / "target", "a link's target");
  WriteFile(out / ".korvane-abcdef.tmp", "half an output");
  ASSERT_EQ(::symlink((elsewhere / "target").c_str(), (out / ".korvane-mnopqr.tmp").c_str()), 0);
  ASSERT_EQ(::mkdir((out / ".korvane-stuvwx.tmp").c_str(), 0755), 0);
  WriteFile(out / ".korvane-stuvwx.tmp/inside", "kept");
  const std::string argument = in.path() + "|" + out.path() + "|4721";

  // Another run writing there: the directory is held with a shared lock.
  const int otherRun = ::open(out.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(otherRun, 0);
  ASSERT_EQ(::flock(otherRun, LOCK_SH), 0);
  RunResult result = RunKorvane({argument});
  ::close(otherRun);
  EXPECT_EQ(result.errorText, "");
  EXPECT_EQ(ReadFile(out / ".korvane-abcdef.tmp"), "half an output") << "removed while another run writes there";

  result = RunKorvane({argument});
  EXPECT_EQ(result.errorText, "");
  EXPECT_EQ(ReadFile(out / "R1.pid"), ExpectedOutputOfPlainText("R1", "x=1"));
  EXPECT_FALSE(Exists(out / ".korvane-abcdef.tmp")) << "a leftover stays";
  struct stat info {};
  ASSERT_EQ(::lstat((out / ".korvane-mnopqr.tmp").c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  EXPECT_EQ(ReadFile(elsewhere / "target"), "a link's target");
  EXPECT_EQ(ReadFile(out / ".korvane-stuvwx.tmp/inside"), "kept");
}

}  // namespace
