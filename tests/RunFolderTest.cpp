// The run folder and the clean-up of ended runs, through a file system that
// tells some entries to be another user's: which folders a run empties and
// removes, and which it leaves exactly as found, without root.
#include "Opening.h"
#include "output/RunFolder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <set>
#include <string>
#include <vector>

#include "StandInFileSystem.h"
#include "TestSupport.h"
#include "output/TemporaryName.h"

namespace {

// The system's file system, but the entries named in `othersNames` are
// another user's, wherever they are looked at; `raceOnce` puts a file into
// the first folder the run makes, as another user quick enough could.
class OtherUsers : public ForwardingFileSystem {
 public:
  OtherUsers() : ForwardingFileSystem(SystemFileSystem()) {}
  Result LookAt(const Folder& folder, const std::string& name, Entry& found) override {
    Result seen = ForwardingFileSystem::LookAt(folder, name, found);
    if (othersNames.count(name) > 0) found.runners = false;
    return seen;
  }
  bool LookAtFolder(const Folder& folder, Entry& found) override {
    const bool seen = ForwardingFileSystem::LookAtFolder(folder, found);
    const std::string& text = folder.text();
    if (othersNames.count(text.substr(text.find_last_of('/') + 1)) > 0) found.runners = false;
    return seen;
  }
  Made MakeFolder(const Folder& within, const std::string& name) override {
    const Made made = ForwardingFileSystem::MakeFolder(within, name);
    if (made == Made::kMade && raceOnce) {
      raceOnce = false;
      raced = within.PathOf(name);
      WriteFile(raced + "/planted", "another user's");
    }
    return made;
  }
  bool PrivateRunFolders() const override { return privateFolders; }

