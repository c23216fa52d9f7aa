// The Windows file system under the safe output file.
//
// An output is written to a temporary file beside its target, created
// hidden and temporary and held open by its object (WindowsOutputFile) from
// its creation until it has taken its path or been removed. Once its bytes
// are complete it is given what the replaced file keeps, all through its
// handle, then flushed once; one MoveFileExA with REPLACE_EXISTING puts it
// in place (or, in place over a held input, one rename through the
// temporary file's handle that replaces the held file: RenameOntoHeld).
// That move is a single rename in the file system: whenever the process
// ends, the target holds its old bytes or its new ones, never nothing.
//
// In place, the input is held with a share mode that lets nobody write it
// (HoldInput), and it is looked at through that hold, never by its name.
//
// Holding each temporary file open tells this run's from an ended run's: a
// later run removes a temporary file only when it can open it for itself
// alone, which it cannot while any process (this run, or another program)
// has it open, and only where the run's record names it (OpenLeftover,
// output/Leftover.h, output/RunRecord.h).
#include <windows.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "system/DeleteFile.h"
#include "system/FileSystem.h"
#include "system/windows/HandleFacts.h"
#include "system/windows/KeptAttributes.h"
#include "system/windows/ListFolder.h"
#include "system/windows/Names.h"
#include "system/windows/Reading.h"
#include "system/windows/Security.h"
#include "system/windows/WideNames.h"
#include "system/windows/WindowsOutputFile.h"

namespace {

// Whether the file open at `file` is stored under `name` itself: the last
// part of the path the file system keeps for it, compared character for
// character. A look by a path reaches a file through its 8.3 short name
// and through its name in any letter case as well.
bool IsStoredAs(HANDLE file, const std::string& name) {
  std::wstring wide;
  if (!ToWide(name, wide)) return false;
  // Room for a path of MAX_PATH characters on the stack; a longer one (the
  // folders' long names where the path gave their short ones) on the heap.
  alignas(FILE_NAME_INFO) unsigned char room[sizeof(FILE_NAME_INFO) + 2 * MAX_PATH];
  std::vector<unsigned char> larger;
  auto* info = reinterpret_cast<FILE_NAME_INFO*>(room);
  if (!::GetFileInformationByHandleEx(file, FileNameInfo, info, sizeof room)) {
    if (::GetLastError() != ERROR_MORE_DATA) return false;
    larger.resize(sizeof(FILE_NAME_INFO) + 2 * 32768);
    info = reinterpret_cast<FILE_NAME_INFO*>(larger.data());
    if (!::GetFileInformationByHandleEx(file, FileNameInfo, info, static_cast<DWORD>(larger.size()))) return false;
  }
  const std::wstring stored(info->FileName, info->FileNameLength / sizeof(WCHAR));
  const size_t start = stored.find_last_of(L"\\/");
  return stored.compare(start == std::wstring::npos ? 0 : start + 1, std::wstring::npos, wide) == 0;
}

// The failure of `operation` on `name` with the error the system gave.
Result Failure(const char* operation, const std::string& name, Result::Why why = Result::Why::kOther) {
  return Result::Failed(operation, name, static_cast<int>(::GetLastError()), why);
}

// kRefused for an error that says the file system will not hold a name,
// `otherwise` for any other.
Result::Why RefusedOr(DWORD error, Result::Why otherwise) {
  return error == ERROR_INVALID_NAME || error == ERROR_FILENAME_EXCED_RANGE || error == ERROR_BAD_PATHNAME
             ? Result::Why::kRefused
             : otherwise;
}

// The failure of a call never made on `path`, which names no file for the
// ANSI calls (IsUsablePath).
Result Unusable(const char* operation, const std::string& name, const std::string& path) {
  return Result::Failed(operation, name, path.size() < MAX_PATH ? ERROR_INVALID_NAME : ERROR_FILENAME_EXCED_RANGE);
}

// Closes a handle when it goes out of scope.
class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  ~Handle() {
    if (is_open()) ::CloseHandle(handle_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  bool is_open() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return handle_; }
  // Takes over `handle` in place of the one held.
  void Reset(HANDLE handle) {
    if (is_open()) ::CloseHandle(handle_);
    handle_ = handle;
  }
  // Closes it now; false where closing fails.
  bool Close() {
    const HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    return ::CloseHandle(handle) != 0;
  }

