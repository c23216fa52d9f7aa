// The Windows file system under the safe output file.
//
// An output is written to a temporary file beside its target, created
// hidden and temporary, and held open by this process from its creation
// until it has taken its path or been removed. Once its bytes are complete
// it is given what the replaced file keeps (its hidden, system and
// not-content-indexed attributes, its creation time, and its owner and ACL
// where they are its own rather than inherited from the folder), all
// through its handle, then flushed once; one MoveFileExA with
// REPLACE_EXISTING puts it in place. That move is a single rename in the
// file system: whenever the process ends, the target holds its old bytes or
// its new ones, never nothing.
//
// Holding each temporary file open tells this run's from an ended run's: a
// later run removes a temporary file only when it can open it for itself
// alone, which it cannot while any process (this run, or another program)
// has it open (RemoveLeftover).
#include <windows.h>

#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/DeleteFile.h"
#include "platform/FileSystem.h"
#include "platform/Path.h"
#include "platform/windows/Names.h"
#include "platform/windows/WriteAll.h"

namespace {

HANDLE AsHandle(FileSystem::Handle handle) { return reinterpret_cast<HANDLE>(handle); }

// What a replaced file passes on to its replacement, carried from MayReplace
// to Finish as entries of OutputAttributes::extended (the system keeps no
// permission bits or owners of the POSIX kind here).
constexpr char kAttributesEntry[] = "windows.attributes";  // DWORD: the kept attribute bits.
constexpr char kCreatedEntry[] = "windows.created";        // LARGE_INTEGER: the creation time.
constexpr char kSecurityEntry[] = "windows.security";      // Self-relative descriptor: owner and DACL.

// The attributes a replaced file keeps. Archive is set whatever it was, as
// the bytes changed and a backup program must see that.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// A temporary file is hidden from Explorer and marked as short-lived (the
// system may keep it in memory until it is flushed) until it is finished.
constexpr DWORD kTemporaryAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY;

template <typename T>
std::string BytesOf(const T& value) {
  return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

template <typename T>
bool ValueOf(const std::string& bytes, T& value) {
  if (bytes.size() != sizeof value) return false;
  std::memcpy(&value, bytes.data(), sizeof value);
  return true;
}

// Whether the DACL of `descriptor` is the file's own: protected from
// inheritance, or holding an entry that was not inherited from the folder.
// A DACL made only of inherited entries is what a new file in the same
// folder gets anyway.
bool HasOwnAcl(PSECURITY_DESCRIPTOR descriptor) {
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  if (!::GetSecurityDescriptorControl(descriptor, &control, &revision)) return false;
  BOOL present = FALSE;
  BOOL defaulted = FALSE;
  PACL acl = nullptr;
  if (!::GetSecurityDescriptorDacl(descriptor, &present, &acl, &defaulted) || !present) return false;
  if (control & SE_DACL_PROTECTED) return true;
  if (acl == nullptr) return true;  // A null DACL grants everyone everything: the file's own choice.
  for (DWORD i = 0; i < acl->AceCount; ++i) {
    void* ace = nullptr;
    if (::GetAce(acl, i, &ace) && !(static_cast<ACE_HEADER*>(ace)->AceFlags & INHERITED_ACE)) return true;
  }
  return false;
}

// The owner and DACL of the open `file` as a self-relative descriptor;
// empty when they cannot be read.
std::string SecurityOf(HANDLE file) {
  std::vector<char> buffer(1024);
  DWORD needed = 0;
  const SECURITY_INFORMATION which = OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
  if (!::GetKernelObjectSecurity(file, which, buffer.data(), static_cast<DWORD>(buffer.size()), &needed)) {
    if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER) return std::string();
    buffer.resize(needed);
    if (!::GetKernelObjectSecurity(file, which, buffer.data(), static_cast<DWORD>(buffer.size()), &needed)) {
      return std::string();
    }
  }
  return std::string(buffer.data(), ::GetSecurityDescriptorLength(buffer.data()));
}

// The owner and DACL of the open `file`, when the DACL is the file's own;
// empty otherwise, or when they cannot be read.
std::string OwnSecurity(HANDLE file) {
  std::string security = SecurityOf(file);
  if (security.empty() || !HasOwnAcl(security.data())) return std::string();
  return security;
}

// Gives the open `file` the owner and DACL of `descriptor`, as read from
// the replaced file, inherited entries and protection included: the output
// is made in the same folder, which would pass it the same entries. The
// DACL must be given: without it the output could be open to users the
// replaced file kept out. The owner is given where this user may give it
// (another user's needs the restore privilege); else the output is this
// user's, as any file this user makes.
bool GiveSecurity(HANDLE file, std::string& descriptor) {
  // Where the new file has them already (the same entries come from the
  // folder), nothing is changed.
  if (SecurityOf(file) == descriptor) return true;
  return ::SetKernelObjectSecurity(file, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                   descriptor.data()) ||
         ::SetKernelObjectSecurity(file, DACL_SECURITY_INFORMATION, descriptor.data());
}

// The temporary files this process holds open, by path, once their writer
// closed them (Close): they stay held until they have taken their path
// (Rename) or are removed (Remove).
class HeldTemporaries {
 public:
  void Hold(const std::string& path, HANDLE file) {
    const std::lock_guard<std::mutex> lock(lock_);
    held_[path] = file;
  }
  // Lets go of the file held at `path`, if any.
  void LetGo(const std::string& path) {
    HANDLE file = INVALID_HANDLE_VALUE;
    {
      const std::lock_guard<std::mutex> lock(lock_);
      const auto found = held_.find(path);
      if (found == held_.end()) return;
      file = found->second;
      held_.erase(found);
    }
    ::CloseHandle(file);
  }

