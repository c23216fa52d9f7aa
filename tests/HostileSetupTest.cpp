// Root converts a directory that another user prepared: no output gains an
// owner, a mode or a reader it should not have. Links at an output's path are
// replaced, never followed, and lend nothing; a link as input lends its
// target's bytes but never makes them more readable.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <vector>

#include "ExpectedOutput.h"
#include "StandInFileSystem.h"
#include "TestSupport.h"

namespace {

// Another user; no account of that number is needed.
constexpr uid_t kOtherUser = 4242;
constexpr uid_t kThirdUser = 4243;

struct stat LinkStat(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info;
}

void Give(const std::string& path, uid_t owner, mode_t mode) {
  ASSERT_EQ(::lchown(path.c_str(), owner, owner), 0) << path;
  if (mode != 0) {
    ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
  }
}

// A file that must come out of a run as it went in: bytes, owner and mode.
struct Untouched {
  std::string path;
  std::string bytes;
  uid_t owner;
  mode_t mode;
};

Untouched MakeFile(const std::string& path, const std::string& bytes, uid_t owner, mode_t mode) {
  WriteFile(path, bytes);
  Give(path, owner, mode);
  return {path, bytes, owner, mode};
}

void ExpectUntouched(const Untouched& file) {
  const struct stat info = LinkStat(file.path);
  EXPECT_TRUE(S_ISREG(info.st_mode)) << file.path;
  EXPECT_EQ(info.st_uid, file.owner) << file.path;
  EXPECT_EQ(info.st_mode & 07777, file.mode) << file.path;
  EXPECT_EQ(ReadFile(file.path), file.bytes) << file.path;
}

// An output that is a new file of the run (owned by root), with `mode`,
// neither set-user-ID nor set-group-ID nor more readable than `inputMode`.
void ExpectNewOutput(const std::string& path, mode_t mode, mode_t inputMode) {
  const struct stat info = LinkStat(path);
  EXPECT_TRUE(S_ISREG(info.st_mode)) << path << " is not a regular file";
  EXPECT_EQ(info.st_uid, 0u) << path;
  EXPECT_EQ(info.st_gid, 0u) << path;
  EXPECT_EQ(info.st_mode & 07777, mode) << path << ": " << std::oct << (info.st_mode & 07777);
  EXPECT_EQ(info.st_mode & (S_ISUID | S_ISGID), 0u) << path << " is set-user-ID or set-group-ID";
  EXPECT_EQ(info.st_mode & 0777 & ~inputMode, 0u) << path << " is more readable than its input";
}

// Each row a trap another user set for one output of a run by root into a
// directory of that user's.
TEST(HostileSetupTest, NoOutputGainsAnOwnerModeOrReaderFromALink) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to own a set-user-ID file and give files to another user";
  TempDir rootOnly, in, out;
  ASSERT_EQ(::chmod(rootOnly.path().c_str(), 0755), 0);
  for (const TempDir* dir : {&in, &out}) Give(dir->path(), kOtherUser, 0777);

  const Untouched program = MakeFile(rootOnly / "program", "#!/bin/sh\necho root\n", 0, 04755);
  const Untouched othersFile = MakeFile(rootOnly / "others", "a third user's file", kThirdUser, 0664);
  const Untouched secret = MakeFile(rootOnly / "secret", "password=root", 0, 0600);
  ASSERT_EQ(::mkdir((rootOnly / "directory").c_str(), 0755), 0);

  // The user's own inputs, each converted as a version "1.0" text.
  const auto input = [&](const std::string& key, mode_t mode) {
    MakeFile(in / (key + ".pid"), "x=" + key, kOtherUser, mode);
  };
  const auto link = [&](const std::string& target, const std::string& at) {
    ASSERT_EQ(::symlink(target.c_str(), at.c_str()), 0) << at;
    Give(at, kOtherUser, 0);
  };
  input("R1", 0644);
  link(program.path, out / "R1.pid");  // An output path leading to a set-user-ID root program.
  input("R2", 0640);
  link(othersFile.path, out / "R2.pid");  // One leading to another user's file.
  input("R3", 0644);
  link(rootOnly / "directory", out / "R3.pid");  // One leading to a directory.
  link(secret.path, in / "R4.pid");              // An input leading to a file only root may read.
  input("R5", 06755);                            // An input with the set-ID bits.