  std::set<std::string> othersNames;
  bool raceOnce = false;
  std::string raced;
  bool privateFolders = true;
};

void MakeFolder(const std::string& path, mode_t mode) {
  ASSERT_EQ(::mkdir(path.c_str(), mode), 0);
  ASSERT_EQ(::chmod(path.c_str(), mode), 0);
}

// Folders named like run folders, each with one of a killed run's temporary
// files: only those this user made private and no run holds goes, and only
// where nothing else was in it.
TEST(RunFolderTest, OnlyEndedRunsOfThisUserAreCleanedUp) {
  TempDir dir;
  OtherUsers fileSystem;
  struct Case {
    const char* name;
    mode_t mode;
    bool others;
    const char* extra;  // Another file in it, which keeps it.
    bool locked;        // A running run holds its lock.
    bool removed;       // Whether the folder goes.
    bool emptied;       // Whether its temporary file goes.
  };
  const std::vector<Case> cases = {
      {".korvane-ended1.run", 0700, false, nullptr, false, true, true},
      {".korvane-notes1.run", 0700, false, "notes", false, false, true},
      {".korvane-other1.run", 0700, true, nullptr, false, false, false},
      {".korvane-open01.run", 0755, false, nullptr, false, false, false},
      {".korvane-alive1.run", 0700, false, nullptr, true, false, false},
      {"korvane-ended2.run", 0700, false, nullptr, false, false, false},  // not a run folder's name
  };
  std::vector<int> locks;
  for (const Case& c : cases) {
    const std::string folder = dir / c.name;
    MakeFolder(folder, c.mode);
    WriteFile(folder + "/.korvane-abcdef.tmp", "half an output");
    if (c.extra != nullptr) WriteFile(folder + "/" + c.extra, "kept");
    if (c.others) fileSystem.othersNames.insert(c.name);
    if (c.locked) {
      locks.push_back(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
      ASSERT_EQ(::flock(locks.back(), LOCK_EX | LOCK_NB), 0);
    }
  }
  // A link named like a run folder, to a folder of this user's like an
  // ended run's: never followed.
  MakeFolder(dir / "target", 0700);
  WriteFile(dir / "target/.korvane-abcdef.tmp", "not a run's");
  ASSERT_EQ(::symlink("target", (dir / ".korvane-link01.run").c_str()), 0);
  {
    const Folder output = FolderAt(dir.path());
    const std::unique_ptr<RunFolder> run = RunFolder::Make(fileSystem, output);
    ASSERT_TRUE(run);
    EXPECT_NE(run->folder().within(), nullptr);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Exists(dir / c.name), !c.removed);
    if (!c.removed) {
      EXPECT_EQ(Exists(dir / c.name + "/.korvane-abcdef.tmp"), !c.emptied);
    }
    if (c.extra != nullptr) {
      EXPECT_EQ(ReadFile(dir / c.name + "/" + c.extra), "kept");
    }
    struct stat info {};
    if (!c.removed) {
      ASSERT_EQ(::stat((dir / c.name).c_str(), &info), 0);
      EXPECT_EQ(info.st_mode & 07777, c.mode);
    }
  }
  EXPECT_EQ(ReadFile(dir / "target/.korvane-abcdef.tmp"), "not a run's");
  for (const int lock : locks) ::close(lock);
  // Nothing of this run is left: its own folder went with it.
  std::vector<std::string> names = ListDirectory(dir.path());
  EXPECT_EQ(names.size(), cases.size() - 1 + 2);  // the ended one went; the target and the link stay
}

// A folder that is not the one just made (another user put a file into it
// first) is left exactly as found, and the run makes another.
TEST(RunFolderTest, AFolderThatIsNotTheOneMadeIsLeftAsFound) {
  TempDir dir;
  OtherUsers fileSystem;
  fileSystem.raceOnce = true;
  const Folder output = FolderAt(dir.path());
  std::string made;
  {
    const std::unique_ptr<RunFolder> run = RunFolder::Make(fileSystem, output);
    ASSERT_TRUE(run);
    made = run->folder().text();
    EXPECT_NE(made, fileSystem.raced);
    struct stat info {};
    ASSERT_EQ(::stat(made.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);
  }
  ASSERT_FALSE(fileSystem.raced.empty());
  EXPECT_EQ(ReadFile(fileSystem.raced + "/planted"), "another user's");
  EXPECT_FALSE(Exists(made)) << "the run's own folder stayed";
}

// The system's file system, but shown as a FAT or exFAT stick shows itself
// through FUSE: every entry 0777, folders with one link, every owner the
// mount's (this user, or `others` another), and the acts that make a folder
// private are refused. Counts the folders made.
class WithoutModes : public ForwardingFileSystem {
 public:
  WithoutModes() : ForwardingFileSystem(SystemFileSystem()) {}
  Result LookAt(const Folder& folder, const std::string& name, Entry& found) override {
    Result seen = ForwardingFileSystem::LookAt(folder, name, found);
    (void)Shown(seen.done(), found);
    return seen;
  }
  bool LookAtFolder(const Folder& folder, Entry& found) override {
    return Shown(ForwardingFileSystem::LookAtFolder(folder, found), found);
  }
  bool LookAtFile(OutputFile& file, Entry& found) override {
    return Shown(ForwardingFileSystem::LookAtFile(file, found), found);
  }
  Result SetFolderMode(const Folder& folder, uint32_t) override { return Unkept(folder); }
  Result RemoveFolderExtended(const Folder& folder, const std::string&) override { return Unkept(folder); }
  Made MakeFolder(const Folder& within, const std::string& name) override {
    ++made;
    return ForwardingFileSystem::MakeFolder(within, name);
  }

  int made = 0;
  bool others = false;

 private:
  static Result Unkept(const Folder& folder) {
    return Result::Failed("fchmod", folder.text(), EPERM, Result::Why::kRefused);
  }
  bool Shown(bool seen, Entry& found) const {
    found.mode = 0777;
    found.runners = !others;
    if (found.isFolder) found.links = 1;
    return seen;
  }
};

// A run on a file system without modes: its folder is the first one made,
// the ended run's folder goes, the running one's stays.
void WhereNoModesAreKept(bool others) {
  TempDir dir;
  WithoutModes fileSystem;
  fileSystem.others = others;
  MakeFolder(dir / ".korvane-ended1.run", 0700);
  WriteFile(dir / ".korvane-ended1.run/.korvane-abcdef.tmp", "half an output");
  MakeFolder(dir / ".korvane-alive1.run", 0700);
  const int lock = ::open((dir / ".korvane-alive1.run").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
  {
    const Folder output = FolderAt(dir.path());
    const std::unique_ptr<RunFolder> run = RunFolder::Make(fileSystem, output);
    ASSERT_TRUE(run);
    ASSERT_NE(run->folder().within(), nullptr);
    EXPECT_EQ(fileSystem.made, 1) << "the first folder made was not taken";
    WriteFile(run->folder().text() + "/.korvane-ghijkl.tmp", "the run's own");
    // The ended run's folder is gone; the running one's and this run's stay.
    std::vector<std::string> names = ListDirectory(dir.path());
    EXPECT_EQ(names.size(), 2u);
    EXPECT_TRUE(Exists(dir / ".korvane-alive1.run"));
    EXPECT_TRUE(Exists(run->folder().text()));
  }
  ::close(lock);
  EXPECT_EQ(ListDirectory(dir.path()), std::vector<std::string>{".korvane-alive1.run"});
}

// Where the file system keeps no modes, the folder made is the run's folder
// as it shows, whoever the mount shows as the owner, and the folders of
// ended runs are cleaned up as they show, where their lock is free.
TEST(RunFolderTest, WhereNoModesAreKeptTheFolderMadeServes) {
  for (const bool others : {false, true}) {
    SCOPED_TRACE(others ? "mounted for another user" : "mounted for this user");
    WhereNoModesAreKept(others);
  }
}

// On a file system that keeps modes, a folder made and not taken: one that
// shows a mode it was not made with, or another owner, is not the one
// made, whatever a run on a file system without modes would take it for,
// and one whose lock another run holds is that run's:
// both stay exactly as found; the folder made that cannot be made private
// is removed at once. Either way the run makes another, and leaves nothing
// of its own.
TEST(RunFolderTest, AFolderMadeAndNotTakenIsRemovedOrLeftAsFound) {
  class Refusing : public ForwardingFileSystem {
   public:
    Refusing() : ForwardingFileSystem(SystemFileSystem()) {}
    Made MakeFolder(const Folder& within, const std::string& name) override {
      const Made made = ForwardingFileSystem::MakeFolder(within, name);
      if (made == Made::kMade && first.empty()) {
        first = within.PathOf(name);
        // Another folder of this user's, open to others, in its place.
        if (opened) {
          EXPECT_EQ(::chmod(first.c_str(), 0755), 0);
        }
      }
      return made;
    }
    bool LookAtFolder(const Folder& folder, Entry& found) override {
      const bool seen = ForwardingFileSystem::LookAtFolder(folder, found);
      if (others && folder.text() == first) found.runners = false;
      return seen;
    }
    bool TryLock(const Folder& folder) override {
      return !(lockTaken && folder.text() == first) && ForwardingFileSystem::TryLock(folder);
    }
    Result SetFolderMode(const Folder& folder, uint32_t mode) override {
      if (refused && folder.text() == first) return Result::Failed("fchmod", folder.text(), EIO);
      return ForwardingFileSystem::SetFolderMode(folder, mode);
    }
    bool opened = false;
    bool others = false;
    bool lockTaken = false;
    bool refused = false;
    std::string first;
  };
  const struct {
    const char* what;
    bool opened, others, lockTaken, refused;
    bool kept;  // Whether the first folder made stays, as found.
  } cases[] = {
      {"shows bits for others", true, false, false, false, true},
      {"shows another owner", false, true, false, false, true},
      {"its lock is held", false, false, true, false, true},
      {"cannot be made private", false, false, false, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    Refusing fileSystem;
    fileSystem.opened = c.opened;
    fileSystem.others = c.others;
    fileSystem.lockTaken = c.lockTaken;
    fileSystem.refused = c.refused;
    {
      const Folder output = FolderAt(dir.path());
      const std::unique_ptr<RunFolder> run = RunFolder::Make(fileSystem, output);
      ASSERT_TRUE(run);
      ASSERT_FALSE(fileSystem.first.empty());
      EXPECT_NE(run->folder().text(), fileSystem.first);
      EXPECT_EQ(Exists(fileSystem.first), c.kept);
      EXPECT_EQ(ListDirectory(dir.path()).size(), c.kept ? 2u : 1u) << "a probe or a folder was left";
    }
    std::vector<std::string> left = ListDirectory(dir.path());
    if (c.kept) {
      ASSERT_EQ(left.size(), 1u);
      struct stat info {};
      ASSERT_EQ(::stat(fileSystem.first.c_str(), &info), 0);
      EXPECT_EQ(info.st_mode & 07777, c.opened ? 0755u : 0700u) << "changed";
    } else {
      EXPECT_TRUE(left.empty());
    }
  }
}

// Without private run folders (as on Windows), the temporary files go into
// the output folder, and only files an ended run's record names, which the
// file system proves left, are removed there.
TEST(RunFolderTest, WithoutPrivateFoldersOnlyLeftoverFilesGo) {
  TempDir dir;
  OtherUsers fileSystem;
  fileSystem.privateFolders = false;
  // An ended run's record names what it left; only that goes, and only
  // where the file system proves it a leftover (a file, with no other name);
  // the record stays while anything it names does.
  WriteFile(dir / ".korvane-Ended1.names",
            "korvane run record\n.korvane-abcdef.tmp\n.korvane-ghijkl.tmp\n.korvane-linked.tmp\n");
  WriteFile(dir / ".korvane-abcdef.tmp", "left");
  WriteFile(dir / ".korvane-unname.tmp", "no record names it");
  WriteFile(dir / "R1.pid", "x=1");
  WriteFile(dir / ".korvane-abcdef.tmpx", "not a temporary's name");
  MakeFolder(dir / ".korvane-ghijkl.tmp", 0700);
  ASSERT_EQ(::link((dir / "R1.pid").c_str(), (dir / ".korvane-linked.tmp").c_str()), 0);
  const Folder output = FolderAt(dir.path());
  {
    const std::unique_ptr<RunFolder> run = RunFolder::Make(fileSystem, output);
    ASSERT_TRUE(run);
    EXPECT_EQ(&run->folder(), &output);
  }
  EXPECT_EQ(ListDirectory(dir.path()),
            (std::vector<std::string>{".korvane-Ended1.names", ".korvane-abcdef.tmpx", ".korvane-ghijkl.tmp",
                                      ".korvane-linked.tmp", ".korvane-unname.tmp", "R1.pid"}));
}

// Where temporary files go into the output folder itself, a folder in
// which no file can be created (read-only, on a write-protected drive) is
// found before any input is read, and said once; a name another file took
// only makes the probe try the next.
TEST(RunFolderTest, WithoutPrivateFoldersAFolderTakingNoFilesIsSaidOnce) {
  class Refusing : public OtherUsers {
   public:
    Created CreateNew(const Folder& folder, const std::string& name) override {
      Created made = Attempt(name);
      return made.result.done() ? OtherUsers::CreateNew(folder, name) : std::move(made);
    }
    Created CreateFor(const Folder& folder, const std::string& name, const std::string& security) override {
      Created made = Attempt(name);
      return made.result.done() ? OtherUsers::CreateFor(folder, name, security) : std::move(made);
    }
    // Counts a creation of `name`: its failure, or nothing where the file
    // is to be made.
    Created Attempt(const std::string& name) {
      ++creations;
      Created made;
      if (takenFirst && creations == 1) {
        made.result = Result::Failed("CreateFileA", name, 80, Result::Why::kTaken);
      } else if (refuse) {
        made.result = Result::Failed("CreateFileA", name, 19);  // Write-protected.
      }
      return made;
    }
    bool refuse = false;
    bool takenFirst = false;
    int creations = 0;
  };
  const struct {
    const char* what;
    bool refuse;
    bool takenFirst;
    bool converted;
  } cases[] = {
      {"takes new files", false, false, true},
      {"a probe's name taken", false, true, true},
      {"takes none", true, false, false},
  };
  for (const auto& c : cases) {
    TempDir in;
    TempDir out;
    for (const char* name : {"R1.pid", "R2.pid", "R3.pid"}) WriteFile(in / name, "x=1\n");
    Refusing fileSystem;
    fileSystem.privateFolders = false;
    fileSystem.refuse = c.refuse;
    fileSystem.takenFirst = c.takenFirst;
    const std::vector<std::string> messages = ConvertInProcess(in.path(), out.path(), fileSystem, BatchLimits{});
    if (c.converted) {
      EXPECT_EQ(messages, std::vector<std::string>{}) << c.what;
      EXPECT_EQ(ListDirectory(out.path()), (std::vector<std::string>{"R1.pid", "R2.pid", "R3.pid"})) << c.what;
    } else {
      EXPECT_EQ(messages, std::vector<std::string>{"Korvanex: error while opening output-directory: " + out.path()})
          << c.what;
      EXPECT_EQ(fileSystem.creations, 1) << c.what << ": nothing tried after the probe";
      EXPECT_EQ(ListDirectory(out.path()), std::vector<std::string>{}) << c.what;
    }
  }
}

}  // namespace
