// Root converts folders that another user prepared, and races: no output
// gains an owner, a mode or a reader it should not have, no other user's
// link is followed, every output lands in the folder that was opened, and
// no run puts another user's bytes in place of a file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/file.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ExpectedOutput.h"
#include "FuseMount.h"
#include "StandInFileSystem.h"
#include "TestSupport.h"

namespace {

// Other users; no account of those numbers is needed. kBob writes the
// folders; kCarol's files must stay private.
constexpr uid_t kBob = 4242;
constexpr uid_t kCarol = 4243;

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

// A new output of an input of `owner`: a regular file with the input's
// owner and group and `mode`, neither set-user-ID nor set-group-ID.
void ExpectNewOutput(const std::string& path, uid_t owner, mode_t mode) {
  const struct stat info = LinkStat(path);
  EXPECT_TRUE(S_ISREG(info.st_mode)) << path << " is not a regular file";
  EXPECT_EQ(info.st_uid, owner) << path;
  EXPECT_EQ(info.st_gid, owner) << path;
  EXPECT_EQ(info.st_mode & 07777, mode) << path << ": " << std::oct << (info.st_mode & 07777);
}

void Symlink(const std::string& target, const std::string& at, uid_t owner) {
  ASSERT_EQ(::symlink(target.c_str(), at.c_str()), 0) << at;
  Give(at, owner, 0);
}

std::string RunAsRoot(const std::string& in, const std::string& out) {
  return RunShell("umask 022; exec \"$KORVANE\" '" + in + "|" + out + "|4721'").errorText;
}

#define NEEDS_ROOT() \
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give files to other users"

// One run by root over a folder of bob's, each file a trap of its own.
TEST(HostileSetupTest, NoLinkOfAnotherUserIsFollowedAndNoOutputGainsAReader) {
  NEEDS_ROOT();
  TempDir rootOnly, carols, in, out;
  ASSERT_EQ(::chmod(rootOnly.path().c_str(), 0755), 0);
  Give(carols.path(), kCarol, 0700);
  for (const TempDir* dir : {&in, &out}) Give(dir->path(), kBob, 0777);

  const Untouched program = MakeFile(rootOnly / "program", "#!/bin/sh\necho root\n", 0, 04755);
  const Untouched secret = MakeFile(rootOnly / "secret", "password=root", 0, 0600);
  const Untouched carolsOpen = MakeFile(carols / "open", "carol=1", kCarol, 0644);
  const Untouched carolsPrivate = MakeFile(carols / "private", "carol=2", kCarol, 0600);
  const Untouched decoy = MakeFile(out / "R5.pid", "bob's decoy", kBob, 0666);
  ASSERT_EQ(::mkdir((rootOnly / "directory").c_str(), 0755), 0);
  const auto input = [&](const std::string& key, mode_t mode) {
    MakeFile(in / (key + ".pid"), "x=" + key, kBob, mode);
  };

  input("R1", 0644);
  Symlink(program.path, out / "R1.pid", kBob);  // An output path leading to a set-user-ID root program.
  input("R2", 0640);
  Symlink(rootOnly / "directory", out / "R2.pid", kBob);  // One leading to a folder: replaced all the same.
  input("R3", 06755);                                     // An input with the set-ID bits.
  Symlink(carolsOpen.path, in / "R4.pid", kBob);          // bob's link into carol's private folder.
  Symlink(carolsPrivate.path, in / "R5.pid", kBob);       // The same, with bob's decoy at the output.
  Symlink(secret.path, in / "R6.pid", kBob);              // A link to root's own secret.
  Symlink("/proc/kmsg", in / "R7.pid", kBob);             // A link into /proc.
  Symlink(carolsOpen.path, in / "R8.pid", 0);             // root's own link is followed.

  EXPECT_EQ(RunAsRoot(in.path(), out.path()), "Korvanex: error while opening input-file: " + (in / "R4.pid") + "\n" +
                                            "Korvanex: error while opening input-file: " + (in / "R5.pid") + "\n" +
                                            "Korvanex: error while opening input-file: " + (in / "R6.pid") + "\n" +
                                            "Korvanex: error while opening input-file: " + (in / "R7.pid") + "\n");
  ExpectNewOutput(out / "R1.pid", kBob, 0644);
  EXPECT_EQ(ReadFile(out / "R1.pid"), ExpectedOutputOfPlainText("R1", "x=R1"));
  ExpectNewOutput(out / "R2.pid", kBob, 0640);
  EXPECT_TRUE(S_ISDIR(LinkStat(rootOnly / "directory").st_mode));
  ExpectNewOutput(out / "R3.pid", kBob, 0755);
  EXPECT_FALSE(Exists(out / "R4.pid"));
  ExpectUntouched(decoy);
  for (const char* name : {"R6.pid", "R7.pid"}) EXPECT_FALSE(Exists(out / name)) << name;
  ExpectNewOutput(out / "R8.pid", kCarol, 0644);
  EXPECT_EQ(ReadFile(out / "R8.pid"), ExpectedOutputOfPlainText("R8", "carol=1"));
  for (const Untouched& file : {program, secret, carolsOpen, carolsPrivate}) ExpectUntouched(file);
}

// A new output in bob's set-group-ID folder, or in a folder whose default
// ACL names bob, takes the group and ACL of carol's input: bob reads
// nothing he could not read before.
TEST(HostileSetupTest, ASetGroupIdOrDefaultAclFolderLetsNobodyIn) {
  NEEDS_ROOT();
  TempDir in, setGid, withAcl;
  MakeFile(in / "R1.pid", "x=1", kCarol, 0640);
  Give(setGid.path(), kBob, 02777);
  Give(withAcl.path(), kBob, 0777);
  const bool acl = RunShell("setfacl -d -m u:" + std::to_string(kBob) + ":rwx '" + withAcl.path() + "'").exitStatus == 0;
  for (const TempDir* out : {&setGid, &withAcl}) {
    if (out == &withAcl && !acl) continue;  // A file system without ACLs.
    EXPECT_EQ(RunAsRoot(in.path(), out->path()), "");
    ExpectNewOutput(*out / "R1.pid", kCarol, 0640);
    char value[64];
    EXPECT_LT(::lgetxattr((*out / "R1.pid").c_str(), "system.posix_acl_access", value, sizeof value), 0)
        << "the output has an ACL its input lacks";
  }
}

// Swaps the run's output folder, once its first output is written, for a
// link to another folder, as bob racing the run would.
class SwappingFileSystem : public ForwardingFileSystem {
 public:
  SwappingFileSystem(const std::string& folder, const std::string& linkTarget)
      : ForwardingFileSystem(SystemFileSystem()), folder_(folder), linkTarget_(linkTarget) {}

  Result WriteTo(OutputFile& file, std::string_view bytes) override {
    if (!swapped_.exchange(true)) {
      EXPECT_EQ(::rename(folder_.c_str(), (folder_ + ".moved").c_str()), 0);
      EXPECT_EQ(::symlink(linkTarget_.c_str(), folder_.c_str()), 0);
    }
    return ForwardingFileSystem::WriteTo(file, bytes);
  }