  const RunResult result = RunShell("umask 022; exec \"$KORVANE\" '" + in.path() + "|" + out.path() + "|4721'");
  EXPECT_EQ(result.errorText, "Korvanex: error while opening output-file: " + (out / "R3.pid") + "\n");

  ExpectNewOutput(out / "R1.pid", 0644, 0644);
  EXPECT_EQ(ReadFile(out / "R1.pid"), ExpectedOutputOfPlainText("R1", "x=R1"));
  ExpectNewOutput(out / "R2.pid", 0640, 0640);
  EXPECT_EQ(ReadFile(out / "R2.pid"), ExpectedOutputOfPlainText("R2", "x=R2"));
  EXPECT_TRUE(S_ISLNK(LinkStat(out / "R3.pid").st_mode)) << "the link to a directory stays";
  ExpectNewOutput(out / "R4.pid", 0600, 0600);
  EXPECT_EQ(ReadFile(out / "R4.pid"), ExpectedOutputOfPlainText("R4", "password=root"));
  ExpectNewOutput(out / "R5.pid", 0755, 0755);
  for (const Untouched& file : {program, othersFile, secret}) ExpectUntouched(file);
}

// Swaps the path of the run's one output for a symbolic link to `linkTarget`
// at the first write of an output, as another user racing the run would.
class SwappingFileSystem : public ForwardingFileSystem {
 public:
  SwappingFileSystem(const std::string& path, const std::string& linkTarget)
      : ForwardingFileSystem(SystemFileSystem()), path_(path), linkTarget_(linkTarget) {}

  bool Write(Handle file, std::string_view bytes) override {
    if (!swapped_.exchange(true)) {
      EXPECT_EQ(::unlink(path_.c_str()), 0);
      EXPECT_EQ(::symlink(linkTarget_.c_str(), path_.c_str()), 0);
    }
    return ForwardingFileSystem::Write(file, bytes);
  }

 private:
  std::string path_;
  std::string linkTarget_;
  std::atomic<bool> swapped_{false};
};

// In place, the file another user owns is swapped for a link to a
// set-user-ID root program while its output is written. The output replaces
// the link and takes nothing from the program: either the owner and mode of
// the file that stood there, or those of a new file of the run.
TEST(HostileSetupTest, APathSwappedForALinkWhileItsOutputIsWrittenLendsNothing) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to own a set-user-ID file and give files to another user";
  TempDir rootOnly, dir;
  const Untouched program = MakeFile(rootOnly / "program", "#!/bin/sh\necho root\n", 0, 04755);
  Give(dir.path(), kOtherUser, 0777);
  MakeFile(dir / "R1.pid", "x=1", kOtherUser, 0640);

  SwappingFileSystem swapping(dir / "R1.pid", program.path);
  const std::vector<std::string> messages = ConvertInProcess(dir.path(), dir.path(), swapping, BatchLimits{});
  EXPECT_EQ(messages, std::vector<std::string>{});

  const struct stat info = LinkStat(dir / "R1.pid");
  ASSERT_TRUE(S_ISREG(info.st_mode)) << "the link was not replaced";
  EXPECT_EQ(ReadFile(dir / "R1.pid"), ExpectedOutputOfPlainText("R1", "x=1"));
  EXPECT_TRUE(info.st_uid == kOtherUser || info.st_uid == 0) << "owner " << info.st_uid;
  EXPECT_EQ(info.st_mode & (S_ISUID | S_ISGID), 0u) << std::oct << (info.st_mode & 07777);
  EXPECT_EQ(info.st_mode & 0777 & ~mode_t{0640}, 0u) << std::oct << (info.st_mode & 07777);
  ExpectUntouched(program);
}

}  // namespace
