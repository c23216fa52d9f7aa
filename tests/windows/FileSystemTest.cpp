// The Windows file system seam itself, under wine: what an output file's
// object holds, what a look at a target reports, what a leftover needs to
// be removed, and one rename's report of a busy target.
#include <windows.h>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "Opening.h"
#include "output/Leftover.h"
#include "output/PutInPlace.h"
#include "streams/FileInput.h"
#include "system/FileSystem.h"
#include "system/Folder.h"
#include "system/windows/KeptAttributes.h"

namespace {

// A fresh folder under the system's temporary folder, removed with what is
// in it at the end.
class Scratch {
 public:
  Scratch() {
    char base[MAX_PATH];
    ::GetTempPathA(MAX_PATH, base);
    for (unsigned i = 0; path_.empty() && i < 1000; ++i) {
      const std::string path = std::string(base) + "korvane-seam-" + std::to_string(::GetCurrentProcessId()) + "-" +
                               std::to_string(i);
      if (::CreateDirectoryA(path.c_str(), nullptr)) path_ = path;
    }
  }
  ~Scratch() {
    WIN32_FIND_DATAA found;
    const HANDLE search = ::FindFirstFileA((path_ + "\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        const std::string path = path_ + "\\" + found.cFileName;
        ::SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
          ::RemoveDirectoryA(path.c_str());
        } else {
          ::DeleteFileA(path.c_str());
        }
      } while (::FindNextFileA(search, &found));
      ::FindClose(search);
    }
    ::RemoveDirectoryA(path_.c_str());
  }
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "\\" + name; }

 private:
  std::string path_;
};

