#include <windows.h>

#include "output/ReplaceKeepingAttributes.h"
#include "output/TemporaryName.h"
#include "platform/DeleteFile.h"
#include "platform/FileSystem.h"
#include "platform/Path.h"
#include "platform/windows/Names.h"
#include "platform/windows/WriteAll.h"

namespace {

HANDLE AsHandle(FileSystem::Handle handle) { return reinterpret_cast<HANDLE>(handle); }

bool MoveWrittenThrough(const std::string& from, const std::string& to, DWORD flags) {
  return ::MoveFileExA(from.c_str(), to.c_str(), flags | MOVEFILE_WRITE_THROUGH) != 0;
}

// A temporary name beside `path` that no file has: one is made there
// exclusively and removed again, so that a backup never replaces a file that
// stands (another run's temporary file, a leftover), and ReplaceFileA finds
// the name free, as not every version of it replaces a backup that stands.
// Empty when no such name could be found.
std::string FreeBackupName(const std::string& path) {
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    const std::string name = TemporaryPathBeside(path, attempt, MAX_PATH - 1);
    const HANDLE file = ::CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      ::CloseHandle(file);
      return name;
    }
    if (::GetLastError() != ERROR_FILE_EXISTS) break;
  }
  return std::string();
}

// ReplaceFileA and the moves around it. What each failure of ReplaceFileA
// leaves is documented per error code; with a backup name given, every code
// but ERROR_UNABLE_TO_MOVE_REPLACEMENT_2 leaves each file under its own name.
class SystemReplaceCalls : public ReplaceCalls {
 public:
  Outcome Replace(const std::string& target, const std::string& replacement, const std::string& backup) override {
    if (::ReplaceFileA(target.c_str(), replacement.c_str(), backup.c_str(), REPLACEFILE_IGNORE_MERGE_ERRORS,
                       nullptr, nullptr)) {
      return Outcome::kReplaced;
    }
    switch (::GetLastError()) {
      case ERROR_FILE_NOT_FOUND:
        return Outcome::kNoTarget;
      case ERROR_UNABLE_TO_MOVE_REPLACEMENT_2:
        return Outcome::kTargetAtBackup;
      default:
        return Outcome::kNothingChanged;
    }
  }
  bool Move(const std::string& from, const std::string& to) override { return MoveWrittenThrough(from, to, 0); }
  bool MoveReplacing(const std::string& from, const std::string& to) override {
    return MoveWrittenThrough(from, to, MOVEFILE_REPLACE_EXISTING);
  }
  bool Delete(const std::string& path) override { return DeleteFileA(path); }
};

