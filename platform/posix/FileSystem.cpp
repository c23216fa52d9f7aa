#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>

#include "output/TemporaryName.h"
#include "platform/FileSystem.h"
#include "platform/SignalCleanup.h"
#include "platform/posix/FileAttributes.h"
#include "platform/posix/HeldFiles.h"
#include "platform/posix/HeldFolders.h"
#include "platform/posix/RunFolder.h"
#include "platform/posix/SparseWrite.h"
#include "platform/posix/SyncedDirectory.h"
#include "platform/posix/WriteAll.h"
#include "platform/posix/WriteBehind.h"

namespace {

// Writes of this size and more start the write-out of their file, after
// every piece of kWriteOutPiece bytes.
constexpr size_t kEarlyWriteOut = size_t{512} << 10;
constexpr size_t kWriteOutPiece = size_t{8} << 20;
// A large file's bytes this far behind its end, written out by then, leave
// the page cache.
constexpr off_t kDropBehind = off_t{32} << 20;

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

  bool MayReplace(const std::string& target, const FileFacts& input, Target& found) override {
    found = Target();
    std::string name;
    const int folder = Where(target, name);
    found.attributes.aclInherited = MayInheritAcl(target);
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
      const bool inherited = found.attributes.aclInherited;
      ReplacedFileAttributes(fd, info, found.attributes);
      found.attributes.aclInherited = inherited;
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

  Handle CreateNew(const std::string& path, bool& exists) override {
    std::string name;
    const int folder = Where(path, name);
    const int fd = ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kPrivate);
    exists = fd < 0 && errno == EEXIST;
    return fd < 0 ? kNoFile : fd;
  }

