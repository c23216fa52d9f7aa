// The owner, group and permission bits of a replaced file: kept where the
// process may set them, and no obstacle where the file system keeps none.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "FuseMount.h"
#include "TestSupport.h"

namespace {

const std::string kVersion10 = "x=1";
const std::string kConverted10 = "Robot-Key: abc\r\nPid-Version: 1.1\r\nx=1\r\n\r\nChecksum: 465108";
const std::string kVersion11 = "Pid-Version: 1.1\r\nRobot-Key: R2\r\nx=1\r\nChecksum: 17\r\n";
const std::string kConverted11 = "Robot-Key: R2\r\nPid-Version: 1.1\r\nx=1\r\nChecksum: 205788\r\n";

constexpr uid_t kNobody = 65534;
constexpr gid_t kNoGroup = 65534;

struct stat StatOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info;
}

std::string InPlace(const std::string& directory) { return directory + "|" + directory + "|4721"; }

// A file given to a service user comes back to it, with its permission bits;
// a parameter file is never a program, so set-user-ID, set-group-ID and
// sticky bits are dropped.
TEST(OwnershipTest, AnInPlaceRunKeepsOwnerGroupAndPermissionBits) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give files to another user";
  const struct {
    const char* name;
    uid_t owner;
    gid_t group;
    mode_t mode;
    mode_t kept;
  } cases[] = {
      {"service.pid", kNobody, kNoGroup, 0640, 0640},
      {"setid.pid", kNobody, kNoGroup, 06750, 0750},
      {"grouponly.pid", 0, kNoGroup, 02460, 0460},
      {"sticky.pid", 0, 0, 01644, 0644},
      {"root.pid", 0, 0, 0600, 0600},
  };
  TempDir dir;
  for (const auto& c : cases) {
    WriteFile(dir / c.name, kVersion10);
    ASSERT_EQ(::chown((dir / c.name).c_str(), c.owner, c.group), 0) << c.name;
    ASSERT_EQ(::chmod((dir / c.name).c_str(), c.mode), 0) << c.name;
  }
  const RunResult result = RunKorvane({InPlace(dir.path())});
  EXPECT_EQ(result.errorText, "");
  for (const auto& c : cases) {
    const struct stat info = StatOf(dir / c.name);
    EXPECT_EQ(info.st_uid, c.owner) << c.name;
    EXPECT_EQ(info.st_gid, c.group) << c.name;
    EXPECT_EQ(info.st_mode & 07777, c.kept) << c.name;
    EXPECT_NE(ReadFile(dir / c.name), kVersion10) << c.name << " was not replaced";
  }
}

// A user who may not give a file away keeps at least its group, when it is
// one of the user's own; the owner goes to the user, and nothing is reported.
TEST(OwnershipTest, AnUnprivilegedRunKeepsTheGroupWhereItMay) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to set up files of another user and run as nobody";
  std::string why;
  const std::string program = ProgramForNobody(why);
  if (program.empty()) GTEST_SKIP() << why;
  constexpr gid_t kOwnGroup = 4721;  // A supplementary group of the run below.
  TempDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
  WriteFile(dir / "abc.pid", kVersion10);
  ASSERT_EQ(::chown((dir / "abc.pid").c_str(), 0, kOwnGroup), 0);
  ASSERT_EQ(::chmod((dir / "abc.pid").c_str(), 0644), 0);
  const RunResult result = RunShell("exec setpriv --reuid=65534 --regid=65534 --groups=" + std::to_string(kOwnGroup) +
                                        " \"$KORVANE\" '" + InPlace(dir.path()) + "'",
                                    program);
  EXPECT_EQ(result.errorText, "");
  EXPECT_EQ(ReadFile(dir / "abc.pid"), kConverted10);
  const struct stat info = StatOf(dir / "abc.pid");
  EXPECT_EQ(info.st_uid, kNobody);
  EXPECT_EQ(info.st_gid, kOwnGroup);
  EXPECT_EQ(info.st_mode & 07777, 0644u);
}

// On a file system that keeps no owners or permission bits, every file of an
// in-place run is replaced all the same, byte for byte, whichever of the
// answers such file systems give it refuses with.
TEST(OwnershipTest, AnInPlaceRunConvertsWhereOwnersAndModesCannotBeSet) {
  if (std::string(KORVANE_LOGGING_FS).empty()) {
    GTEST_SKIP() << "korvane_logging_fs was not built: libfuse3 for this build was not found (Debian: "
                 << KORVANE_FUSE_PACKAGE << ")";
  }
  const struct {
    const char* name;
    int number;
  } refusals[] = {{"ENOSYS", ENOSYS}, {"EPERM", EPERM}, {"EOPNOTSUPP", EOPNOTSUPP}};
  for (const auto& refusal : refusals) {
    TempDir backing, mountPoint;
    WriteFile(backing / "abc.pid", kVersion10);
    WriteFile(backing / "R2.pid", kVersion11);
    const FuseMount mount({KORVANE_LOGGING_FS, backing.path(), mountPoint.path(), "/dev/null", refusal.name},
                          mountPoint.path());
    if (!mount.mounted()) GTEST_SKIP() << "cannot mount a FUSE file system here (needs root and /dev/fuse)";
    const std::string dir = mountPoint.path();
    // The file system does refuse, with the error number under test.
    errno = 0;
    EXPECT_NE(::chmod((mountPoint / "abc.pid").c_str(), 0600), 0);
    EXPECT_EQ(errno, refusal.number) << refusal.name;
    errno = 0;
    EXPECT_NE(::chown((mountPoint / "abc.pid").c_str(), kNobody, kNoGroup), 0);
    EXPECT_EQ(errno, refusal.number) << refusal.name;

    const RunResult result = RunKorvane({InPlace(dir)});
    EXPECT_EQ(result.errorText, "") << refusal.name;
    EXPECT_EQ(ListDirectory(dir), (std::vector<std::string>{"R2.pid", "abc.pid"})) << refusal.name;
    EXPECT_TRUE(SameBytes(ReadFile(mountPoint / "abc.pid"), kConverted10)) << refusal.name;
    EXPECT_TRUE(SameBytes(ReadFile(mountPoint / "R2.pid"), kConverted11)) << refusal.name;
  }
}

}  // namespace
