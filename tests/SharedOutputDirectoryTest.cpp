// Other runs in the same output directory: two runs at once both succeed,
// and a run removes the private folders that its user's killed runs left
// there, but only those whose lock no live run holds, and nothing else.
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

// Entries named like run folders in the output directory: this user's
// private folder of an ended run goes with what is in it; one whose lock a
// live run holds stays, and so does whatever is not a private folder of
// this user's (a file or a link so named, a folder open to others, and, as
// root, another user's folder). Loose files named like temporary files are
// left alone: anyone may have made them.
TEST(SharedOutputDirectoryTest, ARunRemovesOnlyItsUsersEndedRunFolders) {
  TempDir in, out, elsewhere;
  WriteFile(in / "R1.pid", "x=1");
  const auto folder = [&](const std::string& name, mode_t mode, uid_t owner) {
    EXPECT_EQ(::mkdir((out / name).c_str(), 0700), 0) << name;
    WriteFile(out / name + "/.korvane-abcdef.tmp", "half an output");
    EXPECT_EQ(::chmod((out / name).c_str(), mode), 0) << name;
    EXPECT_EQ(::chown((out / name).c_str(), owner, owner), 0) << name;
  };
  folder(".korvane-ended1.run", 0700, ::geteuid());
  folder(".korvane-alive1.run", 0700, ::geteuid());
  folder(".korvane-open01.run", 0755, ::geteuid());
  if (::geteuid() == 0) folder(".korvane-others.run", 0700, 4242);
  WriteFile(out / ".korvane-abcdef.tmp", "someone's file");
  WriteFile(out / ".korvane-file01.run", "a file so named");
  ASSERT_EQ(::mkdir((elsewhere / "folder").c_str(), 0700), 0);
  WriteFile(elsewhere / "folder/inside", "kept");
  ASSERT_EQ(::symlink((elsewhere / "folder").c_str(), (out / ".korvane-link01.run").c_str()), 0);

  // A live run holds its folder's lock.
  const int alive = ::open((out / ".korvane-alive1.run").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(alive, 0);
  ASSERT_EQ(::flock(alive, LOCK_EX), 0);
  const RunResult result = RunKorvane({in.path() + "|" + out.path() + "|4721"});
  ::close(alive);
  EXPECT_EQ(result.errorText, "");
  EXPECT_EQ(ReadFile(out / "R1.pid"), ExpectedOutputOfPlainText("R1", "x=1"));
  std::vector<std::string> kept = {".korvane-abcdef.tmp", ".korvane-alive1.run", ".korvane-file01.run",
                                   ".korvane-link01.run", ".korvane-open01.run", "R1.pid"};
  if (::geteuid() == 0) kept.push_back(".korvane-others.run");
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(ListDirectory(out.path()), kept);
  EXPECT_EQ(ReadFile(out / ".korvane-alive1.run/.korvane-abcdef.tmp"), "half an output");
  EXPECT_EQ(ReadFile(elsewhere / "folder/inside"), "kept");
}

}  // namespace