 private:
  std::mutex lock_;
  std::unordered_map<std::string, HANDLE> held_;
};

// Where a file was created, so that Close can hold it under its path.
class CreatedPaths {
 public:
  void Add(HANDLE file, const std::string& path) {
    const std::lock_guard<std::mutex> lock(lock_);
    paths_[file] = path;
  }
  // The path `file` was created at (and forgets it); empty if unknown.
  std::string Take(HANDLE file) {
    const std::lock_guard<std::mutex> lock(lock_);
    const auto found = paths_.find(file);
    if (found == paths_.end()) return std::string();
    std::string path = std::move(found->second);
    paths_.erase(found);
    return path;
  }

 private:
  std::mutex lock_;
  std::unordered_map<HANDLE, std::string> paths_;
};

class WindowsFileSystem : public FileSystem {
 public:
  size_t LongestPath() const override { return MAX_PATH - 1; }

  // One open of the target, which looks at it and reads what it keeps.
  // Asked before anything is written, so that a target that cannot be
  // replaced gets the open message rather than a written file that cannot be
  // put in place: a directory, a read-only file, or a file another program
  // holds open without letting it be deleted (the final move would fail).
  // Windows keeps no permission bits: a new file's owner and access come
  // from its folder, as a file written there would get them.
  bool MayReplace(const Folder& folder, const std::string& name, const FileFacts&, Target& found) override {
    const std::string target = folder.PathOf(name);
    found = Target();
    found.standing = Standing::kOther;
    if (!IsUsablePath(target)) return false;
    const HANDLE file = ::CreateFileA(target.c_str(), DELETE | READ_CONTROL | FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      if (::GetLastError() != ERROR_FILE_NOT_FOUND) return false;
      found.standing = Standing::kNothing;
      return true;
    }
    // The basic information only: what GetFileInformationByHandle tells
    // besides (the volume's serial number) costs a question to the volume.
    FILE_BASIC_INFO info;
    const bool looked = ::GetFileInformationByHandleEx(file, FileBasicInfo, &info, sizeof info) != 0;
    if (!looked || (info.FileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY))) {
      ::CloseHandle(file);
      return false;
    }
    // A link (a reparse point) is replaced, and passes nothing on.
    if (!(info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
      found.standing = Standing::kFile;
      auto& kept = found.attributes.extended;
      const DWORD attributes = info.FileAttributes & kKeptAttributes;
      kept.emplace_back(kAttributesEntry, BytesOf(attributes));
      kept.emplace_back(kCreatedEntry, BytesOf(info.CreationTime));
      std::string security = OwnSecurity(file);
      if (!security.empty()) kept.emplace_back(kSecurityEntry, std::move(security));
    }
    ::CloseHandle(file);
    return true;
  }