 private:
  HANDLE handle_;
};

// An input held against writers (FileSystem::HoldInput).
class WindowsHeldInput : public HeldInput {
 public:
  WindowsHeldInput(HANDLE file, uint32_t volume, std::string name)
      : file_(file), volume_(volume), name_(std::move(name)) {}
  ~WindowsHeldInput() override { ::CloseHandle(file_); }
  WindowsHeldInput(const WindowsHeldInput&) = delete;
  WindowsHeldInput& operator=(const WindowsHeldInput&) = delete;

  Result LookAt(Entry& found) override {
    if (LookThrough(file_, volume_, found)) return Result::Done();
    return Failure("GetFileInformationByHandle", name_);
  }

 private:
  HANDLE file_;
  uint32_t volume_;  // Of the folder the file was found in.
  std::string name_;
};

// A leftover opened for this process alone (FileSystem::OpenLeftover):
// looked at through that handle, and marked for deletion through it.
class HeldLeftover : public LeftoverFile {
 public:
  HeldLeftover(HANDLE file, std::string name) : file_(file), name_(std::move(name)) {}

  Result LookAt(Entry& found) override {
    FILE_BASIC_INFO info;
    if (!::GetFileInformationByHandleEx(file_.get(), FileBasicInfo, &info, sizeof info)) {
      return Failure("GetFileInformationByHandleEx", name_);
    }
    found = Entry();
    found.isFolder = (info.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    found.isFile = !found.isFolder && !(info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
    found.mode = info.FileAttributes;
    return Result::Done();
  }

  bool HeldByNoOther() const override { return true; }

  Result Remove() override {
    FILE_DISPOSITION_INFO disposition{TRUE};
    if (!::SetFileInformationByHandle(file_.get(), FileDispositionInfo, &disposition, sizeof disposition)) {
      return Failure("SetFileInformationByHandle", name_);
    }
    if (!file_.Close()) return Failure("CloseHandle", name_);
    return Result::Done();
  }

 private:
  Handle file_;
  std::string name_;
};

class WindowsFileSystem : public FileSystem {
 public:
  size_t LongestPath() const override { return MAX_PATH - 1; }

  // Windows keeps no permission bits to mask.
  uint32_t CreationMask() override { return 0; }

  // Temporary files go into the output folder itself; every file is
  // flushed and every move written through, so there is nothing to keep
  // open. No run can tell whether another writes into the same folder.
  bool PrivateRunFolders() const override { return false; }

  // Nothing here starts a file's write-out early or drops it from the cache
  // (WindowsOutputFile::WriteOut).
  bool TakesWriteOutHints() const override { return false; }

  // A process may hold as many handles as its memory takes: no limit of
  // open files to tell or raise.
  OpenFileLimit OpenFiles() override { return OpenFileLimit(); }
  Result RaiseOpenFiles(uint64_t) override {
    return Result::Failed("RaiseOpenFiles", "", ERROR_NOT_SUPPORTED, Result::Why::kUnsupported);
  }

  // No file is created without a name here (CreateUnnamed).
  bool LinksUnnamedFiles() override { return false; }

  // Inputs are held instead (HoldInput): no look tells whether another
  // program has a file open for writing.
  Result OpenForWriting(const Folder&, const std::string& name) override {
    return Result::Failed("OpenForWriting", name, ERROR_NOT_SUPPORTED, Result::Why::kUnsupported);
  }

  // Windows takes a name in any letter case for a file's own, but in a
  // folder marked case-sensitive (Windows 10 and later), as the held
  // folder tells. (8.3 short names, which every folder may have, the look
  // at each name tells: TellsNamesFound.)
  bool FoldsNames(const Folder& folder) override {
    struct CaseSensitiveInfo {
      ULONG flags;
    } info{};
    constexpr auto kFileCaseSensitiveInfo = static_cast<FILE_INFO_BY_HANDLE_CLASS>(23);
    constexpr ULONG kCaseSensitiveDir = 0x1;
    const HANDLE held = reinterpret_cast<HANDLE>(folder.handle());
    return folder.handle() == -1 || !::GetFileInformationByHandleEx(held, kFileCaseSensitiveInfo, &info, sizeof info) ||
           (info.flags & kCaseSensitiveDir) == 0;
  }

  // The look opens the file it finds, which tells its own name.
  bool TellsNamesFound() const override { return true; }

  // One open of the target, which looks at it and reads what it keeps,
  // without following a link (a reparse point); a folder opens too (backup
  // semantics), to be told as such. Windows keeps no permission
  // bits: a new file's owner and access come from its folder, as a file
  // written there would get them. Opened for deleting, the open fails where
  // another program holds the file without letting it be replaced; it is
  // then looked at without that, and reported in use.
  Result LookAtTarget(const Folder& folder, const std::string& name, Target& found) override {
    const std::string target = folder.PathOf(name);
    found = Target();
    if (!IsUsablePath(target)) return Unusable("CreateFileA", name, target);
    const DWORD look = READ_CONTROL | FILE_READ_ATTRIBUTES;
    const DWORD flags = FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS;
    const DWORD sharing = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    Handle file(::CreateFileA(target.c_str(), DELETE | look, sharing, nullptr, OPEN_EXISTING, flags, nullptr));
    if (!file.is_open() && ::GetLastError() == ERROR_SHARING_VIOLATION) {
      found.inUse = true;
      file.Reset(::CreateFileA(target.c_str(), look, sharing, nullptr, OPEN_EXISTING, flags, nullptr));
    }
    if (!file.is_open()) {
      if (::GetLastError() == ERROR_FILE_NOT_FOUND) {
        found.inUse = false;
        return Result::Done();
      }
      return Failure("CreateFileA", name);
    }
    FILE_BASIC_INFO info;
    uint64_t index = 0;
    if (!::GetFileInformationByHandleEx(file.get(), FileBasicInfo, &info, sizeof info) ||
        !IndexOf(file.get(), index)) {
      return Failure("GetFileInformationByHandleEx", name);
    }
    found.readOnly = (info.FileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    found.id = FileIdOf(static_cast<uint32_t>(folder.device()), index);
    found.named = IsStoredAs(file.get(), name) ? Target::Named::kItself : Target::Named::kOtherwise;
    if (info.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      found.standing = Standing::kFolder;
    } else if (info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
      found.standing = Standing::kOther;  // A link: replaced, passing nothing on.
    } else {
      found.standing = Standing::kFile;
      auto& kept = found.attributes.extended;
      const DWORD attributes = info.FileAttributes & kKeptAttributes;
      kept.emplace_back(kAttributesEntry, BytesOf(attributes));
      kept.emplace_back(kCreatedEntry, BytesOf(info.CreationTime));
      std::string security = OwnSecurity(file.get());
      if (!security.empty()) kept.emplace_back(kSecurityEntry, std::move(security));
    }
    return Result::Done();
  }

  // Read with a share mode that lets others read and delete the file,
  // never write it: a program that has it open for writing makes this open
  // fail (a sharing violation), and one that tries later is refused. Only
  // an access to the data takes part in that check, so it is opened for
  // reading. A link (a reparse point) is not followed.
  Holding HoldInput(const Folder& folder, const std::string& name) override {
    const std::string path = folder.PathOf(name);
    Holding holding;
    if (!IsUsablePath(path)) {
      holding.result = Unusable("CreateFileA", name, path);
      return holding;
    }
    const HANDLE file = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      const bool busy = ::GetLastError() == ERROR_SHARING_VIOLATION;
      holding.result = Failure("CreateFileA", name, busy ? Result::Why::kBusy : Result::Why::kOther);
      return holding;
    }
    holding.file = std::make_unique<WindowsHeldInput>(file, static_cast<uint32_t>(folder.device()), name);
    return holding;
  }

  // The rename of the file system itself, asked to replace the file at
  // `to` as the POSIX systems do (FileRenameInfoEx, Windows 10 and later):
  // the file there may be held, shared for deleting, and loses its name at
  // once. Made through a handle of the temporary file opened for deleting
  // (shared as its own handle asks), to the whole path MoveFileExA would
  // be given (absolute, or from the current folder, as the folder's text
  // is). A refusal other than a file in use is taken for a system or file
  // system without such renames, and not asked again in this process: the
  // move after letting go is as sound.
  Result RenameOntoHeld(const Folder& fromFolder, const std::string& fromName, const Folder& toFolder,
                        const std::string& toName) override {
    if (heldRenameRefused_.load()) {
      return Result::Failed("SetFileInformationByHandle", toName, ERROR_NOT_SUPPORTED, Result::Why::kUnsupported);
    }
    const std::string from = fromFolder.PathOf(fromName);
    const std::string target = toFolder.PathOf(toName);
    std::wstring to;
    if (!IsUsablePath(from) || !IsUsablePath(target) || !ToWide(target, to)) {
      return Unusable("SetFileInformationByHandle", toName, target);
    }
    const Handle file(::CreateFileA(from.c_str(), DELETE | SYNCHRONIZE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file.is_open()) return Failure("CreateFileA", fromName);
    // FILE_RENAME_INFO as the extended rename reads it: flags in place of
    // the old ReplaceIfExists, then the root (none) and the name's length
    // in bytes.
    struct RenameInfo {
      DWORD flags;
      HANDLE root;
      DWORD nameBytes;
      WCHAR name[1];
    };
    constexpr DWORD kReplaceIfExists = 0x1;
    constexpr DWORD kPosixSemantics = 0x2;
    constexpr auto kFileRenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);
    const size_t nameBytes = to.size() * sizeof(WCHAR);
    std::vector<unsigned char> buffer(sizeof(RenameInfo) + nameBytes);
    RenameInfo* rename = reinterpret_cast<RenameInfo*>(buffer.data());
    rename->flags = kReplaceIfExists | kPosixSemantics;
    rename->root = nullptr;
    rename->nameBytes = static_cast<DWORD>(nameBytes);
    std::memcpy(rename->name, to.data(), nameBytes);
    if (::SetFileInformationByHandle(file.get(), kFileRenameInfoEx, rename, static_cast<DWORD>(buffer.size()))) {
      return Result::Done();
    }
    const DWORD error = ::GetLastError();
    if (error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED) {
      return Result::Failed("SetFileInformationByHandle", toName, static_cast<int>(error), Result::Why::kBusy);
    }
    heldRenameRefused_.store(true);
    return Result::Failed("SetFileInformationByHandle", toName, static_cast<int>(error), Result::Why::kUnsupported);
  }

  // A file of no output in particular: what its folder gives.
  Created CreateNew(const Folder& folder, const std::string& name) override {
    return CreateFor(folder, name, std::string());
  }

  // Created hidden and temporary, with the DACL of `descriptor`
  // (CreationSecurity), or else what the folder gives (access is checked
  // only as a file is opened). Shared for the move that puts it in place and for its
  // removal (both open it for deleting), never for reading or writing: no
  // other program reads a half-written output, nor changes its bytes.
  Created CreateFor(const Folder& folder, const std::string& name, const std::string& descriptor) override {
    const std::string path = folder.PathOf(name);
    Created created;
    if (!IsUsablePath(path)) {
      created.result = Unusable("CreateFileA", name, path);
      return created;
    }
    CreationSecurity security(descriptor);
    if (!security.usable()) {
      created.result = Result::Failed("MakeAbsoluteSD", name, ERROR_INVALID_SECURITY_DESCR);
      return created;
    }
    HANDLE file = INVALID_HANDLE_VALUE;
    // WRITE_OWNER is asked for where the folder grants it, to give the
    // output the replaced file's owner.
    for (const DWORD owner : {static_cast<DWORD>(WRITE_OWNER), static_cast<DWORD>(0)}) {
      file = ::CreateFileA(path.c_str(), GENERIC_WRITE | READ_CONTROL | WRITE_DAC | owner, FILE_SHARE_DELETE,
                           security.attributes(), CREATE_NEW, kTemporaryAttributes, nullptr);
      if (file != INVALID_HANDLE_VALUE || ::GetLastError() != ERROR_ACCESS_DENIED) break;
    }
    if (file == INVALID_HANDLE_VALUE) {
      const bool taken = ::GetLastError() == ERROR_FILE_EXISTS;
      created.result = Failure("CreateFileA", name, taken ? Result::Why::kTaken : Result::Why::kOther);
      return created;
    }
    created.file = std::make_unique<WindowsOutputFile>(file, name);
    return created;
  }

  // Files without names are for Linux.
  std::unique_ptr<OutputFile> CreateUnnamed(const Folder&) override { return nullptr; }

  // A link (a reparse point) is listed as anything else, never as a file:
  // it is never removed as a run's leftover.
  bool List(const Folder& folder, const std::function<void(std::string_view, Listed)>& visit) override {
    if (!IsUsablePath(folder.PathOf("")) || !FitsPathLimit(folder.PathOf("*"))) return false;
    return ListFolder(folder, "*", [&](const std::string& name, DWORD attributes) {
      visit(name, attributes & FILE_ATTRIBUTE_REPARSE_POINT ? Listed::kOther
                  : attributes & FILE_ATTRIBUTE_DIRECTORY  ? Listed::kFolder
                                                           : Listed::kFile);
    });
  }

  // No private run folders here (PrivateRunFolders): nothing of these is
  // asked for.
  Result LookAt(const Folder&, const std::string& name, Entry&) override {
    return Result::Failed("LookAt", name, ERROR_NOT_SUPPORTED, Result::Why::kUnsupported);
  }
  bool LookAtFolder(const Folder&, Entry&) override { return false; }
  std::unique_ptr<Folder> OpenFolder(const Folder&, const std::string&) override { return nullptr; }
  Made MakeFolder(const Folder&, const std::string&) override { return Made::kFailed; }
  bool TryLock(const Folder&) override { return false; }
  Result SetFolderMode(const Folder& folder, uint32_t) override {
    return Result::Failed("SetFolderMode", folder.text(), ERROR_NOT_SUPPORTED, Result::Why::kUnsupported);
  }
  Result RemoveFolderExtended(const Folder& folder, const std::string&) override {
    return Result::Failed("RemoveFolderExtended", folder.text(), ERROR_NOT_SUPPORTED, Result::Why::kUnsupported);
  }
  Result RemoveFolder(const Folder&, const std::string& name) override {
    return Result::Failed("RemoveDirectoryA", name, ERROR_NOT_SUPPORTED, Result::Why::kUnsupported);
  }

  // Opened for this process alone: the open fails (a sharing violation)
  // where any process has the file open, as a running run has each of its
  // temporary files. Nothing can open it between the look and the
  // deletion, which comes as the handle closes.
  Leftover OpenLeftover(const Folder& folder, const std::string& name) override {
    Leftover leftover;
    const std::string path = folder.PathOf(name);
    if (!IsUsablePath(path)) {
      leftover.result = Unusable("CreateFileA", name, path);
      return leftover;
    }
    const HANDLE file = ::CreateFileA(path.c_str(), DELETE | FILE_READ_ATTRIBUTES, 0, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      const DWORD error = ::GetLastError();
      leftover.result = Failure("CreateFileA", name,
                                error == ERROR_FILE_NOT_FOUND        ? Result::Why::kNothingThere
                                : error == ERROR_SHARING_VIOLATION ? Result::Why::kBusy
                                                                   : Result::Why::kOther);
      return leftover;
    }
    leftover.file = std::make_unique<HeldLeftover>(file, name);
    return leftover;
  }

  // Each file was synced by itself (WindowsOutputFile::Sync).
  bool SyncAllReachesFiles(const Folder&) override { return false; }
  bool SyncAll(const Folder&) override { return true; }

  // One move, which replaces whatever stands at `to` (a new file, or the
  // replaced file, whose attributes the output took in Finish): a single
  // rename in the file system, so that `to` holds either file at any
  // moment. Write-through makes it return only once the move is on disk.
  // A file that stands at `to` cannot be replaced while another program has
  // it open, which a virus scanner or the search indexer does for a moment
  // after it changed: Why::kBusy then.
  Result Rename(const Folder& fromFolder, const std::string& fromName, const Folder& toFolder,
                const std::string& toName) override {
    const std::string from = fromFolder.PathOf(fromName);
    const std::string to = toFolder.PathOf(toName);
    if (::MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0) {
      return Result::Done();
    }
    const DWORD error = ::GetLastError();
    const bool busy = error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION;
    return Result::Failed("MoveFileExA", toName, static_cast<int>(error),
                          busy ? Result::Why::kBusy : RefusedOr(error, Result::Why::kOther));
  }

  // A hard link. What it links is looked at through a hold before anything
  // is decided of it (FileSystem::HoldInput).
  Result AddName(const Folder& folder, const std::string& name, const Folder& toFolder,
                 const std::string& to) override {
    const std::string existing = folder.PathOf(name);
    const std::string added = toFolder.PathOf(to);
    if (!IsUsablePath(existing) || !IsUsablePath(added)) return Unusable("CreateHardLinkA", to, added);
    if (::CreateHardLinkA(added.c_str(), existing.c_str(), nullptr)) return Result::Done();
    const DWORD error = ::GetLastError();
    const Result::Why why = error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS ? Result::Why::kTaken
                            : error == ERROR_INVALID_FUNCTION || error == ERROR_NOT_SUPPORTED
                                ? Result::Why::kUnsupported
                                : Result::Why::kOther;
    return Result::Failed("CreateHardLinkA", to, static_cast<int>(error), why);
  }

  // Windows has no exchange of two names in one step.
  Result Exchange(const Folder&, const std::string&, const Folder&, const std::string& b) override {
    return Result::Failed("MoveFileExA", b, ERROR_NOT_SUPPORTED, Result::Why::kUnsupported);
  }

  Result MoveIfFree(const Folder& fromFolder, const std::string& fromName, const Folder& toFolder,
                    const std::string& toName) override {
    const std::string from = fromFolder.PathOf(fromName);
    if (::MoveFileExA(from.c_str(), toFolder.PathOf(toName).c_str(), MOVEFILE_WRITE_THROUGH) != 0) {
      return Result::Done();
    }
    const DWORD error = ::GetLastError();
    const bool taken = error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS;
    return Result::Failed("MoveFileExA", toName, static_cast<int>(error),
                          taken ? Result::Why::kTaken : RefusedOr(error, Result::Why::kOther));
  }

  // Every move was written through.
  Result SyncFolder(const Folder&) override { return Result::Done(); }

  // A temporary file is deleted while its object still holds it, so that no
  // other run can take it meanwhile; it goes as the object lets go of it.
  Result Remove(const Folder& folder, const std::string& name) override {
    if (DeleteFileA(folder.PathOf(name))) return Result::Done();
    return Failure("DeleteFileA", name);
  }

  // Reading (system/windows/Reading.h).
  OpenedFolder OpenFolderByText(const std::string& text) override { return ::OpenFolderByText(text); }
  OpenedInput OpenInput(const Folder& folder, const std::string& name) override {
    return OpenInputFile(folder, name);
  }

 private:
  // Whether the system refused a rename onto a held file (RenameOntoHeld).
  std::atomic<bool> heldRenameRefused_{false};
};

}  // namespace

FileSystem& SystemFileSystem() {
  static WindowsFileSystem system;
  return system;
}
