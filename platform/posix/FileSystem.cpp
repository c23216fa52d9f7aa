#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>

#include "platform/FileSystem.h"
#include "platform/posix/FileAttributes.h"
#include "platform/posix/HeldFiles.h"
#include "platform/posix/StatState.h"
#include "platform/posix/Syncfs.h"
#include "platform/posix/WriteAll.h"

namespace {

// The user the process runs as, asked once: the clean-up compares it with
// the owner of every entry named like a run folder.
uid_t Runner() {
  static const uid_t runner = ::geteuid();
  return runner;
}

// Fills `found` with what `info` tells.
bool Fill(const struct stat& info, Entry& found) {
  found.isFolder = S_ISDIR(info.st_mode);
  found.isFile = S_ISREG(info.st_mode);
  found.runners = info.st_uid == Runner();
  found.mode = static_cast<uint32_t>(info.st_mode & 07777);
  found.links = static_cast<uint64_t>(info.st_nlink);
  found.device = static_cast<uint64_t>(info.st_dev);
  found.inode = static_cast<uint64_t>(info.st_ino);
  found.owner = info.st_uid;
  found.group = info.st_gid;
  found.state = StateOf(info);
  return true;
}

// Temporary files are readable by their owner alone until they are complete.
constexpr mode_t kPrivate = 0600;

// The umask of the process, read once (setting it back at once).
mode_t ProcessUmask() {
  static const mode_t mask = [] {
    const mode_t current = ::umask(077);
    ::umask(current);
    return current;
  }();
  return mask;
}

class PosixFileSystem : public FileSystem {
 public:
  size_t LongestPath() const override { return SIZE_MAX; }

  uint32_t CreationMask() override { return ProcessUmask(); }

  bool MayReplace(const Folder& at, const std::string& name, const FileFacts& input, Target& found) override {
    found = Target();
    const int folder = Descriptor(at);
    const int fd = ::openat(folder, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
      // Without a descriptor to spare nothing can be told; any other failure
      // leaves creating the file to tell whether a file may go there.
      const int error = errno;
      return error != EMFILE && error != ENFILE && error != ENOMEM;
    }
    struct stat info {};
    bool may = ::fstat(fd, &info) == 0 && !S_ISDIR(info.st_mode);
    if (may && S_ISREG(info.st_mode)) {
      found.standing = Standing::kFile;
      found.isInput = input.ownersKnown && static_cast<uint64_t>(info.st_dev) == input.device &&
                      static_cast<uint64_t>(info.st_ino) == input.inode;
      // Unreadable attributes leave the owner alone with access.
      ReplacedFileAttributes(fd, info, found.attributes);
      if (held_.Reserve()) {
        held_.Opened(fd);
        found.held = fd;
        return true;
      }
    } else if (may) {
      // A symbolic link, FIFO, socket or device is replaced as it stands.
      // A link is never followed: where it leads changes nothing anyone can
      // see.
      found.standing = Standing::kOther;
    }
    ::close(fd);
    return may;
  }

  Handle CreateNew(const Folder& folder, const std::string& name, bool& exists) override {
    const int fd =
        ::openat(Descriptor(folder), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kPrivate);
    exists = fd < 0 && errno == EEXIST;
    return fd < 0 ? kNoFile : fd;
  }

  Handle CreateUnnamed(const Folder& folder) override {
    if (!held_.Reserve()) return kNoFile;
    const int fd = ::openat(Descriptor(folder), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, kPrivate);
    if (fd < 0) {
      held_.Cancel();
      return kNoFile;
    }
    held_.Opened(fd);
    return fd;
  }

  bool Write(Handle file, std::string_view bytes) override {
    return WriteAll(static_cast<int>(file), bytes.data(), bytes.size());
  }

  void WriteOut(Handle file, uint64_t from, uint64_t size) override {
    ::sync_file_range(static_cast<int>(file), static_cast<off_t>(from), static_cast<off_t>(size),
                      SYNC_FILE_RANGE_WRITE);
  }

  void DropCached(Handle file, uint64_t from, uint64_t size) override {
    ::posix_fadvise(static_cast<int>(file), static_cast<off_t>(from), static_cast<off_t>(size), POSIX_FADV_DONTNEED);
  }

  bool TakesWriteOutHints() const override { return true; }

