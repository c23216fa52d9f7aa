// Runs on real FAT and exFAT file systems, as robot files travel on sticks:
// an image made with mkfs.vfat or mkfs.exfat and mounted with fusefat or
// exfat-fuse. Such a file system keeps no owners or permission bits (every
// entry shows the mount's owner and one mode, folders have one link), and a
// run converts there all the same, in place and into a fresh folder, and
// leaves no folder of its own behind; the folders killed runs left there are
// cleaned up.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "ExpectedOutput.h"
#include "FuseMount.h"
#include "TestSupport.h"

namespace {

// Root's tools live in the sbin folders, which a CI shell may leave out.
const std::string kPath = "PATH=\"$PATH:/usr/sbin:/sbin\"; ";

// The tool `tool` as a path, or "" where it is missing.
std::string Tool(const std::string& tool) {
  const RunResult found = RunShell(kPath + "command -v " + tool);
  std::string path = found.outputText;
  while (!path.empty() && path.back() == '\n') path.pop_back();
  return found.exitStatus == 0 ? path : "";
}

struct Stick {
  const char* id;  // The test's name.
  const char* name;
  const char* format;  // The tool that makes the file system, and its Debian package.
  const char* formatPackage;
  const char* mounter;  // The FUSE program that mounts it, and its Debian package.
  const char* mounterPackage;
  const char* options;  // The mount options.
};

void PrintTo(const Stick& stick, std::ostream* out) { *out << stick.name; }

const Stick kSticks[] = {
    // As fusefat mounts by default: every entry shows 0700.
    {"Fat", "FAT", "mkfs.vfat", "dosfstools", "fusefat", "fusefat", "rw+"},
    // Opened to every user: every entry shows 0777.
    {"FatForEveryone", "FAT for everyone", "mkfs.vfat", "dosfstools", "fusefat", "fusefat", "rw+,umask=0,allow_other"},
    // As exfat-fuse mounts by default: every entry shows 0777.
    {"ExFat", "exFAT", "mkfs.exfat", "exfatprogs", "mount.exfat-fuse", "exfat-fuse", ""},
    // Mounted for another user, private to that user: every file shows
    // 0600 and that user's, every folder 0700. A file the run makes shows
    // the mode it was made with, but not its owner.
    {"ExFatForAnother", "exFAT mounted for another user", "mkfs.exfat", "exfatprogs", "mount.exfat-fuse",
     "exfat-fuse", "uid=4242,gid=4242,dmask=0077,fmask=0177"},
};

// A stick's image in `work`, formatted and mounted at `work/stick` for as
// long as the object lives. `why` tells what is missing where it could not
// be mounted.
class MountedStick {
 public:
  MountedStick(const Stick& stick, const TempDir& work, std::string& why) : path_(work / "stick") {
    const std::string format = Tool(stick.format);
    const std::string mounter = Tool(stick.mounter);
    if (format.empty()) {
      why = std::string(stick.format) + " is missing (Debian: " + stick.formatPackage + ")";
      return;
    }
    if (mounter.empty()) {
      why = std::string(stick.mounter) + " is missing (Debian: " + stick.mounterPackage + ")";
      return;
    }
    const std::string image = work / "stick.img";
    if (::mkdir(path_.c_str(), 0755) != 0 ||
        RunShell(kPath + "truncate -s 64M '" + image + "' && " + format + " '" + image + "' >/dev/null 2>&1")
                .exitStatus != 0) {
      why = std::string("cannot make the image with ") + stick.format;
      return;
    }
    std::string command = "exec '" + mounter + "' -f -o " + stick.options + " '" + image + "' '" + path_ + "'";
    if (std::string(stick.mounter) == "mount.exfat-fuse") {
      // exfat-fuse mounts a block device alone when root mounts it: the
      // image goes through a loop device, freed once the mount lets go of
      // it. Its -d keeps it in the foreground.
      const RunResult loop = RunShell(kPath + "losetup -f --show '" + image + "'");
      loop_ = loop.outputText.substr(0, loop.outputText.find('\n'));
      if (loop.exitStatus != 0 || loop_.empty()) {
        why = "cannot set up a loop device here (needs root; Debian: mount)";
        return;
      }
      command = "exec '" + mounter + "' -d " + (*stick.options != 0 ? std::string("-o ") + stick.options + " " : "") +
                "'" + loop_ + "' '" + path_ + "'";
    }
    mount_ = std::make_unique<FuseMount>(std::vector<std::string>{"/bin/sh", "-c", command + " >/dev/null 2>&1"},
                                         path_);
    if (!loop_.empty()) (void)RunShell(kPath + "losetup -d '" + loop_ + "'");
    if (!mount_->mounted()) {
      why = std::string("cannot mount with ") + stick.mounter + " here (needs root and /dev/fuse)";
    }
  }

