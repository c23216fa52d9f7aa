#include <windows.h>

#include "platform/DeleteFile.h"
#include "platform/FileSystem.h"
#include "platform/Path.h"
#include "platform/windows/Names.h"
#include "platform/windows/WriteAll.h"

namespace {

HANDLE AsHandle(FileSystem::Handle handle) { return reinterpret_cast<HANDLE>(handle); }

class WindowsFileSystem : public FileSystem {
 public:
  size_t LongestPath() const override { return MAX_PATH - 1; }

  // Asked before anything is written, so that a target that cannot be
  // replaced gets the open message rather than a written file that cannot be
  // put in place.
  // Windows keeps no permission bits: the new file's owner and access come
  // from its directory, as a file written there would get them, and the
  // attributes found are not used.
  bool MayReplace(const std::string& target, const FileFacts&, Target& found) override {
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

  Handle CreateNew(const std::string& path, bool& exists) override {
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
  Handle CreateUnnamed(const std::string&) override { return kNoFile; }

  bool Write(Handle file, std::string_view bytes) override {
    return WriteAll(AsHandle(file), bytes.data(), bytes.size());
  }

  // Each file is flushed on its own here: there is no call that syncs many.
  bool Finish(Handle file, const OutputAttributes&) override { return ::FlushFileBuffers(AsHandle(file)) != 0; }

  bool Close(Handle file) override { return ::CloseHandle(AsHandle(file)) != 0; }

  void Abandon(Handle file) override { ::CloseHandle(AsHandle(file)); }

  // No replaced file is ever held (MayReplace).
  void Release(Handle) override {}

  // Nothing to open: every file is flushed, every move written through. No
  // run can tell whether another writes into the same folder, so none takes
  // a temporary file there for a leftover. The folder must be there.
  bool OpenDirectory(const std::string& directory) override {
    const std::string folder = directory.size() > 1 && IsPathSeparator(directory.back()) &&
                                       directory[directory.size() - 2] != ':'
                                   ? directory.substr(0, directory.size() - 1)
                                   : directory;
    const DWORD attributes = IsUsablePath(folder) ? ::GetFileAttributesA(folder.c_str()) : INVALID_FILE_ATTRIBUTES;
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
  }
  void CloseDirectory(const std::string&) override {}

  // Every file was flushed when it was finished.
  bool SyncAll(const std::string&) override { return true; }

  // One call for a new file and for a replaced one: the rename within the
  // directory is atomic, and with write-through it returns only once the move
  // is on disk. (ReplaceFileA would keep more of the old file's attributes,
  // but it fails where no file is to be replaced and can leave the files
  // under a backup name halfway.)
  // Windows tells no file numbers here: `replacing` is not looked at.
  bool Rename(const std::string& from, const std::string& to, const FileFacts*) override {
    return ::MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
  }

  bool Names(const std::string&, const FileFacts&) override { return true; }

  // No file is ever without a name here (CreateUnnamed).
  bool Link(Handle, const std::string&) override { return false; }

  // Every move was written through.
  bool SyncDirectory(const std::string&) override { return true; }

  bool Remove(const std::string& path) override { return DeleteFileA(path); }

  // Windows keeps no permission bits to mask.
  uint32_t CreationMask() override { return 0; }
};

}  // namespace

FileSystem& SystemFileSystem() {
  static WindowsFileSystem system;
  return system;
}
