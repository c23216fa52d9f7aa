// On a file system where a sync of the whole file system does not reach the
// disk (FUSE here, as exFAT sticks and many network mounts are), every
// output is synced on its own before it is put in place. The logging file
// system of the tests (tests/LoggingFs.cpp) records the requests in order.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "ExpectedOutput.h"
#include "FuseMount.h"
#include "TestSupport.h"

namespace {

struct Request {
  std::string name;  // "FSYNC", "RENAME", ...
  std::string path;
  std::string to;  // The second path of a rename or a link.
};

std::vector<Request> ReadLog(const std::string& path) {
  std::vector<Request> requests;
  std::istringstream lines(ReadFile(path));
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    Request request;
    words >> request.name >> request.path >> request.to;
    requests.push_back(request);
  }
  return requests;
}

// What is wrong in `log` for the output at `path` (a path in the mounted
// file system): "" when the file renamed or linked to `path` last got an
// FSYNC after its last WRITE and before that rename or link.
std::string SyncFault(const std::vector<Request>& log, const std::string& path) {
  size_t placed = log.size();
  for (size_t i = 0; i < log.size(); ++i) {
    if ((log[i].name == "RENAME" || log[i].name == "LINK") && log[i].to == path) placed = i;
  }
  if (placed == log.size()) return path + " was never renamed or linked into place";
  const std::string& from = log[placed].path;
  size_t written = placed;
  for (size_t i = 0; i < placed; ++i) {
    if (log[i].name == "WRITE" && log[i].path == from) written = i;
  }
  if (written == placed) return path + ": no WRITE of " + from + " before it was put in place";
  for (size_t i = written + 1; i < placed; ++i) {
    if (log[i].name == "FSYNC" && log[i].path == from) return "";
  }
  return path + ": no FSYNC of " + from + " between its last WRITE and its " + log[placed].name;
}

// In place on the mount, and from a local directory into a fresh directory
// on it: every output's file gets its FSYNC before it takes its path.
TEST(FuseSyncTest, EveryOutputIsSyncedBeforeItIsPutInPlace) {
  if (std::string(KORVANE_LOGGING_FS).empty()) {
    GTEST_SKIP() << "korvane_logging_fs was not built: libfuse3 for this build was not found (Debian: "
                 << KORVANE_FUSE_PACKAGE << ")";
  }
  constexpr int kFiles = 12;
  for (const bool inPlace : {true, false}) {
    SCOPED_TRACE(inPlace ? "in place" : "into a fresh directory");
    TempDir backing, mountPoint, local, logs;
    const std::string inputs = inPlace ? backing.path() : local.path();
    ASSERT_EQ(::mkdir((backing / "out").c_str(), 0755), 0);
    for (int i = 0; i < kFiles; ++i) WriteFile(inputs + "/R" + std::to_string(i) + ".pid", "x=" + std::to_string(i));
    const std::string log = logs / "requests";
    FuseMount mount({KORVANE_LOGGING_FS, backing.path(), mountPoint.path(), log}, mountPoint.path());
    if (!mount.mounted()) GTEST_SKIP() << "cannot mount a FUSE file system here (needs root and /dev/fuse)";

    // A file put in place soundly, as the test itself does it: the log
    // shows its FSYNC, so the check below can pass.
    const std::string probe = mountPoint / "probe.tmp";
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "probe", 5), 5);
    ASSERT_EQ(::fsync(fd), 0);
    ASSERT_EQ(::close(fd), 0);
    ASSERT_EQ(::rename(probe.c_str(), (mountPoint / "probe.txt").c_str()), 0);

    const std::string in = inPlace ? mountPoint.path() : local.path();
    const std::string out = inPlace ? mountPoint.path() : mountPoint / "out";
    const RunResult result = RunKorvane({in + "|" + out + "|4721"});
    EXPECT_EQ(result.errorText, "");
    for (int i = 0; i < kFiles; ++i) {
      const std::string key = "R" + std::to_string(i);
      EXPECT_EQ(ReadFile(out + "/" + key + ".pid"), ExpectedOutputOfPlainText(key, "x=" + std::to_string(i)));
    }
    mount.Unmount();

    const std::vector<Request> requests = ReadLog(log);
    EXPECT_EQ(SyncFault(requests, "/probe.txt"), "");
    std::vector<std::string> faults;
    for (int i = 0; i < kFiles; ++i) {
      const std::string fault = SyncFault(requests, (inPlace ? "/R" : "/out/R") + std::to_string(i) + ".pid");
      if (!fault.empty()) faults.push_back(fault);
    }
    EXPECT_EQ(faults, std::vector<std::string>{}) << "the requests:\n" << ReadFile(log);
  }
}

// On a file system that refuses to exchange names (as sshfs does, each
// refusal a round trip to the server), an in-place run of 200 files asks
// for an exchange about once, not once for each file, and converts them all.
TEST(FuseSyncTest, ARefusedExchangeIsAskedOncePerFileSystem) {
  if (std::string(KORVANE_LOGGING_FS).empty()) {
    GTEST_SKIP() << "korvane_logging_fs was not built: libfuse3 for this build was not found (Debian: "
                 << KORVANE_FUSE_PACKAGE << ")";
  }
  constexpr int kFiles = 200;
  TempDir backing, mountPoint, logs;
  for (int i = 0; i < kFiles; ++i) WriteFile(backing / ("R" + std::to_string(i) + ".pid"), "x=" + std::to_string(i));
  const std::string log = logs / "requests";
  FuseMount mount({KORVANE_LOGGING_FS, backing.path(), mountPoint.path(), log, "NO-EXCHANGE"}, mountPoint.path());
  if (!mount.mounted()) GTEST_SKIP() << "cannot mount a FUSE file system here (needs root and /dev/fuse)";
  const RunResult result = RunKorvane({mountPoint.path() + "|" + mountPoint.path() + "|4721"});
  EXPECT_EQ(result.errorText, "");
  for (int i = 0; i < kFiles; ++i) {
    const std::string key = "R" + std::to_string(i);
    EXPECT_EQ(ReadFile(mountPoint / (key + ".pid")), ExpectedOutputOfPlainText(key, "x=" + std::to_string(i)));
  }
  mount.Unmount();
  size_t refused = 0;
  for (const Request& request : ReadLog(log)) refused += request.name == "RENAME-REFUSED";
  // Threads that put outputs in place at the same moment may each meet the
  // refusal before the first is learned.
  EXPECT_GE(refused, 1u);
  EXPECT_LE(refused, 16u);
}

}  // namespace