  bool mounted() const { return mount_ && mount_->mounted(); }
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
  std::string loop_;
  std::unique_ptr<FuseMount> mount_;
};

const std::string kPlain = "x=1\ny=2";
const std::string kVersion11 = "Pid-Version: 1.1\r\nRobot-Key: R2\r\nx=1\r\nChecksum: 17\r\n";
const std::string kConverted11 = "Robot-Key: R2\r\nPid-Version: 1.1\r\nx=1\r\nChecksum: 205788\r\n";

// The lines of `text`, without their line ends.
std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t start = 0; start < text.size();) {
    const size_t end = std::min(text.find('\n', start), text.size());
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// Each test on a stick of its own, formatted and mounted in a folder of
// its own; skipped, with the reason, where that cannot be done here.
class FatStickTest : public testing::TestWithParam<Stick> {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to mount a FAT or exFAT image";
    std::string why;
    stick_ = std::make_unique<MountedStick>(GetParam(), work, why);
    if (!stick_->mounted()) GTEST_SKIP() << GetParam().name << ": " << why;
  }
  const MountedStick& Mounted() const { return *stick_; }

  TempDir work;

 private:
  std::unique_ptr<MountedStick> stick_;  // Unmounted before `work` goes.
};

TEST_P(FatStickTest, ConvertsInPlaceAndIntoAFreshFolderAndLeavesNoFolder) {
  const MountedStick& mounted = Mounted();

  // What killed runs left, as they leave it: a run folder with a temporary
  // file in it, and an empty one; a folder named like one that holds a
  // file of someone else's stays with that file.
  ASSERT_EQ(::mkdir((mounted / ".korvane-k1lled.run").c_str(), 0700), 0);
  WriteFile(mounted / ".korvane-k1lled.run/.korvane-ab12cd.tmp", "half an output");
  ASSERT_EQ(::mkdir((mounted / ".korvane-empty1.run").c_str(), 0700), 0);
  ASSERT_EQ(::mkdir((mounted / ".korvane-notes1.run").c_str(), 0700), 0);
  WriteFile(mounted / ".korvane-notes1.run/notes", "kept");

  // A run killed while it writes a large output in place leaves its
  // folder and the temporary file.
  std::string big;
  for (int i = 0; i < 400000; ++i) big += "p" + std::to_string(i) + "=1\n";
  WriteFile(mounted / "big.pid", big);
  const int killed = SpawnKorvane({mounted.path() + "|" + mounted.path() + "|4721"});
  bool writing = false;
  for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
       !writing && std::chrono::steady_clock::now() < until && ::waitpid(killed, nullptr, WNOHANG) == 0;) {
    // Its own run folder's, not the one planted above.
    for (const std::string& path : TemporaryFiles(mounted.path())) {
      if (path.find(".korvane-k1lled.run") == std::string::npos) writing = true;
    }
  }
  ::kill(killed, SIGKILL);
  WaitForExit(killed);
  ASSERT_TRUE(writing) << "the run ended before its temporary file was seen";
  EXPECT_EQ(ReadFile(mounted / "big.pid"), big);

  // In place, twice: the second run finds the first one's outputs.
  WriteFile(mounted / "R1.pid", kPlain);
  WriteFile(mounted / "R2.pid", kVersion11);
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE("in place, run " + std::to_string(round));
    const RunResult result = RunKorvane({mounted.path() + "|" + mounted.path() + "|4721"});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.errorText, "");
    EXPECT_TRUE(SameBytes(ReadFile(mounted / "R1.pid"), ExpectedOutputOfPlainText("R1", kPlain)));
    EXPECT_TRUE(SameBytes(ReadFile(mounted / "R2.pid"), kConverted11));
    EXPECT_TRUE(SameBytes(ReadFile(mounted / "big.pid"), ExpectedOutputOfPlainText("big", big)));
    // Nothing beside the outputs: no folder of a run, no file a run made
    // to learn what the file system keeps, nothing FUSE hid.
    EXPECT_EQ(ListDirectory(mounted.path()),
              (std::vector<std::string>{".korvane-notes1.run", "R1.pid", "R2.pid", "big.pid"}));
    EXPECT_EQ(ListDirectory(mounted / ".korvane-notes1.run"), std::vector<std::string>{"notes"});
  }

  // Into a fresh folder on the stick.
  ASSERT_EQ(::mkdir((mounted / "in").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir((mounted / "out").c_str(), 0755), 0);
  WriteFile(mounted / "in/R3.pid", kPlain);
  WriteFile(mounted / "in/R2.pid", kVersion11);
  const RunResult result = RunKorvane({mounted / "in" + "|" + mounted / "out" + "|4721"});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.errorText, "");
  EXPECT_EQ(ListDirectory(mounted / "out"), (std::vector<std::string>{"R2.pid", "R3.pid"}));
  EXPECT_TRUE(SameBytes(ReadFile(mounted / "out/R3.pid"), ExpectedOutputOfPlainText("R3", kPlain)));
  EXPECT_TRUE(SameBytes(ReadFile(mounted / "out/R2.pid"), kConverted11));
  EXPECT_EQ(ReadFile(mounted / "in/R3.pid"), kPlain);
  EXPECT_EQ(ListDirectory(mounted / "in"), (std::vector<std::string>{"R2.pid", "R3.pid"}));
}