  // Zeros go past as a hole: the file position moves on, and the length is
  // set when the file is finished.
  bool WriteZeros(Handle file, uint64_t count) override {
    const int fd = static_cast<int>(file);
    const off_t at = ::lseek(fd, 0, SEEK_CUR);
    if (at < 0 || count > static_cast<uint64_t>(std::numeric_limits<off_t>::max() - at) ||
        ::lseek(fd, at + static_cast<off_t>(count), SEEK_SET) < 0) {
      return false;
    }
    MarkSparse(fd);
    return true;
  }

  // Where one syncfs() would not reach this file, it is synced by itself
  // here, on the thread that wrote it. A file that ends in a hole gets its
  // length first.
  bool Finish(Handle file, const OutputAttributes& attributes) override {
    const int fd = static_cast<int>(file);
    if (Sparse(fd)) {
      const off_t end = ::lseek(fd, 0, SEEK_CUR);
      if (end < 0 || ::ftruncate(fd, end) != 0) return false;
    }
    return GiveAttributes(fd, attributes) && (SyncfsHonoured(fd) || ::fsync(fd) == 0);
  }

  bool Close(Handle file) override {
    const int fd = static_cast<int>(file);
    held_.Closing(fd);
    if (anySparse_) {
      const std::lock_guard<std::mutex> lock(mutex_);
      sparse_.erase(fd);
    }
    return ::close(fd) == 0;
  }

  void Abandon(Handle file) override { Close(file); }

  void Release(Handle held) override { (void)Close(held); }

  bool PrivateRunFolders() const override { return true; }

  bool List(const Folder& folder, const std::function<void(std::string_view, Listed)>& visit) override {
    // A descriptor of its own: the listing moves its position.
    const int listed = ::openat(Descriptor(folder), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0) return false;
    DIR* dir = ::fdopendir(listed);
    if (dir == nullptr) {
      ::close(listed);
      return false;
    }
    while (const dirent* entry = ::readdir(dir)) {
      if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
      const Listed kind = entry->d_type == DT_DIR       ? Listed::kFolder
                          : entry->d_type == DT_REG     ? Listed::kFile
                          : entry->d_type == DT_UNKNOWN ? Listed::kUnknown
                                                        : Listed::kOther;
      visit(entry->d_name, kind);
    }
    ::closedir(dir);
    return true;
  }

