// Temporary files are private from their creation until their bytes are
// complete: mode 0600, whatever the file they replace allows, so that no
// other user reads a private file's text while it is converted or after a
// kill; and the next run removes what a killed run left.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ExpectedOutput.h"
#include "StandInFileSystem.h"
#include "TestSupport.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string AxisLines(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += "axis.p" + std::to_string(i) + "=" + std::to_string(i * 37 % 1000) + "\n";
  return text;
}

// Looks at every file an output is written to, at each write: its
// permission bits then, and how many writes were seen.
class ModeWatchingFileSystem : public ForwardingFileSystem {
 public:
  ModeWatchingFileSystem() : ForwardingFileSystem(SystemFileSystem()) {}

  Result WriteTo(OutputFile& file, std::string_view bytes) override {
    Entry info;
    const bool looked = file.LookAt(info);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++writes_;
      if (!looked) {
        faults_.push_back("cannot look at an output's file");
      } else if (info.mode != 0600) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.mode));
        faults_.push_back(std::string("written with mode ") + mode);
      }
    }
    return ForwardingFileSystem::WriteTo(file, bytes);
  }

  size_t writes() const { return writes_; }
  const std::vector<std::string>& faults() const { return faults_; }

 private:
  std::mutex mutex_;
  size_t writes_ = 0;
  std::vector<std::string> faults_;
};

// Files of every mode, in place (named temporary files, and later batches
// where replaced files were written over), into a fresh directory (files
// without a name) and over earlier outputs: every write goes to a file of
// mode 0600.
TEST(PrivateTemporaryTest, EveryOutputIsWrittenWithMode0600) {
  const mode_t modes[] = {0600, 0644, 0640, 0666, 0400, 0755};
  constexpr int kFiles = 24;
  enum class Target { kInPlace, kFreshDirectory, kOverEarlierOutputs };
  for (const Target target : {Target::kInPlace, Target::kFreshDirectory, Target::kOverEarlierOutputs}) {
    SCOPED_TRACE(static_cast<int>(target));
    TempDir in, other;
    const std::string out = target == Target::kInPlace ? in.path() : other.path();
    for (int i = 0; i < kFiles; ++i) {
      const std::string name = "R" + std::to_string(100 + i) + ".pid";
      WriteFile(in / name, AxisLines(1 + i));
      ASSERT_EQ(::chmod((in / name).c_str(), modes[i % std::size(modes)]), 0);
      if (target == Target::kOverEarlierOutputs) {
        WriteFile(other / name, "an earlier output");
        ASSERT_EQ(::chmod((other / name).c_str(), 0644), 0);
      }
    }
    ModeWatchingFileSystem watching;
    const std::vector<std::string> messages = ConvertInProcess(in.path(), out, watching, BatchLimits{4, 1 << 20});
    EXPECT_EQ(messages, std::vector<std::string>{});
    EXPECT_GE(watching.writes(), static_cast<size_t>(kFiles));
    EXPECT_EQ(watching.faults(), std::vector<std::string>{});
    EXPECT_EQ(ReadFile(out + "/R123.pid"), ExpectedOutputOfPlainText("R123", AxisLines(24)));
  }
}

// Waits until a temporary file shows in a run folder of `directory` that
// holds some bytes but not yet half of `size`: one still being written; its
// path, or "" after a minute.
std::string AwaitTemporaryFile(const std::string& directory, size_t size) {
  for (const auto until = Clock::now() + std::chrono::seconds(60); Clock::now() < until;) {
    for (const std::string& path : TemporaryFiles(directory)) {
      struct stat info {};
      if (::lstat(path.c_str(), &info) == 0 && info.st_size > 0 && static_cast<size_t>(info.st_size) < size / 2) {
        return path;
      }
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return "";
}

// The program stopped in the middle of writing a large file in place: the
// temporary file is 0600 in a run folder of 0700 then and after a kill, and
// the next run removes the folder with it.
TEST(PrivateTemporaryTest, AStoppedOrKilledRunLeavesOnlyAPrivateFileThatTheNextRunRemoves) {
  TempDir dir;
  const std::string big = AxisLines(3000000);  // About 50 MB, converted as version "1.0".
  const std::string converted = ExpectedOutputOfPlainText("big", big);
  WriteFile(dir / "big.pid", big);
  ASSERT_EQ(::chmod((dir / "big.pid").c_str(), 0644), 0);
  const int pid = SpawnKorvane({dir.path() + "|" + dir.path() + "|4721"});
  const std::string temporary = AwaitTemporaryFile(dir.path(), converted.size());
  ::kill(pid, SIGSTOP);
  struct stat whileStopped {};
  const bool seen = !temporary.empty() && ::lstat(temporary.c_str(), &whileStopped) == 0;
  ::kill(pid, SIGKILL);
  WaitForExit(pid);
  ASSERT_TRUE(seen) << "no temporary file seen";
  // Once complete, a file takes its final mode before it is put in place.
  ASSERT_LT(static_cast<size_t>(whileStopped.st_size), converted.size()) << "stopped only once the file was complete";
  EXPECT_EQ(whileStopped.st_mode & 07777, 0600u) << "while the run was stopped, at " << whileStopped.st_size
                                                 << " bytes";
  struct stat afterKill {};
  ASSERT_EQ(::lstat(temporary.c_str(), &afterKill), 0) << "the kill left no temporary file";
  EXPECT_EQ(afterKill.st_mode & 07777, 0600u) << "after the kill";
  struct stat folder {};
  ASSERT_EQ(::lstat(temporary.substr(0, temporary.rfind('/')).c_str(), &folder), 0);
  EXPECT_EQ(folder.st_mode & 07777, 0700u) << "the run folder";
  EXPECT_EQ(folder.st_uid, ::geteuid());
  EXPECT_TRUE(SameBytes(ReadFile(dir / "big.pid"), big));

  const RunResult rerun = RunKorvane({dir.path() + "|" + dir.path() + "|4721"});
  EXPECT_EQ(rerun.errorText, "");
  EXPECT_EQ(ListDirectory(dir.path()), std::vector<std::string>{"big.pid"}) << "the killed run's folder stays";
  EXPECT_TRUE(SameBytes(ReadFile(dir / "big.pid"), converted));
}

}  // namespace