 private:
  std::string folder_;
  std::string linkTarget_;
  std::atomic<bool> swapped_{false};
};

// Every output lands in the folder that was opened, or nowhere: none in
// root's private folder that a link now leads to.
TEST(HostileSetupTest, AnOutputFolderSwappedForALinkGetsNoOutputThroughIt) {
  NEEDS_ROOT();
  TempDir parent, rootOnly;
  ASSERT_EQ(::chmod(rootOnly.path().c_str(), 0700), 0);
  Give(parent.path(), kBob, 0777);
  const std::string pids = parent / "pids";
  ASSERT_EQ(::mkdir(pids.c_str(), 0777), 0);
  for (const char* key : {"R1", "R2", "evil"}) MakeFile(pids + "/" + key + ".pid", std::string("x=") + key, kBob, 0644);

  SwappingFileSystem swapping(pids, rootOnly.path());
  EXPECT_EQ(ConvertInProcess(pids, pids, swapping, BatchLimits{1, 1 << 20}), std::vector<std::string>{});
  EXPECT_EQ(ListDirectory(rootOnly.path()), std::vector<std::string>{}) << "an output went through the link";
  for (const char* key : {"R1", "R2", "evil"}) {
    EXPECT_EQ(ReadFile(parent / "pids.moved/" + key + ".pid"), ExpectedOutputOfPlainText(key, std::string("x=") + key));
  }
}

// Lets bob act on the output folder, in this process, at the moments a run
// puts an output in place: right before it looks at the name the output
// replaces, between that look and the exchange, and right after the
// exchange. Each act comes once for each name, with the name's path.
class MeddlingFileSystem : public ForwardingFileSystem {
 public:
  using Act = std::function<void(const std::string& path)>;
  explicit MeddlingFileSystem(std::string folder)
      : ForwardingFileSystem(SystemFileSystem()), folder_(std::move(folder)) {}

  Act beforeLook;
  Act beforeExchange;
  Act afterExchange;

  Result LookAt(const Folder& folder, const std::string& name, Entry& found) override {
    Once(beforeLook, looked_, folder, name);
    return ForwardingFileSystem::LookAt(folder, name, found);
  }
  Result Exchange(const Folder& aFolder, const std::string& a, const Folder& bFolder, const std::string& b) override {
    const bool first = Once(beforeExchange, exchanged_, bFolder, b);
    Result result = ForwardingFileSystem::Exchange(aFolder, a, bFolder, b);
    if (first && result && afterExchange) afterExchange(bFolder.PathOf(b));
    return result;
  }

 private:
  // Acts on `name` of `folder` where that is the output folder and it has
  // not yet been acted on; whether this is the first time.
  bool Once(const Act& act, std::set<std::string>& done, const Folder& folder, const std::string& name) {
    if (folder.text() != folder_) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    if (!done.insert(name).second) return false;
    if (act) act(folder.PathOf(name));
    return true;
  }

  const std::string folder_;
  std::mutex mutex_;
  std::set<std::string> looked_;
  std::set<std::string> exchanged_;
};

// In place, the file replaced must be the file that was read: another file
// that took the input's name stays, and the input gets the reading message.
TEST(HostileSetupTest, InPlaceAFileThatTookTheInputsNameStays) {
  TempDir dir;
  WriteFile(dir / "R1.pid", "x=1");
  WriteFile(dir / "R2.pid", "x=2");
  MeddlingFileSystem taking(dir.path());
  taking.beforeExchange = [&](const std::string& path) {
    if (path != dir / "R1.pid") return;
    EXPECT_EQ(::unlink(path.c_str()), 0);
    WriteFile(path, "bob's file");
  };
  EXPECT_EQ(ConvertInProcess(dir.path(), dir.path(), taking, BatchLimits{}),
            std::vector<std::string>{"Korvanex: error while reading input-file: " + (dir / "R1.pid")});
  EXPECT_EQ(ReadFile(dir / "R1.pid"), "bob's file");
  EXPECT_EQ(ReadFile(dir / "R2.pid"), ExpectedOutputOfPlainText("R2", "x=2"));
  EXPECT_EQ(ListDirectory(dir.path()), (std::vector<std::string>{"R1.pid", "R2.pid"}));
}

// bob watches his folder and, the moment root opens it to list it,
// exchanges a decoy for a link to carol's private file: root converts the
// decoy or refuses the link, and carol's text reaches no output.
TEST(HostileSetupTest, ALinkExchangedAfterTheFolderWasReadIsNotFollowed) {
  NEEDS_ROOT();
  TempDir carols, in, out;
  Give(carols.path(), kCarol, 0700);
  const Untouched secret = MakeFile(carols / "private", "carol=secret", kCarol, 0600);
  Give(in.path(), kBob, 0777);
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    ::unlink((in / "a.pid").c_str());
    ::unlink((in / "b.pid").c_str());
    MakeFile(in / "a.pid", "x=decoy", kBob, 0644);
    Symlink(secret.path, in / "b.pid", kBob);
    const int watch = ::inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, in.path().c_str(), IN_OPEN), 0);
    std::thread attacker([&] {
      char event[4096];
      if (::read(watch, event, sizeof event) > 0) {
        ::renameat2(AT_FDCWD, (in / "a.pid").c_str(), AT_FDCWD, (in / "b.pid").c_str(), RENAME_EXCHANGE);
      }
    });
    const std::string messages = RunAsRoot(in.path(), out.path());
    attacker.join();
    ::close(watch);
    for (const std::string& name : ListDirectory(out.path())) {
      EXPECT_EQ(ReadFile(out / name).find("carol"), std::string::npos) << name << " holds carol's text";
    }
    // Where the exchange lands decides what is said: the link refused, or
    // the decoy, renamed while it was read, taken for a changed file; or
    // nothing, where both names held the decoy by the time each was read.
    std::istringstream lines(messages);
    for (std::string line; std::getline(lines, line);) {
      EXPECT_TRUE(line == "Korvanex: error while opening input-file: " + (in / "a.pid") ||
                  line == "Korvanex: error while opening input-file: " + (in / "b.pid") ||
                  line == "Korvanex: error while reading input-file: " + (in / "a.pid") ||
                  line == "Korvanex: error while reading input-file: " + (in / "b.pid"))
          << line;
    }
  }
  ExpectUntouched(secret);
}