  bool LookAt(const Folder& folder, const std::string& name, Entry& found) override {
    struct stat info {};
    return ::fstatat(Descriptor(folder), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && Fill(info, found);
  }

  bool Look(const Folder& folder, Entry& found) override {
    struct stat info {};
    return ::fstat(Descriptor(folder), &info) == 0 && Fill(info, found);
  }

  bool LookAtFile(Handle file, Entry& found) override {
    struct stat info {};
    return ::fstat(static_cast<int>(file), &info) == 0 && Fill(info, found);
  }

  std::unique_ptr<Folder> OpenFolder(const Folder& within, const std::string& name) override {
    const int fd = ::openat(Descriptor(within), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    return fd < 0 ? nullptr : std::make_unique<Folder>(fd, within, name);
  }

  Made MakeFolder(const Folder& within, const std::string& name) override {
    if (::mkdirat(Descriptor(within), name.c_str(), 0700) == 0) return Made::kMade;
    return errno == EEXIST ? Made::kTaken : Made::kFailed;
  }

  bool TryLock(const Folder& folder) override { return ::flock(Descriptor(folder), LOCK_EX | LOCK_NB) == 0; }

  // A file system that keeps no permission bits or ACLs (FAT, SMB shares,
  // some FUSE ones) refuses to set them; its folders are as private as it
  // can make them.
  bool MakePrivate(const Folder& folder) override {
    const int fd = Descriptor(folder);
    if (::fchmod(fd, 0700) != 0 && !IsRefused(errno)) return false;
    for (const char* acl : {"system.posix_acl_default", "system.posix_acl_access"}) {
      if (::fremovexattr(fd, acl) != 0 && errno != ENODATA && !IsRefused(errno)) return false;
    }
    return true;
  }

  Result RemoveFolder(const Folder& within, const std::string& name) override {
    return Outcome(::unlinkat(Descriptor(within), name.c_str(), AT_REMOVEDIR), "rmdir", name);
  }

  // Only a file of this user's, in a folder no other user may enter, with
  // no other name: removing it takes nothing from anyone.
  Result RemoveLeftover(const Folder& folder, const std::string& name) override {
    struct stat info {};
    if (::fstatat(Descriptor(folder), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
      return Result::Failed("stat", name, errno);
    }
    if (!S_ISREG(info.st_mode) || info.st_uid != Runner() || info.st_nlink != 1) {
      return Result::Failed("stat", name, EPERM);
    }
    return Outcome(::unlinkat(Descriptor(folder), name.c_str(), 0), "unlink", name);
  }

  // One syncfs() for a whole batch of files costs about as much as one
  // fsync(), where a file's own fsync() before each rename made an in-place
  // run of 20,000 small files ten times slower. The run folder was opened
  // before any output was written, so its syncfs() reports a failure to
  // write back any of them. Elsewhere each file was synced when it was
  // finished, and there is nothing left to do.
  bool SyncAll(const Folder& run) override {
    const int fd = Descriptor(run);
    return !SyncfsHonoured(fd) || ::syncfs(fd) == 0;
  }

  Result Rename(const Folder& fromFolder, const std::string& from, const Folder& toFolder,
                const std::string& to) override {
    return Outcome(::renameat(Descriptor(fromFolder), from.c_str(), Descriptor(toFolder), to.c_str()), "rename", to);
  }

  // Some file systems (FUSE ones among them) cannot exchange: EINVAL.
  Result Exchange(const Folder& aFolder, const std::string& a, const Folder& bFolder,
                  const std::string& b) override {
    return Outcome(::renameat2(Descriptor(aFolder), a.c_str(), Descriptor(bFolder), b.c_str(), RENAME_EXCHANGE),
                   "renameat2", b);
  }

  Result MoveIfFree(const Folder& fromFolder, const std::string& from, const Folder& toFolder,
                    const std::string& to) override {
    return Outcome(::renameat2(Descriptor(fromFolder), from.c_str(), Descriptor(toFolder), to.c_str(),
                               RENAME_NOREPLACE),
                   "renameat2", to);
  }

  Result Link(Handle file, const Folder& at, const std::string& name) override {
    const int fd = static_cast<int>(file);
    const int folder = Descriptor(at);
    if (!directLinkRefused_) {
      if (::linkat(fd, "", folder, name.c_str(), AT_EMPTY_PATH) == 0) return Result::Done();
      if (errno != ENOENT) return Result::Failed("linkat", name, errno);
      directLinkRefused_ = true;
    }
    const std::string entry = "/proc/self/fd/" + std::to_string(fd);
    return Outcome(::linkat(AT_FDCWD, entry.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW), "linkat", name);
  }

  // The output folder's entries: fsync() of the folder, or, where the
  // process may write into it but not read it, syncfs() where that is
  // honoured. A file system that cannot sync a directory at all says
  // EINVAL; its renames are then as durable as it can make them.
  bool SyncDirectory(const Folder& run) override {
    const Folder& output = run.within() != nullptr ? *run.within() : run;
    const int flags = ::fcntl(Descriptor(output), F_GETFL);
    if (flags >= 0 && (flags & O_PATH) == 0) return ::fsync(Descriptor(output)) == 0 || errno == EINVAL;
    return SyncfsHonoured(Descriptor(run)) && ::syncfs(Descriptor(run)) == 0;
  }

  Result Remove(const Folder& folder, const std::string& name) override {
    const int removed = ::unlinkat(Descriptor(folder), name.c_str(), 0);
    return Outcome(removed != 0 && errno == ENOENT ? 0 : removed, "unlink", name);
  }

 private:
  static int Descriptor(const Folder& folder) { return static_cast<int>(folder.handle()); }

  // The result of a call that returned `result`, with errno as its cause.
  static Result Outcome(int result, const char* operation, const std::string& name) {
    if (result == 0) return Result::Done();
    const int error = errno;
    const Result::Why why = error == EEXIST                      ? Result::Why::kTaken
                            : error == ENOENT                    ? Result::Why::kNothingThere
                            : error == EINVAL || error == ENOSYS ? Result::Why::kUnsupported
                                                                 : Result::Why::kOther;
    return Result::Failed(operation, name, error, why);
  }

  // Notes that `fd` may end in a hole: its length is set when it is
  // finished.
  void MarkSparse(int fd) {
    const std::lock_guard<std::mutex> lock(mutex_);
    sparse_.insert(fd);
    anySparse_ = true;
  }

  bool Sparse(int fd) {
    if (!anySparse_) return false;
    const std::lock_guard<std::mutex> lock(mutex_);
    return sparse_.count(fd) > 0;
  }

  HeldFiles held_;
  std::atomic<bool> directLinkRefused_{false};
  std::mutex mutex_;
  // Outputs that may have skipped a hole, so far: their length is set when
  // they are finished.
  std::unordered_set<int> sparse_;
  std::atomic<bool> anySparse_{false};
};

}  // namespace

FileSystem& SystemFileSystem() {
  static PosixFileSystem system;
  return system;
}