  // Made in the run's private folder where there is one, so that its ACL
  // is none.
  Handle CreateUnnamed(const std::string& directory) override {
    if (!held_.Reserve()) return kNoFile;
    int folder = -1;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      const auto opened = directories_.find(directory);
      if (opened != directories_.end() && opened->second.run) folder = opened->second.run->fd();
    }
    // Outside a run, the folder is held for this one call.
    const bool held = folder < 0;
    if (held) folder = HoldFolder(directory);
    const int fd = folder < 0 ? -1 : ::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, kPrivate);
    if (held && folder >= 0) ReleaseFolder(directory);
    if (fd < 0) {
      held_.Cancel();
      return kNoFile;
    }
    held_.Opened(fd);
    return fd;
  }

  bool Write(Handle file, std::string_view bytes) override {
    const int fd = static_cast<int>(file);
    if (bytes.size() < kEarlyWriteOut) return WriteBytes(fd, bytes.data(), bytes.size());
    // A large file (one written in large pieces) starts on its way to the
    // disk while the rest of it is still being written, so that the sync
    // after it has less to wait for, and what is on the disk leaves the
    // page cache a little later. Without that, every byte of a file of
    // gigabytes would take a page of memory never used before, which costs
    // more than the writing itself (on a virtual machine, the host
    // provides each such page as it is first touched); dropped pages are
    // taken again by the next bytes. The write-behind thread does both, so
    // that this one goes on converting.
    for (size_t at = 0; at < bytes.size(); at += kWriteOutPiece) {
      const size_t size = std::min(kWriteOutPiece, bytes.size() - at);
      if (!WriteBytes(fd, bytes.data() + at, size)) return false;
      const off_t piece = static_cast<off_t>(size);
      const off_t end = ::lseek(fd, 0, SEEK_CUR);
      if (end >= piece) behind_.Written(fd, end - piece, piece);
    }
    return true;
  }

  // Zeros go past as a hole: the file position moves on, and the length is
  // set when the file is finished.
  bool WriteZeros(Handle file, uint64_t count) override {
    const int fd = static_cast<int>(file);
    const off_t at = ::lseek(fd, 0, SEEK_CUR);
    if (at < 0 || count > static_cast<uint64_t>(std::numeric_limits<off_t>::max() - at) ||
        ::lseek(fd, at + static_cast<off_t>(count), SEEK_SET) < 0) {
      return false;
    }
    const std::lock_guard<std::mutex> lock(mutex_);
    sparse_.insert(fd);
    anySparse_ = true;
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
    behind_.Forget(fd);
    held_.Closing(fd);
    if (anySparse_) {
      const std::lock_guard<std::mutex> lock(mutex_);
      sparse_.erase(fd);
    }
    return ::close(fd) == 0;
  }

  void Abandon(Handle file) override { Close(file); }

  void Release(Handle held) override { Close(held); }

  bool OpenDirectory(const std::string& directory) override {
    std::string runPath;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      Opened& opened = directories_[directory];
      if (opened.users++ > 0) return true;
      opened.folder = HoldFolder(directory);
      if (opened.folder >= 0) {
        opened.directory = SyncedDirectory::Open(opened.folder);
        opened.run = RunFolder::Make(opened.folder);
      }
      if (!opened.directory || !opened.run) {
        Forget(directory, opened);
        return false;
      }
      runPath = directory + opened.run->name();
    }
    // A signal that ends the run removes its folder once its files are gone.
    CreateRemovedOnSignal(runPath, [] { return true; });
    return true;
  }

  // The run folder is forgotten by the signal clean-up before it goes, and
  // outside the lock, which that clean-up takes as it removes.
  void CloseDirectory(const std::string& directory) override {
    std::string runPath;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      const auto opened = directories_.find(directory);
      if (opened == directories_.end()) return;
      if (opened->second.users > 1) {
        --opened->second.users;
        return;
      }
      if (opened->second.run) runPath = directory + opened->second.run->name();
    }
    if (!runPath.empty()) ForgetRemoveOnSignal(runPath);
    const std::lock_guard<std::mutex> lock(mutex_);
    const auto opened = directories_.find(directory);
    if (opened != directories_.end() && --opened->second.users == 0) Forget(directory, opened->second);
  }

  // One syncfs() for a whole batch of files costs about as much as one
  // fsync(), where a file's own fsync() before each rename made an in-place
  // run of 20,000 small files ten times slower.
  bool SyncAll(const std::string& directory) override {
    return WithDirectory(directory, [](const SyncedDirectory& synced) { return synced.SyncAll(); });
  }

  // In place, the input is exchanged for the output in one step, and put
  // back should the file exchanged turn out not to be the input any more;
  // where the file system cannot exchange, the name is looked at right
  // before the rename.
  bool Rename(const std::string& from, const std::string& to, const FileFacts* replacing) override {
    std::string fromName;
    std::string toName;
    const int fromFolder = Where(from, fromName);
    const int toFolder = Where(to, toName);
    if (replacing == nullptr) return ::renameat(fromFolder, fromName.c_str(), toFolder, toName.c_str()) == 0;
    if (::renameat2(fromFolder, fromName.c_str(), toFolder, toName.c_str(), RENAME_EXCHANGE) == 0) {
      if (Is(fromFolder, fromName, *replacing)) {
        ::unlinkat(fromFolder, fromName.c_str(), 0);
        return true;
      }
      ::renameat2(fromFolder, fromName.c_str(), toFolder, toName.c_str(), RENAME_EXCHANGE);
      return false;
    }
    if (errno != EINVAL && errno != ENOSYS) return false;
    return Is(toFolder, toName, *replacing) && ::renameat(fromFolder, fromName.c_str(), toFolder, toName.c_str()) == 0;
  }

  bool Names(const std::string& path, const FileFacts& file) override {
    std::string name;
    const int folder = Where(path, name);
    return Is(folder, name, file);
  }

  // Linking a descriptor directly takes a privilege (the kernel answers
  // ENOENT without it); its entry under /proc links for anyone.
  bool Link(Handle file, const std::string& path) override {
    const int fd = static_cast<int>(file);
    std::string name;
    const int folder = Where(path, name);
    if (!directLinkRefused_) {
      if (::linkat(fd, "", folder, name.c_str(), AT_EMPTY_PATH) == 0) return true;
      if (errno != ENOENT) return false;
      directLinkRefused_ = true;
    }
    const std::string entry = "/proc/self/fd/" + std::to_string(fd);
    return ::linkat(AT_FDCWD, entry.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
  }

  bool SyncDirectory(const std::string& directory) override {
    return WithDirectory(directory, [](const SyncedDirectory& synced) { return synced.SyncEntries(); });
  }

  // A run folder (removed last, once its files are gone) or a file.
  bool Remove(const std::string& path) override {
    std::string name;
    const int folder = Where(path, name);
    const int flags = IsRunFolderName(name) ? AT_REMOVEDIR : 0;
    return ::unlinkat(folder, name.c_str(), flags) == 0 || errno == ENOENT;
  }

 private:
  struct Opened {
    size_t users = 0;
    int folder = -1;  // Held (HeldFolders), or -1.
    std::shared_ptr<SyncedDirectory> directory;
    std::unique_ptr<RunFolder> run;
  };

  // Closes what an entry of directories_ holds and drops it.
  void Forget(const std::string& directory, Opened& opened) {
    opened.run.reset();
    opened.directory.reset();
    if (opened.folder >= 0) ReleaseFolder(directory);
    directories_.erase(directory);
  }

  // Where the call for `path` goes (HeldFolders' FolderOf): a temporary
  // name of a folder with a run folder goes into the run folder.
  int Where(const std::string& path, std::string& name) {
    const int folder = FolderOf(path, name);
    if (folder == AT_FDCWD || !IsTemporaryName(name)) return folder;
    const std::lock_guard<std::mutex> lock(mutex_);
    const auto opened = directories_.find(path.substr(0, path.size() - name.size()));
    return opened != directories_.end() && opened->second.run ? opened->second.run->fd() : folder;
  }

  // Whether a file made for an output at `target` may inherit an ACL: not in
  // a run folder, which has none.
  bool MayInheritAcl(const std::string& target) {
    const size_t nameStart = target.find_last_of('/') + 1;
    const std::lock_guard<std::mutex> lock(mutex_);
    const auto opened = directories_.find(target.substr(0, nameStart));
    return opened == directories_.end() || !opened->second.run;
  }

  // Whether `name` in `folder` is the file `file`, without following it.
  static bool Is(int folder, const std::string& name, const FileFacts& file) {
    struct stat info {};
    return ::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode) &&
           static_cast<uint64_t>(info.st_dev) == file.device && static_cast<uint64_t>(info.st_ino) == file.inode;
  }

  // Runs `use` on the directory as OpenDirectory opened it, or, for a file
  // outside a run, as opened now.
  template <typename Use>
  bool WithDirectory(const std::string& directory, Use use) {
    std::shared_ptr<SyncedDirectory> synced;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      const auto opened = directories_.find(directory);
      if (opened != directories_.end()) synced = opened->second.directory;
    }
    if (synced) return use(*synced);
    const int folder = HoldFolder(directory);
    if (folder < 0) return false;
    synced = SyncedDirectory::Open(folder);
    const bool done = synced && use(*synced);
    synced.reset();
    ReleaseFolder(directory);
    return done;
  }

  // Writes bytes at the file position, leaving runs of zero bytes as holes.
  bool WriteBytes(int fd, const char* data, size_t size) {
    if (!MayHoldZeroBlock(data, size)) return WriteAll(fd, data, size);
    bool sought = false;
    const bool written = WriteSparse(fd, data, size, sought);
    if (sought) {
      const std::lock_guard<std::mutex> lock(mutex_);
      sparse_.insert(fd);
      anySparse_ = true;
    }
    return written;
  }

  bool Sparse(int fd) {
    if (!anySparse_) return false;
    const std::lock_guard<std::mutex> lock(mutex_);
    return sparse_.count(fd) > 0;
  }

  HeldFiles held_;
  // A piece of a large output starts its write-out, and the piece that lies
  // kDropBehind before it, written out by then, leaves the page cache. Only
  // hints, on this file alone: the sync is what makes bytes durable, and a
  // page not yet written out stays.
  WriteBehind behind_{[](int fd, off_t from, off_t size) {
    ::sync_file_range(fd, from, size, SYNC_FILE_RANGE_WRITE);
    if (from >= kDropBehind) ::posix_fadvise(fd, from - kDropBehind, size, POSIX_FADV_DONTNEED);
  }};
  std::atomic<bool> directLinkRefused_{false};
  std::mutex mutex_;
  std::map<std::string, Opened> directories_;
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