// From a folder that keeps every name as it is (ext4) into a stick: names
// the stick takes for one, or cannot hold, each get the output-file message
// and leave no file; the first of two names that differ in case alone
// keeps its own output, and a stick's file another input's name reaches
// in another case stays as it was.
TEST_P(FatStickTest, NamesTheStickTakesForOneOrCannotHoldGetTheOutputFileMessage) {
  const Stick& stick = GetParam();
  const MountedStick& mounted = Mounted();
  const std::string in = work / "in";
  ASSERT_EQ(::mkdir(in.c_str(), 0755), 0);
  ASSERT_EQ(::mkdir((mounted / "out").c_str(), 0755), 0);
  WriteFile(in + "/R1.pid", "owner=R1");
  WriteFile(in + "/r1.pid", "owner=r1");
  WriteFile(in + "/Old.pid", "owner=Old");
  WriteFile(in + "/OLD.pid", "owner=OLD");
  WriteFile(mounted / "out/old.pid", "the stick's own");
  WriteFile(in + "/R2.pid", kPlain);
  // What FAT cannot hold in a name; exFAT holds the last one.
  const std::vector<std::string> unheld = {"a:b.pid", "q?.pid", "st*r.pid", "M\xc3\xbcller.pid"};
  for (const std::string& name : unheld) WriteFile(in + "/" + name, kPlain);

  const RunResult result = RunKorvane({in + "|" + mounted / "out" + "|4721"});
  EXPECT_EQ(result.exitStatus, 0);
  std::vector<std::string> expected = {"Korvanex: error while opening output-file: " + mounted / "out/OLD.pid",
                                       "Korvanex: error while opening output-file: " + mounted / "out/Old.pid",
                                       "Korvanex: error while opening output-file: " + mounted / "out/r1.pid"};
  std::vector<std::string> converted = {"R1.pid", "R2.pid", "old.pid"};
  for (const std::string& name : unheld) {
    const bool held = std::string(stick.format) == "mkfs.exfat" && name[0] == 'M';
    if (held) {
      converted.push_back(name);
    } else {
      expected.push_back("Korvanex: error while opening output-file: " + mounted / "out/" + name);
    }
  }
  std::sort(expected.begin(), expected.end());
  std::sort(converted.begin(), converted.end());
  std::vector<std::string> messages = LinesOf(result.errorText);
  std::sort(messages.begin(), messages.end());
  EXPECT_EQ(messages, expected);
  EXPECT_EQ(ListDirectory(mounted / "out"), converted);
  EXPECT_TRUE(SameBytes(ReadFile(mounted / "out/R1.pid"), ExpectedOutputOfPlainText("R1", "owner=R1")));
  EXPECT_EQ(ReadFile(mounted / "out/old.pid"), "the stick's own");
  EXPECT_TRUE(SameBytes(ReadFile(mounted / "out/R2.pid"), ExpectedOutputOfPlainText("R2", kPlain)));
}