// Two runs overlap in place in carol's sticky folder while bob holds an
// exclusive lock on the folder and recreates, as his own file, every name
// that disappears from it: no file of carol's gets bob's bytes, and neither
// run reports a success it did not have.
TEST(HostileSetupTest, AHeldFolderLockAndRecreatedNamesChangeNothing) {
  NEEDS_ROOT();
  constexpr int kFiles = 2000;
  TempDir dir;
  Give(dir.path(), kCarol, 01777);
  for (int i = 0; i < kFiles; ++i) {
    MakeFile(dir / ("R" + std::to_string(10000 + i) + ".pid"), "x=" + std::to_string(i), kCarol, 0600);
  }
  const int lock = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(::flock(lock, LOCK_EX), 0);
  const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  ASSERT_GE(::inotify_add_watch(watch, dir.path().c_str(), IN_DELETE | IN_MOVED_FROM), 0);
  std::atomic<bool> done{false};
  std::thread attacker([&] {
    alignas(inotify_event) char events[64 * 1024];
    while (!done) {
      const ssize_t size = ::read(watch, events, sizeof events);
      if (size <= 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        continue;
      }
      for (ssize_t at = 0; at < size;) {
        const auto* event = reinterpret_cast<const inotify_event*>(events + at);
        if (event->len > 0 && !(event->mask & IN_ISDIR)) {
          const int fd = ::open((dir / event->name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
          if (fd >= 0) {
            ::fchown(fd, kBob, kBob);
            ::close(fd);
          }
        }
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
  });
  const std::string argument = "'" + dir.path() + "|" + dir.path() + "|4721'";
  const RunResult result =
      RunShell("\"$KORVANE\" " + argument + " 2>&1 & first=$!\n\"$KORVANE\" " + argument + " 2>&1\nwait $first");
  done = true;
  attacker.join();
  ::close(watch);
  ::close(lock);
  int converted = 0;
  for (int i = 0; i < kFiles; ++i) {
    const std::string key = "R" + std::to_string(10000 + i);
    const std::string path = dir / (key + ".pid");
    const struct stat info = LinkStat(path);
    EXPECT_EQ(info.st_uid, kCarol) << path;
    EXPECT_EQ(info.st_mode & 07777, 0600u) << path;
    const std::string bytes = ReadFile(path);
    converted += bytes == ExpectedOutputOfPlainText(key, "x=" + std::to_string(i));
  }
  // Each file is converted by one run or both (the second then converts the
  // first's output again, to the same bytes). A run whose input was
  // replaced by the other's output meanwhile says so, and only that.
  EXPECT_EQ(converted, kFiles) << result.outputText.substr(0, 500);
  const std::string taken = "Korvanex: error while reading input-file: " + dir.path() + "/R";
  for (size_t at = 0; at < result.outputText.size(); at = result.outputText.find('\n', at) + 1) {
    EXPECT_EQ(result.outputText.compare(at, taken.size(), taken), 0) << result.outputText.substr(at, 200);
  }
}

// A hundred thousand of bob's hard links named like temporary files, and a
// thousand of his folders named like run folders, cost a run their listing
// and one look at each folder: no link is looked at, no folder opened.
TEST(HostileSetupTest, DecoysNamedLikeLeftoversCostOneLookEach) {
  NEEDS_ROOT();
  if (RunShell("command -v strace").exitStatus != 0) GTEST_SKIP() << "strace is missing (Debian: strace)";
  if (Launched()) GTEST_SKIP() << "strace would trace the launcher";
  TempDir dir;
  MakeFile(dir / "R1.pid", "x=1", kBob, 0644);
  // A file takes at most 65,000 links on ext4.
  for (const char* target : {"target0", "target1"}) MakeFile(dir / target, "bob's", kBob, 0644);
  for (int i = 0; i < 1000; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, ".korvane-d%05d.run", i);
    ASSERT_EQ(::mkdir((dir / name).c_str(), 0700), 0);
    Give(dir / name, kBob, 0);
  }
  for (int i = 0; i < 100000; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, ".korvane-l%05d.tmp", i);
    ASSERT_EQ(::link((dir / (i < 50000 ? "target0" : "target1")).c_str(), (dir / name).c_str()), 0);
  }
  const RunResult result = RunShell("strace -f -qq -e trace=openat,newfstatat,unlinkat -o /dev/stdout \"$KORVANE\" '" +
                                    dir.path() + "|" + dir.path() + "|4721' 2>/dev/null");
  // A call counts against a decoy only by the decoy's exact name: the run's
  // own folder and temporaries have random names of the same form, and may
  // start with the same letter.
  const std::regex folderDecoy(R"("(.*/)?\.korvane-d[0-9]{5}\.run")");
  const std::regex linkDecoy(R"("(.*/)?\.korvane-l[0-9]{5}\.tmp")");
  size_t folderLooks = 0;
  std::istringstream calls(result.outputText);
  for (std::string call; std::getline(calls, call);) {
    EXPECT_FALSE(std::regex_search(call, linkDecoy)) << "a link named like a temporary file was looked at: " << call;
    if (!std::regex_search(call, folderDecoy)) continue;
    ++folderLooks;
    EXPECT_EQ(call.find("openat("), std::string::npos) << "bob's folder was opened: " << call;
  }
  EXPECT_EQ(folderLooks, 1000u) << "one look at each of bob's folders";
  EXPECT_EQ(ReadFile(dir / "R1.pid"), ExpectedOutputOfPlainText("R1", "x=1"));
  EXPECT_EQ(ReadFile(dir / "target0"), "bob's");
}

// The rounds below: bob (and carol) prepare, race or plant; root runs.
// Each row names what it must not do, and is one way another user broke an
// earlier build.

// Waits, up to a deadline of seconds, for one event of `watch` for which
// `wanted(event)` holds; false at the deadline.
template <typename Wanted>
bool AwaitEvent(int watch, Wanted wanted) {
  alignas(inotify_event) char events[64 * 1024];
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd ready{watch, POLLIN, 0};
    if (::poll(&ready, 1, 100) <= 0) continue;
    const ssize_t size = ::read(watch, events, sizeof events);
    for (ssize_t at = 0; at < size;) {
      const auto* event = reinterpret_cast<const inotify_event*>(events + at);
      if (wanted(*event)) return true;
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  return false;
}

std::string AclText(const std::string& path) { return RunShell("getfacl -cp '" + path + "' 2>&1").outputText; }

ino_t InodeOf(const std::string& path) { return LinkStat(path).st_ino; }

// A name in a folder that bob may write proves nothing: root's own folder
// renamed to a run folder's name, or exchanged for the run folder the
// moment it is made, keeps its mode, ACL and everything in it.
void ARunFolderNameProvesNothing() {
  TempDir shared;
  Give(shared.path(), kBob, 0777);
  MakeFile(shared / "R1.pid", "x=1", kBob, 0644);
  // bob renames root's drafts to a name a run folder might have.
  const std::string drafts = shared / ".korvane-aaaaaa.run";
  ASSERT_EQ(::mkdir(drafts.c_str(), 0700), 0);
  const Untouched notes = MakeFile(drafts + "/notes", "root's notes", 0, 0600);
  // And exchanges root's other folder for the run folder just made.
  const std::string other = shared / "other";
  ASSERT_EQ(::mkdir(other.c_str(), 0750), 0);
  const Untouched plans = MakeFile(other + "/plans", "root's plans", 0, 0600);
  const bool acl = RunShell("setfacl -m u:" + std::to_string(kCarol) + ":rx '" + other + "'").exitStatus == 0;
  const std::string otherAcl = AclText(other);
  const ino_t otherInode = InodeOf(other);

  const int watch = ::inotify_init1(IN_CLOEXEC);
  ASSERT_GE(::inotify_add_watch(watch, shared.path().c_str(), IN_CREATE), 0);
  std::thread attacker([&] {
    AwaitEvent(watch, [&](const inotify_event& event) {
      if (event.len == 0 || !(event.mask & IN_ISDIR) || !IsRunFolderName(event.name)) return false;
      ::renameat2(AT_FDCWD, other.c_str(), AT_FDCWD, (shared / event.name).c_str(), RENAME_EXCHANGE);
      return true;
    });
  });
  EXPECT_EQ(RunAsRoot(shared.path(), shared.path()), "");
  attacker.join();
  ::close(watch);

  EXPECT_EQ(ReadFile(shared / "R1.pid"), ExpectedOutputOfPlainText("R1", "x=1"));
  ExpectUntouched(notes);
  EXPECT_EQ(LinkStat(drafts).st_mode & 07777, 0700u);
  // Wherever the exchange left root's other folder, it is as it was.
  std::string found;
  for (const std::string& name : ListDirectory(shared.path())) {
    if (InodeOf(shared / name) == otherInode) found = shared / name;
  }
  ASSERT_FALSE(found.empty()) << "root's folder is gone";
  EXPECT_EQ(LinkStat(found).st_mode & 07777, 0750u);
  if (acl) {
    EXPECT_EQ(AclText(found), otherAcl);
  }
  EXPECT_EQ(ReadFile(found + "/plans"), plans.bytes);
}

// A chain of links is followed only where every link on it is root's: bob's
// link behind root's own leads nowhere, neither into carol's private folder
// nor into the kernel's symbol table.
void OnlyTheRunnersLinksAreFollowed() {
  TempDir carols, in, out;
  Give(carols.path(), kCarol, 0700);
  const Untouched notes = MakeFile(carols / "notes.txt", "carol's notes", kCarol, 0644);
  Give(in.path(), kBob, 0777);
  MakeFile(in / "R1.pid", "x=1", kBob, 0644);
  Symlink("R1.pid", in / "mine.pid", 0);                 // root's link to bob's file: followed.
  Symlink("R1004.pid", in / "latest.pid", 0);            // root's link ...
  Symlink(notes.path, in / "R1004.pid", kBob);           // ... to bob's link into carol's folder.
  Symlink("sub/../R1005.pid", in / "kernel.pid", 0);     // root's link ...
  Symlink("/proc/kallsyms", in / "R1005.pid", kBob);     // ... to bob's link to the kernel's symbols.
  ASSERT_EQ(::mkdir((in / "sub").c_str(), 0755), 0);

  const std::string refused = "Korvanex: error while opening input-file: ";
  EXPECT_EQ(RunAsRoot(in.path(), out.path()), refused + (in / "R1004.pid") + "\n" + refused + (in / "R1005.pid") +
                                                  "\n" + refused + (in / "kernel.pid") + "\n" + refused +
                                                  (in / "latest.pid") + "\n");
  EXPECT_EQ(ListDirectory(out.path()), (std::vector<std::string>{"R1.pid", "mine.pid"}));
  EXPECT_EQ(ReadFile(out / "mine.pid"), ExpectedOutputOfPlainText("mine", "x=1"));
  ExpectUntouched(notes);
}

// bob, who owns the folder above the output folder, exchanges it for a link
// to root's private folder the moment root opens the input folder: the run
// writes into the folder it opened, or nowhere.
void TheOutputFolderIsHeldBeforeTheInputIsListed() {
  TempDir parent, rootOnly, in;
  ASSERT_EQ(::chmod(rootOnly.path().c_str(), 0700), 0);
  const Untouched daemon = MakeFile(rootOnly / "daemon.pid", "root's daemon", 0, 0600);
  Give(parent.path(), kBob, 0777);
  const std::string out = parent / "out";
  ASSERT_EQ(::mkdir(out.c_str(), 0777), 0);
  Give(out, kBob, 0777);
  MakeFile(in / "daemon.pid", "x=bob", kBob, 0644);
  MakeFile(in / "R1.pid", "x=1", kBob, 0644);
  // Entries that are no input make the listing take a while.
  for (int i = 0; i < 50000; ++i) {
    const int fd = ::open((in / ("f" + std::to_string(i))).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
  }
  const int watch = ::inotify_init1(IN_CLOEXEC);
  ASSERT_GE(::inotify_add_watch(watch, in.path().c_str(), IN_OPEN), 0);
  std::thread attacker([&] {
    AwaitEvent(watch, [&](const inotify_event&) {
      ::rename(out.c_str(), (out + ".moved").c_str());
      ::symlink(rootOnly.path().c_str(), out.c_str());
      return true;
    });
  });
  RunAsRoot(in.path(), out);
  attacker.join();
  ::close(watch);
  ExpectUntouched(daemon);
  EXPECT_EQ(ListDirectory(rootOnly.path()), std::vector<std::string>{"daemon.pid"});
  EXPECT_EQ(ReadFile(out + ".moved/daemon.pid"), ExpectedOutputOfPlainText("daemon", "x=bob"));
  EXPECT_EQ(ReadFile(out + ".moved/R1.pid"), ExpectedOutputOfPlainText("R1", "x=1"));
}

// Unmounts, as it goes, what a row mounted.
struct Unmount {
  std::string path;
  ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
};

// Mounts a tmpfs of 64 MiB at `at`, with the folders "in" and "out";
// false where it cannot.
bool MountScratch(const std::string& at) {
  if (::mount("tmpfs", at.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64m") != 0) return false;
  if (::mkdir((at + "/in").c_str(), 0777) == 0 && ::mkdir((at + "/out").c_str(), 0777) == 0) return true;
  ::umount2(at.c_str(), MNT_DETACH);
  return false;
}

// carol's file lets one named user read it and keeps its group out; its
// output on a file system without ACLs (ramfs here; NFS, CIFS and sshfs
// alike) must not let the group in through the ACL's mask.
void AnAclTheOutputCannotCarryTakesItsBitsAway() {
  TempDir in, mounted;
  if (::mount("ramfs", mounted.path().c_str(), "ramfs", MS_NOSUID | MS_NODEV, nullptr) != 0) {
    GTEST_SKIP() << "cannot mount a ramfs here";
  }
  const Unmount unmount{mounted.path()};
  MakeFile(in / "R1.pid", "x=1", kCarol, 0640);
  if (RunShell("setfacl -m g::---,u:" + std::to_string(kBob + 2) + ":r '" + (in / "R1.pid") + "'").exitStatus != 0) {
    GTEST_SKIP() << "this file system takes no ACLs";
  }
  ASSERT_EQ(LinkStat(in / "R1.pid").st_mode & 0777, 0640u) << "the mask shows as the group's bits";
  EXPECT_EQ(RunAsRoot(in.path(), mounted.path()), "");
  EXPECT_EQ(ReadFile(mounted / "R1.pid"), ExpectedOutputOfPlainText("R1", "x=1"));
  ExpectNewOutput(mounted / "R1.pid", kCarol, 0600);
}

bool HasAttribute(const std::string& path, const char* name) {
  char value[64];
  return ::lgetxattr(path.c_str(), name, value, sizeof value) >= 0;
}

// In carol's sticky folder, the output of bob's file replaces carol's file
// and the output of carol's file replaces bob's: no user attribute passes
// from one owner's file to the other's, either way.
void UserAttributesStayWithTheirOwner() {
  TempDir bobsIn, carolsIn, out;
  Give(out.path(), 0, 01777);
  MakeFile(out / "R7.pid", "carol's", kCarol, 0644);
  if (::lsetxattr((out / "R7.pid").c_str(), "user.apikey", "carol-key", 9, 0) != 0) {
    GTEST_SKIP() << "this file system keeps no user attributes";
  }
  MakeFile(out / "R8.pid", "bob's", kBob, 0644);
  ASSERT_EQ(::lsetxattr((out / "R8.pid").c_str(), "user.planted", "bob", 3, 0), 0);
  MakeFile(bobsIn / "R7.pid", "x=7", kBob, 0644);
  MakeFile(carolsIn / "R8.pid", "x=8", kCarol, 0644);
  EXPECT_EQ(RunAsRoot(bobsIn.path(), out.path()), "");
  EXPECT_EQ(RunAsRoot(carolsIn.path(), out.path()), "");
  ExpectNewOutput(out / "R7.pid", kBob, 0644);
  ExpectNewOutput(out / "R8.pid", kCarol, 0644);
  EXPECT_FALSE(HasAttribute(out / "R7.pid", "user.apikey")) << "carol's attribute went to bob's file";
  EXPECT_FALSE(HasAttribute(out / "R8.pid", "user.planted")) << "bob's attribute went to carol's file";
}

// bob names files with bytes a terminal acts on (C1 controls, raw or as
// UTF-8); a message shows what the user's locale prints and escapes the
// rest: in a UTF-8 locale "Müller" stays readable, in the C locale every
// byte from 0x80 on is escaped.
void NamesShowOnlyWhatTheLocalePrints() {
  TempDir in, out;
  Give(in.path(), kBob, 0777);
  MakeFile(in / "Zelle M\xc3\xbcller\x9b" "2J\xc2\x9d" "0;x.pid", "Pid-Version: 2.0", kBob, 0644);
  const struct {
    const char* locale;
    std::string shown;
  } rows[] = {
      {"C", "Zelle M\\xc3\\xbcller\\x9b2J\\xc2\\x9d0;x.pid"},
      {"C.UTF-8", "Zelle M\xc3\xbcller\\x9b2J\\xc2\\x9d0;x.pid"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.locale);
    const RunResult result = RunShell(std::string("LC_ALL=") + row.locale + " exec \"$KORVANE\" '" + in.path() +
                                      "|" + out.path() + "|4721'");
    EXPECT_EQ(result.errorText, "Korvane: don't know how to convert " + in.path() + "/" + row.shown + "\n");
  }
}

// bob's links at output names, one into a folder of carol's private home
// and one to a path that does not exist there: both are replaced alike, so
// nothing left behind tells bob which paths exist.
void WhereAnOutputLinkLeadsChangesNothing() {
  TempDir carols, in, out;
  Give(carols.path(), kCarol, 0700);
  ASSERT_EQ(::mkdir((carols / "projects").c_str(), 0700), 0);
  Give(out.path(), kBob, 0777);
  MakeFile(in / "R1.pid", "x=1", kBob, 0644);
  MakeFile(in / "R2.pid", "x=2", kBob, 0644);
  Symlink(carols / "projects", out / "R1.pid", kBob);
  Symlink(carols / "missing", out / "R2.pid", kBob);
  EXPECT_EQ(RunAsRoot(in.path(), out.path()), "");
  ExpectNewOutput(out / "R1.pid", kBob, 0644);
  ExpectNewOutput(out / "R2.pid", kBob, 0644);
  EXPECT_EQ(ListDirectory(carols / "projects"), std::vector<std::string>{});
  EXPECT_FALSE(Exists(carols / "missing"));
}

// Twenty thousand of bob's folders named like run folders cannot hide the
// folders of root's killed runs: the next run removes their temporary files, and
// each folder where that empties it. A file of another name keeps its folder.
void DecoysCannotHideAnEndedRun() {
  TempDir dir;
  MakeFile(dir / "R1.pid", "x=1", kBob, 0644);
  // Enough decoys that the look at them is spread over threads, and ended
  // folders among them wherever the listing puts them.
  constexpr int kDecoys = 20000;
  std::vector<std::string> ended;
  for (int i = 0; i < 8; ++i) ended.push_back(dir / (".korvane-ended" + std::to_string(i) + ".run"));
  const std::string kept = dir / ".korvane-endedK.run";
  std::vector<std::string> made = ended;
  made.push_back(kept);
  for (const std::string& folder : made) {
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    MakeFile(folder + "/.korvane-abcdef.tmp", "half an output", 0, 0600);
  }
  const Untouched notes = MakeFile(kept + "/notes", "root's notes", 0, 0600);
  for (int i = 0; i < kDecoys; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, ".korvane-d%05d.run", i);
    ASSERT_EQ(::mkdir((dir / name).c_str(), 0700), 0);
    Give(dir / name, kBob, 0);
  }
  EXPECT_EQ(RunAsRoot(dir.path(), dir.path()), "");
  for (const std::string& folder : ended) EXPECT_FALSE(Exists(folder)) << "an ended run's folder stayed: " << folder;
  EXPECT_FALSE(Exists(kept + "/.korvane-abcdef.tmp"));
  ExpectUntouched(notes);
  EXPECT_EQ(ListDirectory(dir.path()).size(), kDecoys + 2u);  // bob's folders, the kept one and R1.pid.
}

// bob's file of 4 EiB, all of it a hole, takes a few kilobytes on tmpfs:
// root's run passes the hole over unread and writes it as a hole, and
// converts the files beside it as well.
void ASparseInputIsNotRead() {
  TempDir mounted;
  if (!MountScratch(mounted.path())) GTEST_SKIP() << "cannot mount a tmpfs here";
  const Unmount unmount{mounted.path()};
  const std::string in = mounted / "in";
  const std::string out = mounted / "out";
  MakeFile(in + "/A0.pid", "", kBob, 0644);
  const off_t size = off_t{4} << 60;
  ASSERT_EQ(::truncate((in + "/A0.pid").c_str(), size), 0);
  MakeFile(in + "/R1.pid", "x=1", kBob, 0644);
  EXPECT_EQ(RunAsRoot(in, out), "");
  EXPECT_EQ(ReadFile(out + "/R1.pid"), ExpectedOutputOfPlainText("R1", "x=1"));
  // Zero bytes add nothing to the checksum: the output is that of one zero
  // byte, with all the others where that one stands.
  const std::string one = ExpectedOutputOfPlainText("A0", std::string(1, '\0'));
  const size_t zeroAt = one.find('\0');
  const struct stat output = LinkStat(out + "/A0.pid");
  EXPECT_EQ(output.st_size, static_cast<off_t>(one.size()) - 1 + size);
  EXPECT_LT(output.st_blocks * 512, off_t{1} << 20);
  const int fd = ::open((out + "/A0.pid").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  std::string head(zeroAt + 1, 'x');
  std::string tail(one.size() - zeroAt, 'x');
  EXPECT_EQ(::pread(fd, head.data(), head.size(), 0), static_cast<ssize_t>(head.size()));
  EXPECT_EQ(::pread(fd, tail.data(), tail.size(), output.st_size - static_cast<off_t>(tail.size())),
            static_cast<ssize_t>(tail.size()));
  ::close(fd);
  EXPECT_EQ(head, one.substr(0, zeroAt + 1));
  EXPECT_EQ(tail, one.substr(zeroAt));
}

// In place, between root's last reading and the batch's exchange, carol
// edits her files: appends a line, or takes her group's and others' bits
// away, right before the run looks at the name or between that look and
// the exchange. Every edit stays; the inputs get the reading message.
void AnOwnersEditIsNeverUndone() {
  TempDir dir;
  Give(dir.path(), kBob, 0777);
  const auto append = [](const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::write(fd, "\ny=2", 4), 4);
    ::close(fd);
  };
  const auto narrow = [](const std::string& path) { ASSERT_EQ(::chmod(path.c_str(), 0600), 0); };
  const struct {
    const char* name;
    bool beforeLook;  // Or between the look and the exchange.
    std::function<void(const std::string&)> edit;
    std::string bytes;
    mode_t mode;
  } rows[] = {
      {"A1.pid", true, append, "x=1\ny=2", 0644},
      {"A2.pid", true, narrow, "x=1", 0600},
      {"A3.pid", false, append, "x=1\ny=2", 0644},
      {"A4.pid", false, narrow, "x=1", 0600},
  };
  MeddlingFileSystem carol(dir.path());
  std::vector<std::string> expected;
  for (const auto& row : rows) {
    MakeFile(dir / row.name, "x=1", kCarol, 0644);
    expected.push_back("Korvanex: error while reading input-file: " + (dir / row.name));
  }
  MakeFile(dir / "R5.pid", "x=5", kCarol, 0644);
  const auto act = [&](bool beforeLook) {
    return [&rows, beforeLook](const std::string& path) {
      for (const auto& row : rows) {
        if (row.beforeLook == beforeLook && path.size() > 6 && path.substr(path.size() - 6) == row.name) {
          row.edit(path);
        }
      }
    };
  };
  carol.beforeLook = act(true);
  carol.beforeExchange = act(false);
  EXPECT_EQ(ConvertInProcess(dir.path(), dir.path(), carol, BatchLimits{}), expected);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ExpectUntouched({dir / row.name, row.bytes, kCarol, row.mode});
  }
  ExpectNewOutput(dir / "R5.pid", kCarol, 0644);
  EXPECT_EQ(ListDirectory(dir.path()), (std::vector<std::string>{"A1.pid", "A2.pid", "A3.pid", "A4.pid", "R5.pid"}));
}

// In place, in bob's group-writable folder without the sticky bit: bob puts
// carol's folder at his input's name just before the exchange, then, the
// moment his output lands, removes it, or puts a file of his own in its
// place. Carol's folder goes back to that name, bob's file beside it, and
// nothing of either stays in root's run folder.
void AFailedExchangeBackLeavesNothingInTheRunFolder() {
  for (const bool removes : {true, false}) {
    SCOPED_TRACE(removes ? "bob removes the output" : "bob puts his file in its place");
    TempDir dir, carols;
    Give(dir.path(), kBob, 0777);
    MakeFile(dir / "R1.pid", "x=1", kBob, 0644);
    const std::string folder = carols / "projects";
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    Give(folder, kCarol, 0700);
    const Untouched notes = MakeFile(folder + "/notes", "carol's notes", kCarol, 0600);
    MeddlingFileSystem bob(dir.path());
    bob.beforeExchange = [&](const std::string& path) {
      EXPECT_EQ(::rename(path.c_str(), (dir / "mine").c_str()), 0);
      EXPECT_EQ(::rename(folder.c_str(), path.c_str()), 0);
    };
    bob.afterExchange = [&](const std::string& path) {
      EXPECT_EQ(::unlink(path.c_str()), 0);
      if (!removes) WriteFile(path, "bob's");
    };
    const std::string message = "Korvanex: error while reading input-file: " + (dir / "R1.pid");
    const std::vector<std::string> said = ConvertInProcess(dir.path(), dir.path(), bob, BatchLimits{});
    ASSERT_EQ(said.size(), 1u);
    ExpectUntouched({dir / "R1.pid/notes", notes.bytes, kCarol, 0600});
    EXPECT_EQ(LinkStat(dir / "R1.pid").st_uid, kCarol);
    std::vector<std::string> left{"R1.pid", "mine"};
    if (removes) {
      EXPECT_EQ(said[0], message);
    } else {
      // Set aside under a name of its own, NAME.kept- and a part no one
      // could foresee.
      const std::string aside = message + " (what stood at its name meanwhile is now " + (dir / "R1.pid.kept-");
      ASSERT_EQ(said[0].substr(0, aside.size()), aside) << said[0];
      const size_t at = aside.size() - std::string("R1.pid.kept-").size();
      const std::string kept = said[0].substr(at, said[0].size() - at - 1);  // Up to the closing parenthesis.
      left.insert(left.begin() + 1, kept);
      EXPECT_EQ(ReadFile(dir / kept), "bob's");
    }
    EXPECT_EQ(ListDirectory(dir.path()), left) << "a run folder stayed";
  }
}

// bob's 8 MiB input grows by 15 TiB of hole the moment root's run first
// reads it: the run reads no byte past the 8 MiB it had, gives the reading
// message at once, and converts the file beside it.
void AGrowingInputIsNoticedAtOnce() {
  TempDir mounted;
  if (!MountScratch(mounted.path())) GTEST_SKIP() << "cannot mount a tmpfs here";
  const Unmount unmount{mounted.path()};
  const std::string in = mounted / "in";
  const std::string out = mounted / "out";
  std::string lines;
  while (lines.size() < (size_t{8} << 20)) lines += "x=1\n";
  const std::string big = in + "/A0.pid";
  MakeFile(big, lines, kBob, 0644);
  MakeFile(in + "/R1.pid", "x=1", kBob, 0644);
  const int watch = ::inotify_init1(IN_CLOEXEC);
  ASSERT_GE(::inotify_add_watch(watch, big.c_str(), IN_ACCESS), 0);
  std::thread bob([&] {
    AwaitEvent(watch, [&](const inotify_event&) { return ::truncate(big.c_str(), off_t{15} << 40) == 0; });
  });
  // On a build that read the growth, the run would take hours: the limit
  // turns that into a failure.
  const RunResult result =
      RunShell("umask 022; exec timeout 60 \"$KORVANE\" '" + in + "|" + out + "|4721'");
  bob.join();
  ::close(watch);
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.errorText, "Korvanex: error while reading input-file: " + big + "\n");
  EXPECT_EQ(ListDirectory(out), std::vector<std::string>{"R1.pid"});
  EXPECT_EQ(ReadFile(out + "/R1.pid"), ExpectedOutputOfPlainText("R1", "x=1"));
}

// carol's old output is private and carries her note; her new input lets
// a group of hers and bob's read it: the output lets the group in, so the
// note, which only carol could read, stays behind. Her other old output
// already let everybody read its note: the note passes on.
void UserAttributesGoNowhereMoreReadable() {
  constexpr gid_t kShared = 4244;  // A group of bob's and carol's.
  TempDir in, out;
  MakeFile(out / "R1.pid", "carol's old", kCarol, 0600);
  if (::lsetxattr((out / "R1.pid").c_str(), "user.note", "carol's note", 12, 0) != 0) {
    GTEST_SKIP() << "this file system keeps no user attributes";
  }
  MakeFile(out / "R2.pid", "carol's old", kCarol, 0644);
  ASSERT_EQ(::lsetxattr((out / "R2.pid").c_str(), "user.note", "open note", 9, 0), 0);
  for (const char* name : {"R1.pid", "R2.pid"}) {
    MakeFile(in / name, "x=1", kCarol, 0640);
    ASSERT_EQ(::chown((in / name).c_str(), kCarol, kShared), 0);
  }
  EXPECT_EQ(RunAsRoot(in.path(), out.path()), "");
  for (const char* name : {"R1.pid", "R2.pid"}) {
    const struct stat info = LinkStat(out / name);
    EXPECT_EQ(info.st_uid, kCarol) << name;
    EXPECT_EQ(info.st_gid, kShared) << name;
    EXPECT_EQ(info.st_mode & 07777, 0640u) << name;
  }
  EXPECT_FALSE(HasAttribute(out / "R1.pid", "user.note")) << "carol's private note reached her group";
  EXPECT_TRUE(HasAttribute(out / "R2.pid", "user.note")) << "a note everybody could read was lost";
}

// Under the umask 077, carol's input that lets her group and bob's read it
// through an ACL gives an output that only carol reads: the umask bounds
// the ACL's mask as it bounds the group's bits.
void TheUmaskBoundsTheAcl() {
  constexpr gid_t kShared = 4244;  // A group of bob's and carol's.
  TempDir in, out;
  MakeFile(in / "R1.pid", "x=1", kCarol, 0644);
  if (RunShell("setfacl -m g:" + std::to_string(kShared) + ":r '" + (in / "R1.pid") + "'").exitStatus != 0) {
    GTEST_SKIP() << "this file system takes no ACLs";
  }
  const RunResult result =
      RunShell("umask 077; exec \"$KORVANE\" '" + in.path() + "|" + out.path() + "|4721'");
  EXPECT_EQ(result.errorText, "");
  EXPECT_EQ(ReadFile(out / "R1.pid"), ExpectedOutputOfPlainText("R1", "x=1"));
  ExpectNewOutput(out / "R1.pid", kCarol, 0600);
  // The ACL went with it, all its entries for the group and the others bounded.
  EXPECT_EQ(AclText(out / "R1.pid"), "user::rw-\ngroup::r--\t#effective:---\ngroup:" + std::to_string(kShared) +
                                         ":r--\t#effective:---\nmask::---\nother::---\n\n");
}

// bob puts links in the place of the folders root names on the command line:
// his input folder leads into carol's private home, his output folder into
// root's private folder, straight or halfway along the text. No folder is
// opened through a link of his: the run says which folder it cannot open,
// and nothing is read from carol or written into root's folder. root's own
// links on the way, and a text relative to the working folder, still lead.
void TheFoldersOnTheCommandLineFollowNoOtherUsersLink() {
  TempDir carols, rootOnly, bobs, roots;
  Give(carols.path(), kCarol, 0700);
  const Untouched carolsInput = MakeFile(carols / "R1.pid", "x=carol", kCarol, 0644);
  ASSERT_EQ(::chmod(rootOnly.path().c_str(), 0700), 0);
  const Untouched daemon = MakeFile(rootOnly / "daemon.pid", "root's daemon", 0, 0600);
  ASSERT_EQ(::mkdir((rootOnly / "sub").c_str(), 0700), 0);
  Give(bobs.path(), kBob, 0777);
  for (const char* folder : {"pids", "out"}) {
    ASSERT_EQ(::mkdir((bobs / folder).c_str(), 0777), 0);
    Give(bobs / folder, kBob, 0777);
  }
  MakeFile(bobs / "pids/daemon.pid", "x=bob", kBob, 0644);
  Symlink(carols.path(), bobs / "in", kBob);
  Symlink(rootOnly.path(), bobs / "root", kBob);

  const std::string input = "Korvanex: error while opening input-directory: ";
  const std::string output = "Korvanex: error while opening output-directory: ";
  const struct {
    std::string in, out, said;
  } refused[] = {
      {bobs / "in", bobs / "out", input + (bobs / "in") + "\n"},
      {bobs / "in/", bobs / "out", input + (bobs / "in/") + "\n"},
      {bobs / "pids", bobs / "root", output + (bobs / "root") + "\n"},
      {bobs / "pids", bobs / "root/sub", output + (bobs / "root/sub") + "\n"},
  };
  for (const auto& row : refused) {
    SCOPED_TRACE(row.in + "|" + row.out);
    EXPECT_EQ(RunAsRoot(row.in, row.out), row.said);
  }
  EXPECT_EQ(ListDirectory(bobs / "out"), std::vector<std::string>{});
  EXPECT_EQ(ListDirectory(rootOnly / "sub"), std::vector<std::string>{});
  EXPECT_EQ(ListDirectory(rootOnly.path()), (std::vector<std::string>{"daemon.pid", "sub"}));
  ExpectUntouched(daemon);
  ExpectUntouched(carolsInput);

  // root's links, one absolute and one relative, in a text relative to the
  // working folder.
  const auto Basename = [](const std::string& path) { return path.substr(path.rfind('/') + 1); };
  Symlink(bobs / "pids", roots / "in", 0);
  Symlink("../" + Basename(bobs.path()) + "/out", roots / "out", 0);
  EXPECT_EQ(RunShell("cd '" + roots.path() + "/..' && umask 022 && exec \"$KORVANE\" '" + Basename(roots.path()) +
                     "/in|./" + Basename(roots.path()) + "/out/|4721'")
                .errorText,
            "");
  EXPECT_EQ(ReadFile(bobs / "out/daemon.pid"), ExpectedOutputOfPlainText("daemon", "x=bob"));
}

// bob mounts a FUSE file system of his own named `fsname` ("": the
// program's name) that lets others in and shows every link as root's: the
// owners it shows are his word, not the kernel's. Neither an input link on
// it nor the input folder's own text is followed through his links into
// carol's private home.
void AnotherUsersMountNamed(const std::string& fsname) {
  if (std::string(KORVANE_LOGGING_FS).empty()) GTEST_SKIP() << "the tests' FUSE file system is not built (libfuse3-dev)";
  std::string setpriv = RunShell("command -v setpriv").outputText;
  if (setpriv.empty()) GTEST_SKIP() << "setpriv is missing (util-linux)";
  setpriv.pop_back();  // The line's end.
  TempDir carols, backing, mountPoint, out, log;
  Give(carols.path(), kCarol, 0700);
  const Untouched secret = MakeFile(carols / "private.pid", "x=carol", kCarol, 0600);
  Give(backing.path(), kBob, 0777);
  MakeFile(backing / "R2.pid", "x=2", kBob, 0644);
  Symlink(secret.path, backing / "R1.pid", kBob);
  Symlink(carols.path(), backing / "carols", kBob);
  // bob's daemon: his real user id is the one the mount records
  // (user_id=), with root's rights to mount where he cannot.
  const std::string bob = std::to_string(kBob);
  std::vector<std::string> command = {setpriv,        "--ruid",         bob,         "--rgid",
                                      bob,            "--keep-groups",  KORVANE_LOGGING_FS, backing.path(),
                                      mountPoint.path(), log / "requests", "ROOT-OWNS-ALL"};
  if (!fsname.empty()) command.push_back("FSNAME=" + fsname);
  FuseMount mount(command, mountPoint.path());
  if (!mount.mounted()) GTEST_SKIP() << "cannot mount the tests' FUSE file system here";
  ASSERT_EQ(LinkStat(mountPoint / "R1.pid").st_uid, 0u) << "the mount shows its links as root's";
  ASSERT_NE(ReadFile("/proc/self/mountinfo").find("user_id=" + bob), std::string::npos);

  EXPECT_EQ(RunAsRoot(mountPoint.path(), out.path()),
            "Korvanex: error while opening input-file: " + (mountPoint / "R1.pid") + "\n");
  EXPECT_EQ(RunAsRoot(mountPoint / "carols", out.path()),
            "Korvanex: error while opening input-directory: " + (mountPoint / "carols") + "\n");
  EXPECT_EQ(ListDirectory(out.path()), std::vector<std::string>{"R2.pid"});
  EXPECT_EQ(ReadFile(out / "R2.pid"), ExpectedOutputOfPlainText("R2", "x=2"));
  ExpectUntouched(secret);
}

// The same mount named with vertical tabs, which the kernel writes into its
// table of mounts as they are, where it escapes blanks, tabs and line
// feeds: the mount is bob's all the same.
void AnotherUsersMountOwnsItsLinks() {
  for (const std::string fsname : {"", "bobs\v0\v0"}) {
    SCOPED_TRACE(fsname.empty() ? "a plain name" : "a name with vertical tabs");
    AnotherUsersMountNamed(fsname);
    if (testing::Test::IsSkipped()) return;
  }
}

// bob mounts an ext4 image of his own, as an /etc/fstab line with "user"
// (or udisks) lets a user: without set-user-ID programs and device files.
// On it, a link shows as root's and leads to a root-only file, and another
// into root's private folder. Root converts the image's folder into a
// folder on the image: no link there is followed, as an input or in the
// folders' text, and bob, who unmounts and reads his image, finds nothing
// of root's on it.
void AUsersMountShowsNoOwner() {
  TempDir work, mounted, rootOnly;
  const std::string image = work / "bobs.img";
  const std::string path = "PATH=\"$PATH:/usr/sbin:/sbin\"; ";
  if (RunShell(path + "command -v mkfs.ext4").exitStatus != 0) GTEST_SKIP() << "mkfs.ext4 is missing (e2fsprogs)";
  ASSERT_EQ(RunShell(path + "truncate -s 16M '" + image + "' && mkfs.ext4 -q '" + image + "'").exitStatus, 0);
  if (RunShell(path + "mount -o loop,nosuid,nodev '" + image + "' '" + mounted.path() + "'").exitStatus != 0) {
    GTEST_SKIP() << "cannot mount an image through a loop device here";
  }
  const Unmount unmount{mounted.path()};
  for (const char* folder : {"in", "out"}) ASSERT_EQ(::mkdir((mounted / folder).c_str(), 0755), 0);
  ASSERT_EQ(::chmod(rootOnly.path().c_str(), 0700), 0);
  const Untouched secret = MakeFile(rootOnly / "secret.pid", "x=root", 0, 0600);
  const std::string in = mounted / "in";
  const std::string out = mounted / "out";
  Give(in, kBob, 0755);
  Give(out, kBob, 0755);
  Symlink(secret.path, in + "/R1.pid", 0);
  MakeFile(in + "/R2.pid", "x=2", kBob, 0644);
  Symlink(rootOnly.path(), mounted / "root", 0);
  EXPECT_EQ(RunAsRoot(in, out), "Korvanex: error while opening input-file: " + in + "/R1.pid\n");
  EXPECT_EQ(ListDirectory(out), std::vector<std::string>{"R2.pid"});
  EXPECT_EQ(ReadFile(out + "/R2.pid"), ExpectedOutputOfPlainText("R2", "x=2"));
  EXPECT_EQ(RunAsRoot(mounted / "root", out),
            "Korvanex: error while opening input-directory: " + (mounted / "root") + "\n");
  EXPECT_EQ(ListDirectory(out), std::vector<std::string>{"R2.pid"});
  ExpectUntouched(secret);
}

// In place, in bob's folder that everyone may write, root saves its own
// file twice while root's run converts it: once before the exchange, and
// once right after it, over the output. bob took every name the second
// save used to be set aside by (NAME.kept to NAME.kept100); for a name of
// 252 bytes no such name would fit at all. The first save goes back to
// the name, the second is set aside under a name bob could not foresee,
// which the message tells, and neither is removed as the run ends.
void ASetAsideSaveIsNeverLost() {
  const std::string longName = "R" + std::string(247, 'x') + ".pid";
  for (const std::string& name : {std::string("R1.pid"), longName}) {
    SCOPED_TRACE(name.size());
    TempDir dir;
    Give(dir.path(), kBob, 0777);
    MakeFile(dir / name, "x=1", 0, 0644);
    std::vector<std::string> listed{name};
    for (int i = 1; i <= 100 && name.size() < 200; ++i) {
      const std::string decoy = name + ".kept" + (i > 1 ? std::to_string(i) : "");
      MakeFile(dir / decoy, "bob's", kBob, 0644);
      listed.push_back(decoy);
    }
    MeddlingFileSystem owner(dir.path());
    owner.beforeExchange = [](const std::string& path) {
      const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
      ASSERT_GE(fd, 0);
      EXPECT_EQ(::write(fd, "\ny=2", 4), 4);
      ::close(fd);
    };
    owner.afterExchange = [&](const std::string& path) {
      WriteFile(dir / "save", "the second save");
      EXPECT_EQ(::rename((dir / "save").c_str(), path.c_str()), 0);
    };
    const std::vector<std::string> messages = ConvertInProcess(dir.path(), dir.path(), owner, BatchLimits{});
    ASSERT_EQ(messages.size(), 1u);
    const std::string said = "Korvanex: error while reading input-file: " + (dir / name) +
                             " (what stood at its name meanwhile is now " + dir.path() + "/";
    ASSERT_EQ(messages[0].substr(0, said.size()), said) << messages[0];
    ASSERT_EQ(messages[0].back(), ')');
    const std::string kept = messages[0].substr(said.size(), messages[0].size() - said.size() - 1);
    EXPECT_LE(kept.size(), 255u);
    EXPECT_EQ(ReadFile(dir / name), "x=1\ny=2");
    EXPECT_EQ(ReadFile(dir / kept), "the second save");
    listed.push_back(kept);
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(ListDirectory(dir.path()), listed) << "a run folder stayed";
  }
}

// In place, carol's program opens her file R1.pid for appending just
// before root's run exchanges it, and writes through that descriptor only
// once the run has ended: her line lands in her file, which the run put
// back (with the reading message), not in a replaced file it removed.
// R2.pid, which her viewer holds open for reading alone, is converted.
void AnEditThroughAnOpenDescriptorIsNotLost() {
  TempDir dir;
  Give(dir.path(), kCarol, 0755);
  MakeFile(dir / "R1.pid", "x=1", kCarol, 0644);
  MakeFile(dir / "R2.pid", "x=2", kCarol, 0644);
  int editor = -1;
  int viewer = -1;
  MeddlingFileSystem carol(dir.path());
  carol.beforeExchange = [&](const std::string& path) {
    if (path == dir / "R1.pid") editor = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (path == dir / "R2.pid") viewer = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  };
  EXPECT_EQ(ConvertInProcess(dir.path(), dir.path(), carol, BatchLimits{}),
            std::vector<std::string>{"Korvanex: error while reading input-file: " + (dir / "R1.pid")});
  ASSERT_GE(editor, 0);
  EXPECT_EQ(::write(editor, "\ny=2", 4), 4);
  ::close(editor);
  ASSERT_GE(viewer, 0);
  ::close(viewer);
  ExpectUntouched({dir / "R1.pid", "x=1\ny=2", kCarol, 0644});
  EXPECT_EQ(ReadFile(dir / "R2.pid"), ExpectedOutputOfPlainText("R2", "x=2"));
  EXPECT_EQ(ListDirectory(dir.path()), (std::vector<std::string>{"R1.pid", "R2.pid"}));
}

// carol's file has 51 names in her folder (hard links). Root converts the
// folder in place: every name gets its own output and no message, although
// each name's exchange changes the file's count of links, and with it the
// time of its last change, which the other names were read with.
void EveryNameOfAFileIsConverted() {
  TempDir dir;
  Give(dir.path(), kCarol, 0755);
  MakeFile(dir / "R1.pid", "x=1", kCarol, 0644);
  for (int i = 2; i <= 51; ++i) {
    ASSERT_EQ(::link((dir / "R1.pid").c_str(), (dir / ("R" + std::to_string(i) + ".pid")).c_str()), 0);
  }
  EXPECT_EQ(RunAsRoot(dir.path(), dir.path()), "");
  for (int i = 1; i <= 51; ++i) {
    const std::string key = "R" + std::to_string(i);
    SCOPED_TRACE(key);
    EXPECT_EQ(ReadFile(dir / (key + ".pid")), ExpectedOutputOfPlainText(key, "x=1"));
    ExpectNewOutput(dir / (key + ".pid"), kCarol, 0644);
  }
  EXPECT_EQ(ListDirectory(dir.path()).size(), 51u);
}

struct Scenario {
  const char* name;
  void (*run)();
};

const Scenario kScenarios[] = {
    {"ARunFolderNameProvesNothing", ARunFolderNameProvesNothing},
    {"OnlyTheRunnersLinksAreFollowed", OnlyTheRunnersLinksAreFollowed},
    {"TheOutputFolderIsHeldBeforeTheInputIsListed", TheOutputFolderIsHeldBeforeTheInputIsListed},
    {"AnAclTheOutputCannotCarryTakesItsBitsAway", AnAclTheOutputCannotCarryTakesItsBitsAway},
    {"UserAttributesStayWithTheirOwner", UserAttributesStayWithTheirOwner},
    {"NamesShowOnlyWhatTheLocalePrints", NamesShowOnlyWhatTheLocalePrints},
    {"WhereAnOutputLinkLeadsChangesNothing", WhereAnOutputLinkLeadsChangesNothing},
    {"DecoysCannotHideAnEndedRun", DecoysCannotHideAnEndedRun},
    {"ASparseInputIsNotRead", ASparseInputIsNotRead},
    {"AnOwnersEditIsNeverUndone", AnOwnersEditIsNeverUndone},
    {"AFailedExchangeBackLeavesNothingInTheRunFolder", AFailedExchangeBackLeavesNothingInTheRunFolder},
    {"AGrowingInputIsNoticedAtOnce", AGrowingInputIsNoticedAtOnce},
    {"UserAttributesGoNowhereMoreReadable", UserAttributesGoNowhereMoreReadable},
    {"TheUmaskBoundsTheAcl", TheUmaskBoundsTheAcl},
    {"TheFoldersOnTheCommandLineFollowNoOtherUsersLink", TheFoldersOnTheCommandLineFollowNoOtherUsersLink},
    {"AnotherUsersMountOwnsItsLinks", AnotherUsersMountOwnsItsLinks},
    {"AUsersMountShowsNoOwner", AUsersMountShowsNoOwner},
    {"ASetAsideSaveIsNeverLost", ASetAsideSaveIsNeverLost},
    {"EveryNameOfAFileIsConverted", EveryNameOfAFileIsConverted},
    {"AnEditThroughAnOpenDescriptorIsNotLost", AnEditThroughAnOpenDescriptorIsNotLost},
};

void PrintTo(const Scenario& scenario, std::ostream* out) { *out << scenario.name; }

class HostileRunTest : public testing::TestWithParam<Scenario> {};

TEST_P(HostileRunTest, LeaksAndLosesNothing) {
  NEEDS_ROOT();
  GetParam().run();
}

INSTANTIATE_TEST_SUITE_P(Scenarios, HostileRunTest, testing::ValuesIn(kScenarios),
                         [](const testing::TestParamInfo<Scenario>& info) { return std::string(info.param.name); });

}  // namespace