  // Created hidden and temporary, shared for reading (a virus scanner's
  // look) and for the move that puts it in place (MoveFileExA opens it to
  // rename it), never for writing: nobody else changes its bytes.
  Handle CreateNew(const Folder& folder, const std::string& name, bool& exists) override {
    const std::string path = folder.PathOf(name);
    exists = false;
    if (!IsUsablePath(path)) return kNoFile;
    HANDLE file = INVALID_HANDLE_VALUE;
    // WRITE_OWNER is asked for where the folder grants it, to give the
    // output the replaced file's owner.
    for (const DWORD owner : {static_cast<DWORD>(WRITE_OWNER), static_cast<DWORD>(0)}) {
      file = ::CreateFileA(path.c_str(), GENERIC_WRITE | READ_CONTROL | WRITE_DAC | owner,
                           FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW, kTemporaryAttributes, nullptr);
      if (file != INVALID_HANDLE_VALUE || ::GetLastError() != ERROR_ACCESS_DENIED) break;
    }
    if (file == INVALID_HANDLE_VALUE) {
      exists = ::GetLastError() == ERROR_FILE_EXISTS;
      return kNoFile;
    }
    created_.Add(file, path);
    return reinterpret_cast<Handle>(file);
  }

  // Files without names are for Linux.
  Handle CreateUnnamed(const Folder&) override { return kNoFile; }

  bool Write(Handle file, std::string_view bytes) override {
    return WriteAll(AsHandle(file), bytes.data(), bytes.size());
  }

  // Gives the file what the replaced file keeps (MayReplace), or, for a new
  // output, ordinary attributes, then flushes it: its one flush, bytes and
  // all of this together. Failing to give the owner and ACL fails the
  // output: it must not be open to more users than the file it replaces.
  bool Finish(Handle file, const OutputAttributes& attributes) override {
    const HANDLE handle = AsHandle(file);
    DWORD kept = 0;
    LARGE_INTEGER created{};
    std::string security;
    for (const auto& entry : attributes.extended) {
      if (entry.first == kAttributesEntry) ValueOf(entry.second, kept);
      if (entry.first == kCreatedEntry) ValueOf(entry.second, created);
      if (entry.first == kSecurityEntry) security = entry.second;
    }
    FILE_BASIC_INFO basic{};
    basic.CreationTime = created;  // Zero: left as it is.
    basic.FileAttributes = (kept & kKeptAttributes) | FILE_ATTRIBUTE_ARCHIVE;
    if (!::SetFileInformationByHandle(handle, FileBasicInfo, &basic, sizeof basic)) return false;
    if (!security.empty() && !GiveSecurity(handle, security)) return false;
    return ::FlushFileBuffers(handle) != 0;
  }

  // Keeps holding a temporary file (see the top): the handle is let go of
  // once the file has taken its path or has been removed. Closing reports
  // no failure to write here; FlushFileBuffers in Finish did.
  bool Close(Handle file) override {
    const std::string path = created_.Take(AsHandle(file));
    if (path.empty()) return ::CloseHandle(AsHandle(file)) != 0;
    held_.Hold(path, AsHandle(file));
    return true;
  }

  void Abandon(Handle file) override {
    created_.Take(AsHandle(file));
    ::CloseHandle(AsHandle(file));
  }

  // No replaced file is ever held (MayReplace).
  void Release(Handle) override {}

  // Temporary files go into the output folder itself; every file is
  // flushed and every move written through, so there is nothing to keep
  // open. No run can tell whether another writes into the same folder.
  bool PrivateRunFolders() const override { return false; }