std::string StickName(const testing::TestParamInfo<Stick>& info) { return info.param.id; }

INSTANTIATE_TEST_SUITE_P(Sticks, FatStickTest, testing::ValuesIn(kSticks), StickName);

// A stick that root mounted for every user shows every entry as root's,
// the folder another user's run makes too: that run converts there all the
// same, in place and into a fresh folder, leaves no folder, and cleans up
// a killed run's.
class OpenStickTest : public testing::TestWithParam<Stick> {};

TEST_P(OpenStickTest, AnotherUsersRunConvertsAndLeavesNoFolder) {
  const Stick& stick = GetParam();
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to mount a FAT or exFAT image and run as nobody";
  std::string why;
  const std::string program = ProgramForNobody(why);
  if (program.empty()) GTEST_SKIP() << why;
  TempDir work;
  ASSERT_EQ(::chmod(work.path().c_str(), 0755), 0);  // The mount point within reach of nobody.
  const MountedStick mounted(stick, work, why);
  if (!mounted.mounted()) GTEST_SKIP() << stick.name << ": " << why;
  ASSERT_EQ(::mkdir((mounted / "out").c_str(), 0755), 0);
  // A killed run's folder, which shows as root's like everything there.
  ASSERT_EQ(::mkdir((mounted / ".korvane-k1lled.run").c_str(), 0700), 0);
  WriteFile(mounted / ".korvane-k1lled.run/.korvane-ab12cd.tmp", "half an output");
  WriteFile(mounted / "R1.pid", kPlain);
  WriteFile(mounted / "R2.pid", kVersion11);
  const auto asNobody = [&](const std::string& from, const std::string& to) {
    return RunShell("exec setpriv --reuid=65534 --regid=65534 --clear-groups \"$KORVANE\" '" + from + "|" + to +
                        "|4721'",
                    program);
  };
  const RunResult fresh = asNobody(mounted.path(), mounted / "out");
  EXPECT_EQ(fresh.exitStatus, 0);
  EXPECT_EQ(fresh.errorText, "");
  EXPECT_EQ(ListDirectory(mounted / "out"), (std::vector<std::string>{"R1.pid", "R2.pid"}));
  EXPECT_TRUE(SameBytes(ReadFile(mounted / "out/R1.pid"), ExpectedOutputOfPlainText("R1", kPlain)));
  const RunResult inPlace = asNobody(mounted.path(), mounted.path());
  EXPECT_EQ(inPlace.exitStatus, 0);
  EXPECT_EQ(inPlace.errorText, "");
  EXPECT_EQ(ListDirectory(mounted.path()), (std::vector<std::string>{"R1.pid", "R2.pid", "out"}));
  EXPECT_TRUE(SameBytes(ReadFile(mounted / "R1.pid"), ExpectedOutputOfPlainText("R1", kPlain)));
  EXPECT_TRUE(SameBytes(ReadFile(mounted / "R2.pid"), kConverted11));
}

INSTANTIATE_TEST_SUITE_P(Sticks, OpenStickTest, testing::Values(kSticks[1], kSticks[2]), StickName);

}  // namespace
