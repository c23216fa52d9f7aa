// The Windows file system seam itself, under wine: what an output file's
// object holds, what a look at a target reports, what a leftover needs to
// be removed, and one rename's report of a busy target.
#include <windows.h>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "platform/FileSystem.h"
#include "platform/Folder.h"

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

bool Exists(const std::string& path) { return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Holds `path` open as another program may: no sharing at all.
HANDLE HoldWithoutSharing(const std::string& path) {
  return ::CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

TEST(WindowsFileSystemTest, ATemporaryFileIsHeldUntilItsObjectEnds) {
  Scratch dir;
  const Folder folder(dir.path());
  FileSystem& system = SystemFileSystem();
  FileSystem::Created created = system.CreateNew(folder, ".korvane-Seam01.tmp");
  ASSERT_TRUE(created.result.done()) << created.result.error();
  ASSERT_TRUE(created.file->Write("bytes"));
  ASSERT_TRUE(created.file->Finish(OutputAttributes()));
  ASSERT_TRUE(created.file->Sync());
  ASSERT_TRUE(created.file->Close());
  // Closed, and still held: no later run takes it for a leftover.
  const Result held = system.RemoveLeftover(folder, ".korvane-Seam01.tmp");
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
  // Once its object ends, nothing holds it: an ended run's leftover.
  first.file.reset();
  EXPECT_TRUE(system.RemoveLeftover(folder, ".korvane-Seam02.tmp").done());
  EXPECT_FALSE(Exists(dir / ".korvane-Seam02.tmp"));
}

// A name a user's own file may have needs the marks every temporary file is
// created with; a file without them is left exactly as it was.
TEST(WindowsFileSystemTest, AMarkedLeftoverNeedsTheTemporaryFilesMarks) {
  Scratch dir;
  const Folder folder(dir.path());
  FileSystem& system = SystemFileSystem();
  Put(dir / "~Ab3dE", "half", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY);
  Put(dir / "~notes1", "mine");
  if (!(::GetFileAttributesA((dir / "~Ab3dE").c_str()) & FILE_ATTRIBUTE_HIDDEN)) {
    GTEST_SKIP() << "this file system keeps no hidden attribute here";
  }
  EXPECT_FALSE(system.RemoveMarkedLeftover(folder, "~notes1").done());
  EXPECT_TRUE(Exists(dir / "~notes1"));
  // Held by another program: stays, marks or not.
  const HANDLE holder = HoldWithoutSharing(dir / "~Ab3dE");
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(system.RemoveMarkedLeftover(folder, "~Ab3dE").done());
  ::CloseHandle(holder);
  EXPECT_TRUE(Exists(dir / "~Ab3dE"));
  EXPECT_TRUE(system.RemoveMarkedLeftover(folder, "~Ab3dE").done());
  EXPECT_FALSE(Exists(dir / "~Ab3dE"));
  // A folder is never taken for a leftover.
  ASSERT_TRUE(::CreateDirectoryA((dir / ".korvane-Fold01.tmp").c_str(), nullptr));
  EXPECT_FALSE(system.RemoveLeftover(folder, ".korvane-Fold01.tmp").done());
  EXPECT_TRUE(Exists(dir / ".korvane-Fold01.tmp"));
}

TEST(WindowsFileSystemTest, TheLookAtATargetReportsFacts) {
  Scratch dir;
  const Folder folder(dir.path());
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
  // Held without delete sharing by another program: the look fails with
  // the system's error.
  const HANDLE holder = HoldWithoutSharing(dir / "file.pid");
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  const Result held = system.LookAtTarget(folder, "file.pid", found);
  EXPECT_FALSE(held.done());
  EXPECT_EQ(held.error(), ERROR_SHARING_VIOLATION);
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

TEST(WindowsFileSystemTest, TheListingTellsFilesFromFolders) {
  Scratch dir;
  const Folder folder(dir.path());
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