  // A link (a reparse point) is listed as anything else, never as a file:
  // it is never removed as a run's leftover.
  bool List(const Folder& folder, const std::function<void(std::string_view, Listed)>& visit) override {
    const std::string pattern = folder.PathOf("*");
    if (!IsUsablePath(folder.PathOf("")) || pattern.size() >= MAX_PATH) return false;
    WIN32_FIND_DATAA found;
    const HANDLE search = ::FindFirstFileA(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return ::GetLastError() == ERROR_FILE_NOT_FOUND;
    do {
      if (std::strcmp(found.cFileName, ".") == 0 || std::strcmp(found.cFileName, "..") == 0) continue;
      const DWORD attributes = found.dwFileAttributes;
      visit(found.cFileName, attributes & FILE_ATTRIBUTE_REPARSE_POINT ? Listed::kOther
                             : attributes & FILE_ATTRIBUTE_DIRECTORY  ? Listed::kFolder
                                                                      : Listed::kFile);
    } while (::FindNextFileA(search, &found));
    ::FindClose(search);
    return true;
  }

  // No private run folders here (PrivateRunFolders): nothing of these is
  // asked for.
  bool LookAt(const Folder&, const std::string&, Entry&) override { return false; }
  bool Look(const Folder&, Entry&) override { return false; }
  std::unique_ptr<Folder> OpenFolder(const Folder&, const std::string&) override { return nullptr; }
  Made MakeFolder(const Folder&, const std::string&) override { return Made::kFailed; }
  bool TryLock(const Folder&) override { return false; }
  bool MakePrivate(const Folder&) override { return false; }
  Result RemoveFolder(const Folder&, const std::string& name) override {
    return Result::Failed("RemoveDirectoryA", name, ERROR_NOT_SUPPORTED);
  }

  // A running run holds each of its temporary files open from its creation
  // until it has taken its path, so that an open for this process alone
  // fails on them (a sharing violation), as on every file another program
  // has open; opened that way, the file is deleted as the handle closes,
  // and nothing can open it meanwhile.
  Result RemoveLeftover(const Folder& folder, const std::string& name) override {
    const std::string path = folder.PathOf(name);
    if (!IsUsablePath(path)) return Result::Failed("CreateFileA", name, ERROR_FILENAME_EXCED_RANGE);
    const HANDLE file = ::CreateFileA(path.c_str(), DELETE, 0, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) return Result::Failed("CreateFileA", name, static_cast<int>(::GetLastError()));
    if (::CloseHandle(file) == 0) return Result::Failed("CloseHandle", name, static_cast<int>(::GetLastError()));
    return Result::Done();
  }

  // Every file was flushed when it was finished.
  bool SyncAll(const Folder&) override { return true; }

  // One move, which replaces whatever stands at `to` (a new file, or the
  // replaced file, whose attributes the output took in Finish): a single
  // rename in the file system, so that `to` holds either file at any
  // moment. Write-through makes it return only once the move is on disk.
  // The temporary file is let go of afterwards: until then, no later run
  // takes it for a leftover.
  // A file that stands at `to` cannot be replaced while another program has
  // it open, which a virus scanner or the search indexer does for a moment
  // after it changed: the move is tried again for a second at most then.
  Result Rename(const Folder& fromFolder, const std::string& fromName, const Folder& toFolder,
                const std::string& toName) override {
    const std::string from = fromFolder.PathOf(fromName);
    const std::string to = toFolder.PathOf(toName);
    Result moved = Result::Failed("MoveFileExA", toName, ERROR_GEN_FAILURE);
    for (unsigned attempt = 0; attempt < 20 && !moved; ++attempt) {
      if (attempt > 0) ::Sleep(50);
      if (::MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0) {
        moved = Result::Done();
        break;
      }
      const DWORD error = ::GetLastError();
      moved = Result::Failed("MoveFileExA", toName, static_cast<int>(error));
      if (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) break;
    }
    if (moved) held_.LetGo(from);
    return moved;
  }

  // Windows has no exchange of two names in one step.
  Result Exchange(const Folder&, const std::string&, const Folder&, const std::string& b) override {
    return Result::Failed("MoveFileExA", b, ERROR_NOT_SUPPORTED, Result::Why::kUnsupported);
  }

  Result MoveIfFree(const Folder& fromFolder, const std::string& fromName, const Folder& toFolder,
                    const std::string& toName) override {
    const std::string from = fromFolder.PathOf(fromName);
    if (::MoveFileExA(from.c_str(), toFolder.PathOf(toName).c_str(), MOVEFILE_WRITE_THROUGH) != 0) {
      held_.LetGo(from);
      return Result::Done();
    }
    const DWORD error = ::GetLastError();
    const bool taken = error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS;
    return Result::Failed("MoveFileExA", toName, static_cast<int>(error),
                          taken ? Result::Why::kTaken : Result::Why::kOther);
  }

  // No file is ever without a name here (CreateUnnamed).
  Result Link(Handle, const Folder&, const std::string& name) override {
    return Result::Failed("CreateHardLinkA", name, ERROR_NOT_SUPPORTED);
  }

  // Every move was written through.
  bool SyncDirectory(const Folder&) override { return true; }

  // Deleted while still held, so that no other run can take it meanwhile;
  // it goes as it is let go of.
  Result Remove(const Folder& folder, const std::string& name) override {
    const std::string path = folder.PathOf(name);
    const bool removed = DeleteFileA(path);
    const int error = removed ? 0 : static_cast<int>(::GetLastError());
    held_.LetGo(path);
    return removed ? Result::Done() : Result::Failed("DeleteFileA", name, error);
  }

  // Windows keeps no permission bits to mask.
  uint32_t CreationMask() override { return 0; }

 private:
  CreatedPaths created_;
  HeldTemporaries held_;
};

}  // namespace

FileSystem& SystemFileSystem() {
  static WindowsFileSystem system;
  return system;
}