// The attributes a replaced file keeps; archive is set whatever it was, as
// the bytes changed and a backup program must see that.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// Gives the file at `path`, which has just replaced the file described by
// `old`, that file's kept attributes and creation time where the system's
// replace did not (wine's keeps neither), and flushes it: ReplaceFileA has
// no write-through, and the run must end with every output on disk. Its
// bytes were on disk before it took the path, so a failure here leaves a
// whole file either way; it is not reported, as nothing could be undone.
void KeepAndFlush(const std::string& path, const WIN32_FILE_ATTRIBUTE_DATA& old) {
  const HANDLE file = ::CreateFileA(path.c_str(), GENERIC_WRITE | FILE_WRITE_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  FILE_BASIC_INFO now;
  if (::GetFileInformationByHandleEx(file, FileBasicInfo, &now, sizeof now)) {
    FILE_BASIC_INFO kept = now;
    kept.CreationTime.LowPart = old.ftCreationTime.dwLowDateTime;
    kept.CreationTime.HighPart = static_cast<LONG>(old.ftCreationTime.dwHighDateTime);
    kept.FileAttributes = (now.FileAttributes & ~kKeptAttributes) | (old.dwFileAttributes & kKeptAttributes) |
                          FILE_ATTRIBUTE_ARCHIVE;
    if (kept.FileAttributes != now.FileAttributes || kept.CreationTime.QuadPart != now.CreationTime.QuadPart) {
      ::SetFileInformationByHandle(file, FileBasicInfo, &kept, sizeof kept);
    }
  }
  ::FlushFileBuffers(file);
  ::CloseHandle(file);
}

class WindowsFileSystem : public FileSystem {
 public:
  size_t LongestPath() const override { return MAX_PATH - 1; }

  // Asked before anything is written, so that a target that cannot be
  // replaced gets the open message rather than a written file that cannot be
  // put in place.
  // Windows keeps no permission bits: a new file's owner and access come
  // from its directory, as a file written there would get them; a replaced
  // file keeps its own (Rename).
  bool MayReplace(const Folder& folder, const std::string& name, const FileFacts&, Target& found) override {
    const std::string target = folder.PathOf(name);
    found = Target();
    found.standing = Standing::kOther;
    if (!IsUsablePath(target)) return false;
    const DWORD attributes = ::GetFileAttributesA(target.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return ::GetLastError() == ERROR_FILE_NOT_FOUND;
    if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) return false;
    // Another program that holds the file open without letting it be
    // deleted would make the final move fail.
    const HANDLE probe = ::CreateFileA(target.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe == INVALID_HANDLE_VALUE) return false;
    ::CloseHandle(probe);
    return true;
  }

  Handle CreateNew(const Folder& folder, const std::string& name, bool& exists) override {
    const std::string path = folder.PathOf(name);
    exists = false;
    if (!IsUsablePath(path)) return kNoFile;
    const HANDLE file =
        ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      exists = ::GetLastError() == ERROR_FILE_EXISTS;
      return kNoFile;
    }
    return reinterpret_cast<Handle>(file);
  }

  // Files without names are for Linux.
  Handle CreateUnnamed(const Folder&) override { return kNoFile; }

  bool Write(Handle file, std::string_view bytes) override {
    return WriteAll(AsHandle(file), bytes.data(), bytes.size());
  }

  // Each file is flushed on its own here: there is no call that syncs many.
  bool Finish(Handle file, const OutputAttributes&) override { return ::FlushFileBuffers(AsHandle(file)) != 0; }

  bool Close(Handle file) override { return ::CloseHandle(AsHandle(file)) != 0; }

  void Abandon(Handle file) override { ::CloseHandle(AsHandle(file)); }

  // No replaced file is ever held (MayReplace).
  void Release(Handle) override {}

  // Nothing to make: every file is flushed, every move written through. No
  // run can tell whether another writes into the same folder, so none takes
  // a temporary file there for a leftover. Temporary files go into the
  // output folder itself, which must be there.
  std::unique_ptr<Folder> MakeRunFolder(const Folder& output, const RunNames&) override {
    auto run = std::make_unique<Folder>(output.text());
    if (!run->is_open()) run.reset();
    return run;
  }

  // Every file was flushed when it was finished.
  bool SyncAll(const Folder&) override { return true; }

  // A new file is moved into place with one call, which with write-through
  // returns once the move is on disk. A file that stands there is replaced
  // so that it keeps its security descriptor, attributes, creation time and
  // named streams, as it would if it had been rewritten
  // (ReplaceKeepingAttributes), and is then flushed (KeepAndFlush).
  // Windows tells no file numbers here: `replacing` is not looked at.
  bool Rename(const Folder& fromFolder, const std::string& fromName, const Folder& toFolder,
              const std::string& toName, const FileFacts*) override {
    const std::string from = fromFolder.PathOf(fromName);
    const std::string to = toFolder.PathOf(toName);
    WIN32_FILE_ATTRIBUTE_DATA old;
    if (!::GetFileAttributesExA(to.c_str(), GetFileExInfoStandard, &old)) {
      if (::GetLastError() == ERROR_FILE_NOT_FOUND) return MoveWrittenThrough(from, to, MOVEFILE_REPLACE_EXISTING);
      return false;
    }
    const std::string backup = FreeBackupName(to);
    if (backup.empty()) return false;
    SystemReplaceCalls calls;
    if (!ReplaceKeepingAttributes(calls, to, from, backup)) return false;
    KeepAndFlush(to, old);
    return true;
  }

  bool Names(const Folder&, const std::string&, const FileFacts&) override { return true; }

  // No file is ever without a name here (CreateUnnamed).
  bool Link(Handle, const Folder&, const std::string&) override { return false; }

  // Every move was written through.
  bool SyncDirectory(const Folder&) override { return true; }

  bool Remove(const Folder& folder, const std::string& name) override { return DeleteFileA(folder.PathOf(name)); }

  // Windows keeps no permission bits to mask.
  uint32_t CreationMask() override { return 0; }
};

}  // namespace

FileSystem& SystemFileSystem() {
  static WindowsFileSystem system;
  return system;
}
