// Faults during a run: a full disk, a kill at any moment, an interrupt.
// Whatever happens, every input stays whole and no output is half-written.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <sstream>
#include <thread>

#include "Opening.h"
#include "TestSupport.h"
#include "output/SignalCleanup.h"
#include "system/FileSystem.h"
#include "system/Folder.h"
#include "system/StopEvents.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string Lines(int count, const std::string& prefix) {
  std::string text;
  for (int i = 0; i < count; ++i) text += prefix + std::to_string(i) + "=" + std::to_string(i * 7 % 1000) + "\n";
  return text;
}

// A directory on a small tmpfs of its own, so that the disk can fill up.
class FullDiskTest : public testing::Test {
 protected:
  void SetUp() override {
    if (::mount("tmpfs", small_.path().c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=256k") != 0) {
      GTEST_SKIP() << "cannot mount a small tmpfs here (" << std::strerror(errno) << "); needs root";
    }
    mounted_ = true;
  }
  void TearDown() override {
    if (mounted_) ::umount2(small_.path().c_str(), MNT_DETACH);
  }

  TempDir in_;
  TempDir small_;
  bool mounted_ = false;
};

// The small files come first in name order, so that they are written before
// the large one fills the disk: a file written while it is full fails too.
TEST_F(FullDiskTest, ConvertsWhatFitsAndKeepsTheRest) {
  WriteFile(in_ / "a.pid", "x=1");
  WriteFile(in_ / "b.pid", "x=1");
  WriteFile(in_ / "big.pid", Lines(40000, "p"));  // About 500 KB: never fits.
  WriteFile(small_ / "big.pid", "earlier output");
  const RunResult result = RunKorvane({in_.path() + "|" + small_.path() + "|4721"});
  EXPECT_EQ(result.errorText, "Korvanex: error while writing output-file: " + (small_ / "big.pid") + "\n");
  EXPECT_EQ(ListDirectory(small_.path()), (std::vector<std::string>{"a.pid", "b.pid", "big.pid"}));
  EXPECT_EQ(ReadFile(small_ / "big.pid"), "earlier output");
  EXPECT_EQ(ReadFile(small_ / "a.pid"), "Robot-Key: a\r\nPid-Version: 1.1\r\nx=1\r\n\r\nChecksum: 153454");
}

TEST_F(FullDiskTest, KeepsEveryInputOfAnInPlaceRun) {
  const std::string grows = Lines(14000, "q");  // 150 KB: old and new do not fit together.
  WriteFile(small_ / "a.pid", "x=1");
  WriteFile(small_ / "grows.pid", grows);
  const RunResult result = RunKorvane({small_.path() + "|" + small_.path() + "|4721"});
  EXPECT_EQ(result.errorText, "Korvanex: error while writing output-file: " + (small_ / "grows.pid") + "\n");
  EXPECT_EQ(ListDirectory(small_.path()), (std::vector<std::string>{"a.pid", "grows.pid"}));
  EXPECT_TRUE(SameBytes(ReadFile(small_ / "grows.pid"), grows));
  EXPECT_EQ(ReadFile(small_ / "a.pid"), "Robot-Key: a\r\nPid-Version: 1.1\r\nx=1\r\n\r\nChecksum: 153454");
}

// Kills in-place runs at spread-out moments; after each kill every file must
// be either its original or its complete conversion.
TEST(CrashTest, AKilledRunLosesNothingAndARerunCompletes) {
  constexpr int kFiles = 200;
  constexpr int kKills = 20;
  TempDir dir, reference;
  std::map<std::string, std::string> original;
  for (int i = 0; i < kFiles; ++i) {
    const std::string name = "R" + std::to_string(1000 + i) + ".pid";
    original[name] = (i % 2 ? "Pid-Version: 1.1\r\n" : "") + Lines(100, "axis" + std::to_string(i % 7) + ".p");
    WriteFile(dir / name, original[name]);
    WriteFile(reference / name, original[name]);
  }
  const std::string code = "|4721";
  const auto start = Clock::now();
  ASSERT_EQ(RunKorvane({reference.path() + "|" + reference.path() + code}).errorText, "");
  const auto fullRun = Clock::now() - start;
  const std::map<std::string, std::string> converted = DirectoryContents(reference.path());

  std::mt19937 random(11);
  int survived = 0;
  for (int kill = 0; kill < kKills; ++kill) {
    const auto delay = fullRun * (kill + 1) / (kKills + 1) + std::chrono::microseconds(random() % 2000);
    const int pid = SpawnKorvane({dir.path() + "|" + dir.path() + code});
    std::this_thread::sleep_for(delay);
    ::kill(pid, SIGKILL);
    WaitForExit(pid);
    bool intact = true;
    for (const std::string& name : ListDirectory(dir.path())) {
      if (IsRunFolderName(name)) continue;  // Left by the kill; never matches "*.pid".
      const std::string bytes = ReadFile(dir / name);
      const bool whole = original.count(name) && (bytes == original[name] || bytes == converted.at(name));
      EXPECT_TRUE(whole) << name << " after kill " << kill;
      intact = intact && whole;
    }
    survived += intact;
  }
  std::cout << survived << " of " << kKills << " kills left every file whole" << std::endl;
  EXPECT_EQ(survived, kKills);

  EXPECT_EQ(RunKorvane({dir.path() + "|" + dir.path() + code}).errorText, "");
  EXPECT_TRUE(DirectoryContents(dir.path()) == converted) << "a killed run's folder or file stays";
}

// An interrupt while a large file is written in place removes its temporary
// file, then ends the process the way the signal does by default. (In place,
// as outputs that take an empty path have no name until they are in place.)
TEST(InterruptTest, RemovesTheTemporaryFileThenDies) {
  TempDir dir;
  const std::string big = Lines(3000000, "p");  // About 40 MB, converted as version "1.0".
  WriteFile(dir / "big.pid", big);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    const int pid = SpawnKorvane({dir.path() + "|" + dir.path() + "|4721"});
    bool seen = false;
    for (const auto until = Clock::now() + std::chrono::seconds(60); !seen && Clock::now() < until;) {
      seen = !TemporaryFiles(dir.path()).empty();
      if (!seen) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ::kill(pid, signal);
    const int status = WaitForExit(pid);
    ASSERT_TRUE(seen) << "no temporary file appeared";
    ASSERT_TRUE(WIFSIGNALED(status)) << "the run finished before signal " << signal << " came";
    EXPECT_EQ(WTERMSIG(status), signal);
    EXPECT_EQ(ListDirectory(dir.path()), std::vector<std::string>{"big.pid"}) << "signal " << signal;
    EXPECT_TRUE(SameBytes(ReadFile(dir / "big.pid"), big));
  }
}

// An interrupt while a batch of several files is written, some of them
// finished and waiting for the batch's sync and others still being written,
// removes every one of their temporary files. A run converts on at most four
// threads, so five temporary files at once hold at least one finished one.
TEST(InterruptTest, RemovesEveryTemporaryFileOfABatchThenDies) {
  TempDir dir;
  // Eight files of about 7 MB, converted as version "1.0": one batch (below
  // its byte limit), so nothing is put in place before all are written.
  const std::string text = Lines(600000, "p");
  for (int i = 0; i < 8; ++i) WriteFile(dir / ("big" + std::to_string(i) + ".pid"), text);
  const std::map<std::string, std::string> original = DirectoryContents(dir.path());
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    const int pid = SpawnKorvane({dir.path() + "|" + dir.path() + "|4721"});
    constexpr size_t kAwaited = 5;
    size_t mostSeen = 0;
    for (const auto until = Clock::now() + std::chrono::seconds(60); mostSeen < kAwaited && Clock::now() < until;) {
      mostSeen = std::max(mostSeen, TemporaryFiles(dir.path()).size());
      if (mostSeen < kAwaited) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ::kill(pid, signal);
    const int status = WaitForExit(pid);
    ASSERT_GE(mostSeen, kAwaited) << "never " << kAwaited << " temporary files at once";
    ASSERT_TRUE(WIFSIGNALED(status)) << "the run finished before signal " << signal << " came";
    EXPECT_EQ(WTERMSIG(status), signal);
    EXPECT_TRUE(DirectoryContents(dir.path()) == original) << "signal " << signal;
  }
}

// An interrupt once the first batch's outputs are being put in place, while
// the next batch is prepared: the message of every file refused before the
// last one converted (in name order) was written before the process ended,
// each once and in order. The messages of a batch are shown once it is
// committed, and so still wait then.
TEST(InterruptTest, KeepsTheMessagesOfTheFilesHandledBeforeIt) {
  constexpr int kFiles = 2500;  // Three batches.
  TempDir dir, capture;
  const auto name = [](int i) {
    char text[16];
    std::snprintf(text, sizeof text, "R%05d.pid", i);
    return std::string(text);
  };
  const auto refused = [](int i) { return i % 7 == 3; };
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE("signal " + std::to_string(signal));
    for (int i = 0; i < kFiles; ++i) WriteFile(dir / name(i), refused(i) ? "Pid-Version: 2.0\nx=1\n" : "x=1\n");
    const std::string errorPath = capture / "stderr";
    const int pid = SpawnKorvane({dir.path() + "|" + dir.path() + "|4721"}, errorPath);
    const auto converted = [&](int i) { return ReadFile(dir / name(i)).rfind("Robot-Key", 0) == 0; };
    bool seen = false;
    for (const auto until = Clock::now() + std::chrono::seconds(60); !seen && Clock::now() < until;) {
      seen = converted(0);
      if (!seen) std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    ::kill(pid, signal);
    const int status = WaitForExit(pid);
    ASSERT_TRUE(seen) << "no file was converted";
    ASSERT_TRUE(WIFSIGNALED(status)) << "the run finished before the signal came";
    int lastConverted = -1;
    for (int i = 0; i < kFiles; ++i) {
      if (converted(i)) lastConverted = i;
    }
    // Refusals alone, each once and in name order, every one before the
    // last converted file among them. A file still being read when the
    // signal came has none yet, while files after it, read on other
    // threads, may: those may follow a gap.
    const std::string shown = ReadFile(errorPath);
    EXPECT_TRUE(shown.empty() || shown.back() == '\n') << "a line was cut";
    std::istringstream lines(shown);
    int next = 0;
    for (std::string line; std::getline(lines, line);) {
      while (next < kFiles && !(refused(next) && line == "Korvane: don't know how to convert " + (dir / name(next)))) {
        EXPECT_FALSE(refused(next) && next < lastConverted)
            << name(next) << " was handled before " << name(lastConverted) << " and its message is missing";
        ++next;
      }
      ASSERT_LT(next, kFiles) << "not a refusal due, or out of order: " << line;
      ++next;
    }
    for (; next < lastConverted; ++next) {
      EXPECT_FALSE(refused(next)) << name(next) << " was handled before " << name(lastConverted)
                                  << " and its message is missing";
    }
  }
}

// A stop that comes while a registered file is being moved lets the move
// finish before anything is removed: the file is whole at its new name.
// (Cut off by the process's end, a move on Windows leaves the file at its
// old name, where the removal had found it busy and could not delete it.)
TEST(InterruptTest, AMoveUnderWayEndsBeforeTheRemoval) {
  TempDir dir;
  WriteFile(dir / "R1.pid", "old");
  int moving[2];
  ASSERT_EQ(::pipe(moving), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    WatchStopEvents("");
    OnStopEvent(RemoveRegisteredOnStop);
    const Folder folder = FolderAt(dir.path());
    const std::string temporary = ".korvane-moving.tmp";
    CreateRemovedOnSignal(SystemFileSystem(), folder, temporary, [&] {
      const int file = ::openat(folder.handle(), temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      const bool written = file >= 0 && ::write(file, "new", 3) == 3;
      return ::close(file) == 0 && written;
    });
    MoveRemovedOnSignal(folder, temporary, [&] {
      const bool told = ::write(moving[1], "m", 1) == 1;
      // Long enough for the stop to come meanwhile; nothing waits for it.
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      return told && ::renameat(folder.handle(), temporary.c_str(), folder.handle(), "R1.pid") == 0;
    });
    // The stop ends the process once it has removed what is left.
    std::this_thread::sleep_for(std::chrono::seconds(30));
    ::_exit(3);
  }
  char told = 0;
  const bool moveStarted = ::read(moving[0], &told, 1) == 1;
  ::kill(child, SIGINT);
  const int status = WaitForExit(child);
  ::close(moving[0]);
  ::close(moving[1]);
  ASSERT_TRUE(moveStarted);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << "status " << status;
  EXPECT_EQ(ReadFile(dir / "R1.pid"), "new");
  EXPECT_EQ(ListDirectory(dir.path()), std::vector<std::string>{"R1.pid"});
}

}  // namespace