void Put(const std::string& path, const std::string& bytes, DWORD attributes = FILE_ATTRIBUTE_NORMAL) {
  const HANDLE file = ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, attributes, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
  DWORD written = 0;
  ASSERT_TRUE(::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
  ::CloseHandle(file);
}

std::string Get(const std::string& path) {
  const HANDLE file = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return "(none)";
  char bytes[256];
  DWORD got = 0;
  const BOOL read = ::ReadFile(file, bytes, sizeof bytes, &got, nullptr);
  ::CloseHandle(file);
  return read ? std::string(bytes, got) : "(unreadable)";
}

// Opens `path` for appending as cmd's ">>" does: for writing, sharing
// reading and writing.
HANDLE OpenAsAppender(const std::string& path) {
  return ::CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool Exists(const std::string& path) { return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Holds `path` open as another program may: no sharing at all.
HANDLE HoldWithoutSharing(const std::string& path) {
  return ::CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

TEST(WindowsFileSystemTest, ATemporaryFileIsHeldUntilItsObjectEnds) {
  Scratch dir;
  const Folder folder = FolderAt(dir.path());
  FileSystem& system = SystemFileSystem();
  FileSystem::Created created = system.CreateNew(folder, ".korvane-Seam01.tmp");
  ASSERT_TRUE(created.result.done()) << created.result.error();
  ASSERT_TRUE(created.file->Write("bytes"));
  ASSERT_TRUE(created.file->Finish(OutputAttributes()));
  ASSERT_TRUE(created.file->Sync());
  ASSERT_TRUE(created.file->Close());
  // Closed, and still held: no later run takes it for a leftover.
  const Result held = RemoveLeftover(system, folder, ".korvane-Seam01.tmp");
  EXPECT_FALSE(held.done());
  EXPECT_EQ(held.error(), ERROR_SHARING_VIOLATION);
  EXPECT_TRUE(Exists(dir / ".korvane-Seam01.tmp"));
  // It takes its name while held; then its object ends.
  ASSERT_TRUE(system.Rename(folder, ".korvane-Seam01.tmp", folder, "R1.pid").done());
  created.file.reset();
  EXPECT_TRUE(Exists(dir / "R1.pid"));
  // A second with the same name is refused as taken.
  FileSystem::Created first = system.CreateNew(folder, ".korvane-Seam02.tmp");
  ASSERT_TRUE(first.result.done());
  const FileSystem::Created second = system.CreateNew(folder, ".korvane-Seam02.tmp");
  EXPECT_EQ(second.file, nullptr);
  EXPECT_EQ(second.result.why(), Result::Why::kTaken);
  EXPECT_EQ(second.result.error(), ERROR_FILE_EXISTS);
  // Once its object ends, nothing holds it: it can go as an ended run's
  // leftover (where that run's record names it).
  first.file.reset();
  EXPECT_TRUE(RemoveLeftover(system, folder, ".korvane-Seam02.tmp").done());
  EXPECT_FALSE(Exists(dir / ".korvane-Seam02.tmp"));
}

// What proves a leftover the run's record names: a
// regular file that nothing holds goes; one another program holds, or a
// folder, stays.
TEST(WindowsFileSystemTest, ALeftoverGoesOnlyWhereNothingHoldsIt) {
  Scratch dir;
  const Folder folder = FolderAt(dir.path());
  FileSystem& system = SystemFileSystem();
  for (const char* left : {"~Ab3dE", ".korvane-Left01.tmp"}) {
    Put(dir / left, "half", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY);
    const HANDLE holder = HoldWithoutSharing(dir / left);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(RemoveLeftover(system, folder, left).done()) << left;
    EXPECT_TRUE(Exists(dir / left)) << left;
    ::CloseHandle(holder);
    EXPECT_TRUE(RemoveLeftover(system, folder, left).done()) << left;
    EXPECT_FALSE(Exists(dir / left)) << left;
  }
  ASSERT_TRUE(::CreateDirectoryA((dir / ".korvane-Fold01.tmp").c_str(), nullptr));
  EXPECT_FALSE(RemoveLeftover(system, folder, ".korvane-Fold01.tmp").done());
  EXPECT_TRUE(Exists(dir / ".korvane-Fold01.tmp"));
}

TEST(WindowsFileSystemTest, TheLookAtATargetReportsFacts) {
  Scratch dir;
  const Folder folder = FolderAt(dir.path());
  FileSystem& system = SystemFileSystem();
  Put(dir / "file.pid", "x", FILE_ATTRIBUTE_HIDDEN);
  Put(dir / "read-only.pid", "x", FILE_ATTRIBUTE_READONLY);
  ASSERT_TRUE(::CreateDirectoryA((dir / "folder.pid").c_str(), nullptr));
  FileSystem::Target found;
  ASSERT_TRUE(system.LookAtTarget(folder, "none.pid", found).done());
  EXPECT_EQ(found.standing, FileSystem::Standing::kNothing);
  ASSERT_TRUE(system.LookAtTarget(folder, "folder.pid", found).done());
  EXPECT_EQ(found.standing, FileSystem::Standing::kFolder);
  ASSERT_TRUE(system.LookAtTarget(folder, "read-only.pid", found).done());
  EXPECT_EQ(found.standing, FileSystem::Standing::kFile);
  EXPECT_TRUE(found.readOnly);
  ASSERT_TRUE(system.LookAtTarget(folder, "file.pid", found).done());
  EXPECT_EQ(found.standing, FileSystem::Standing::kFile);
  EXPECT_FALSE(found.readOnly);
  EXPECT_FALSE(found.attributes.extended.empty()) << "what the replaced file keeps";
  EXPECT_FALSE(found.inUse);
  EXPECT_NE(found.id, FileId()) << "which file it is";
  // Held without delete sharing by another program: looked at all the
  // same, and reported in use.
  const HANDLE holder = HoldWithoutSharing(dir / "file.pid");
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  const Result held = system.LookAtTarget(folder, "file.pid", found);
  EXPECT_TRUE(held.done()) << held.error();
  EXPECT_EQ(found.standing, FileSystem::Standing::kFile);
  EXPECT_TRUE(found.inUse);
  // One rename onto it: busy, reported at once.
  FileSystem::Created created = system.CreateNew(folder, ".korvane-Seam03.tmp");
  ASSERT_TRUE(created.result.done());
  const Result busy = system.Rename(folder, ".korvane-Seam03.tmp", folder, "file.pid");
  ::CloseHandle(holder);
  EXPECT_EQ(busy.why(), Result::Why::kBusy) << busy.error();
  // A name that cannot name a file.
  const Result unusable = system.LookAtTarget(folder, "a?b.pid", found);
  EXPECT_FALSE(unusable.done());
  EXPECT_EQ(unusable.error(), ERROR_INVALID_NAME);
}

// A look tells whether the file found is stored under the name looked at,
// or was reached through another of its names: its 8.3 short name, its
// name in another letter case. A move that may not replace finds a file
// at any of its names.
TEST(WindowsFileSystemTest, TheLookTellsAFileReachedThroughAnotherOfItsNames) {
  Scratch dir;
  const Folder folder = FolderAt(dir.path());
  FileSystem& system = SystemFileSystem();
  Put(dir / "RobotParameters.pid", "x", FILE_ATTRIBUTE_NORMAL);
  char shortPath[MAX_PATH] = "";
  const DWORD shortLength = ::GetShortPathNameA((dir / "RobotParameters.pid").c_str(), shortPath, MAX_PATH);
  const std::string shortFull(shortPath, shortLength);
  const std::string shortName = shortFull.substr(shortFull.find_last_of('\\') + 1);
  using Named = FileSystem::Target::Named;
  const struct {
    std::string name;
    Named named;
  } cases[] = {
      {"RobotParameters.pid", Named::kItself},
      {"robotparameters.pid", Named::kOtherwise},
      {"ROBOTPARAMETERS.PID", Named::kOtherwise},
      {shortName, shortName == "RobotParameters.pid" ? Named::kItself : Named::kOtherwise},
  };
  for (const auto& c : cases) {
    FileSystem::Target found;
    ASSERT_TRUE(system.LookAtTarget(folder, c.name, found).done()) << c.name;
    EXPECT_EQ(found.standing, FileSystem::Standing::kFile) << c.name;
    EXPECT_EQ(found.named, c.named) << c.name;
    FileSystem::Created created = system.CreateNew(folder, ".korvane-Alias1.tmp");
    ASSERT_TRUE(created.result.done());
    created.file.reset();
    const Result moved = system.MoveIfFree(folder, ".korvane-Alias1.tmp", folder, c.name);
    EXPECT_EQ(moved.why(), Result::Why::kTaken) << c.name;
    ASSERT_TRUE(system.Remove(folder, ".korvane-Alias1.tmp").done());
  }
  EXPECT_EQ(Get(dir / "RobotParameters.pid"), "x");
}

// In place, the input is held so that no writer gets in: one that tries is
// refused, one that came first keeps the hold from being taken, and what
// the hold shows is what the input was read as.
TEST(WindowsFileSystemTest, AHeldInputKeepsWritersOut) {
  Scratch dir;
  const Folder folder = FolderAt(dir.path());
  FileSystem& system = SystemFileSystem();
  Put(dir / "R1.pid", "old");
  std::unique_ptr<InputFile> file = InputAt(folder, "R1.pid");
  ASSERT_TRUE(file);
  FileTextInput input(std::move(file));
  const FileFacts& read = input.Facts();
  ASSERT_TRUE(read.identified);
  FileSystem::Target target;
  ASSERT_TRUE(system.LookAtTarget(folder, "R1.pid", target).done());
  EXPECT_EQ(target.id, read.id) << "the input is known at its output's name";

  FileSystem::Holding holding = system.HoldInput(folder, "R1.pid");
  ASSERT_TRUE(holding.result.done()) << holding.result.error();
  const HANDLE refused = OpenAsAppender(dir / "R1.pid");
  EXPECT_EQ(refused, INVALID_HANDLE_VALUE) << "a writer while the input is held";
  if (refused != INVALID_HANDLE_VALUE) ::CloseHandle(refused);
  EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  Entry seen;
  ASSERT_TRUE(holding.file->LookAt(seen).done());
  EXPECT_TRUE(IsAsRead(seen, read, true));
  ASSERT_TRUE(system.LookAtTarget(folder, "R1.pid", target).done());
  EXPECT_FALSE(target.inUse) << "the run's own hold lets the file be replaced";
  holding.file.reset();

  // A writer that came first: no hold, and once it wrote, the file is not
  // as read.
  const HANDLE writer = OpenAsAppender(dir / "R1.pid");
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  const FileSystem::Holding busy = system.HoldInput(folder, "R1.pid");
  EXPECT_EQ(busy.file, nullptr);
  EXPECT_EQ(busy.result.why(), Result::Why::kBusy);
  EXPECT_EQ(busy.result.error(), ERROR_SHARING_VIOLATION);
  ::SetFilePointer(writer, 0, nullptr, FILE_END);
  DWORD written = 0;
  ASSERT_TRUE(::WriteFile(writer, "+", 1, &written, nullptr));
  ::CloseHandle(writer);
  holding = system.HoldInput(folder, "R1.pid");
  ASSERT_TRUE(holding.result.done());
  ASSERT_TRUE(holding.file->LookAt(seen).done());
  EXPECT_FALSE(IsAsRead(seen, read, true)) << "appended to";

  // Replaced while held where the system can; else refused, and nothing
  // moved.
  FileSystem::Created created = system.CreateNew(folder, ".korvane-Seam04.tmp");
  ASSERT_TRUE(created.result.done());
  ASSERT_TRUE(created.file->Write("new"));
  ASSERT_TRUE(created.file->Close());
  const Result renamed = system.RenameOntoHeld(folder, ".korvane-Seam04.tmp", folder, "R1.pid");
  if (renamed.done()) {
    EXPECT_EQ(Get(dir / "R1.pid"), "new");
  } else {
    EXPECT_EQ(renamed.why(), Result::Why::kUnsupported) << renamed.operation() << " " << renamed.error();
    EXPECT_EQ(Get(dir / "R1.pid"), "old+");
    // Asked once more: refused at once, as learnt.
    EXPECT_EQ(system.RenameOntoHeld(folder, ".korvane-Seam04.tmp", folder, "R1.pid").why(),
              Result::Why::kUnsupported);
  }
  holding.file.reset();
  created.file.reset();
}

// The folders of a run are held: no program renames or removes them while
// it goes on; one another program holds so that it cannot be held is not
// opened.
TEST(WindowsFileSystemTest, AFolderIsHeldAgainstRenaming) {
  Scratch dir;
  ASSERT_TRUE(::CreateDirectoryA((dir / "in").c_str(), nullptr));
  {
    const Folder held = FolderAt(dir / "in");
    ASSERT_TRUE(held.is_open());
    EXPECT_FALSE(::MoveFileExA((dir / "in").c_str(), (dir / "moved").c_str(), 0));
    EXPECT_FALSE(::RemoveDirectoryA((dir / "in").c_str()));
    EXPECT_TRUE(Exists(dir / "in"));
    const Folder again = FolderAt(dir / "in");
    EXPECT_TRUE(again.is_open()) << "in place, the same folder is opened twice";
  }
  EXPECT_TRUE(::MoveFileExA((dir / "in").c_str(), (dir / "moved").c_str(), 0));
  const HANDLE holder = ::CreateFileA((dir / "moved").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  // Each folder not opened keeps its cause: the system's error, or a file
  // found where a folder was to be.
  const FileSystem::OpenedFolder moved = SystemFileSystem().OpenFolderByText(dir / "moved");
  EXPECT_FALSE(moved.folder.is_open());
  EXPECT_EQ(moved.result.error(), ERROR_SHARING_VIOLATION);
  ::CloseHandle(holder);
  const FileSystem::OpenedFolder none = SystemFileSystem().OpenFolderByText(dir / "none");
  EXPECT_FALSE(none.folder.is_open());
  EXPECT_EQ(none.result.error(), ERROR_FILE_NOT_FOUND);
  Put(dir / "file", "x");
  const FileSystem::OpenedFolder file = SystemFileSystem().OpenFolderByText(dir / "file");
  EXPECT_FALSE(file.folder.is_open());
  // Opened by its text with a separator after it, a file is refused by the
  // system itself.
  EXPECT_GT(file.result.error(), 0);
}

TEST(WindowsFileSystemTest, TheListingTellsFilesFromFolders) {
  Scratch dir;
  const Folder folder = FolderAt(dir.path());
  Put(dir / "a.pid", "x");
  ASSERT_TRUE(::CreateDirectoryA((dir / "sub").c_str(), nullptr));
  std::map<std::string, FileSystem::Listed> listed;
  ASSERT_TRUE(SystemFileSystem().List(folder, [&](std::string_view name, FileSystem::Listed kind) {
    listed[std::string(name)] = kind;
  }));
  EXPECT_EQ(listed, (std::map<std::string, FileSystem::Listed>{{"a.pid", FileSystem::Listed::kFile},
                                                                {"sub", FileSystem::Listed::kFolder}}));
}

}  // namespace
