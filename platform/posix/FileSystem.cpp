#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/DeleteFile.h"
#include "platform/FileSystem.h"
#include "platform/posix/FileAttributes.h"
#include "platform/posix/HeldFiles.h"
#include "platform/posix/SyncedDirectory.h"
#include "platform/posix/WriteBehind.h"
#include "platform/posix/WriteAll.h"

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

class PosixFileSystem : public FileSystem {
 public:
  size_t LongestPath() const override { return SIZE_MAX; }

  bool MayReplace(const std::string& target, uint32_t inputMode, Target& found) override {
    found = Target();
    const int fd = ::open(target.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
      // Without a descriptor to spare nothing can be told; any other failure
      // leaves creating the file to tell whether a file may go there.
      const int error = errno;
      found.attributes = NewFile(target, inputMode);
      return error != EMFILE && error != ENFILE && error != ENOMEM;
    }
    struct stat info {};
    bool may = ::fstat(fd, &info) == 0 && !S_ISDIR(info.st_mode);
    if (may && S_ISREG(info.st_mode)) {
      found.standing = Standing::kFile;
      // Unreadable attributes leave the owner alone with access.
      ReplacedFileAttributes(fd, info, found.attributes);
      const std::shared_ptr<SyncedDirectory> directory = Directory(DirectoryOf(target));
      found.attributes.aclInherited = !directory || directory->DefaultAcl();
      if (held_.Reserve()) {
        held_.Opened(fd);
        found.held = fd;
        return true;
      }
    } else if (may) {
      found.standing = Standing::kOther;
      found.attributes = NewFile(target, inputMode);
      // A symbolic link is replaced, never followed, but a link to a
      // directory is refused like the directory. Following it here decides
      // only that refusal: the output's owner and mode came from above.
      struct stat reached {};
      may = !S_ISLNK(info.st_mode) || ::stat(target.c_str(), &reached) != 0 || !S_ISDIR(reached.st_mode);
    }
    ::close(fd);
    return may;
  }

  Handle CreateNew(const std::string& path, bool& exists) override {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kPrivate);
    exists = fd < 0 && errno == EEXIST;
    return fd < 0 ? kNoFile : fd;
  }

  Handle CreateUnnamed(const std::string& directory) override {
    if (!held_.Reserve()) return kNoFile;
    const int fd = ::open(directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, kPrivate);
    if (fd < 0) {
      held_.Cancel();
      return kNoFile;
    }
    held_.Opened(fd);
    return fd;
  }

  bool Write(Handle file, std::string_view bytes) override {
    const int fd = static_cast<int>(file);
    if (bytes.size() < kEarlyWriteOut) return WriteAll(fd, bytes.data(), bytes.size());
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
      if (!WriteAll(fd, bytes.data() + at, size)) return false;
      const off_t piece = static_cast<off_t>(size);
      const off_t end = ::lseek(fd, 0, SEEK_CUR);
      if (end >= piece) behind_.Written(fd, end - piece, piece);
    }
    return true;
  }

  // Where one syncfs() would not reach this file, it is synced by itself
  // here, on the thread that wrote it.
  bool Finish(Handle file, const OutputAttributes& attributes) override {
    const int fd = static_cast<int>(file);
    return GiveAttributes(fd, attributes) && (SyncfsHonoured(fd) || ::fsync(fd) == 0);
  }

  bool Close(Handle file) override {
    behind_.Forget(static_cast<int>(file));
    held_.Closing(static_cast<int>(file));
    return ::close(static_cast<int>(file)) == 0;
  }

  void Abandon(Handle file) override { Close(file); }

  void Release(Handle held) override { Close(held); }

  bool OpenDirectory(const std::string& directory, const std::function<void()>& whileAlone) override {
    std::shared_ptr<SyncedDirectory> synced;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      Opened& opened = directories_[directory];
      if (opened.users++ == 0) opened.directory = SyncedDirectory::Open(directory);
      synced = opened.directory;
    }
    if (synced) synced->Enter(whileAlone);
    return synced != nullptr;
  }

  void CloseDirectory(const std::string& directory) override {
    const std::lock_guard<std::mutex> lock(mutex_);
    const auto opened = directories_.find(directory);
    if (opened != directories_.end() && --opened->second.users == 0) directories_.erase(opened);
  }

  // One syncfs() for a whole batch of files costs about as much as one
  // fsync(), where a file's own fsync() before each rename made an in-place
  // run of 20,000 small files ten times slower.
  bool SyncAll(const std::string& directory) override {
    const std::shared_ptr<SyncedDirectory> synced = Directory(directory);
    return synced && synced->SyncAll();
  }

  bool Rename(const std::string& from, const std::string& to) override {
    return ::rename(from.c_str(), to.c_str()) == 0;
  }

  // Linking a descriptor directly takes a privilege (the kernel answers
  // ENOENT without it); its entry under /proc links for anyone.
  bool Link(Handle file, const std::string& path) override {
    const int fd = static_cast<int>(file);
    if (!directLinkRefused_) {
      if (::linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0) return true;
      if (errno != ENOENT) return false;
      directLinkRefused_ = true;
    }
    const std::string entry = "/proc/self/fd/" + std::to_string(fd);
    return ::linkat(AT_FDCWD, entry.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0;
  }

  bool SyncDirectory(const std::string& directory) override {
    const std::shared_ptr<SyncedDirectory> synced = Directory(directory);
    return synced && synced->SyncEntries();
  }

  bool Remove(const std::string& path) override { return DeleteFileA(path); }

  // Only a regular file goes, and its name only while it still names the
  // file that was looked at.
  void RemoveLeftover(const std::string& path) override {
    const int fd = ::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    struct stat info {};
    struct stat named {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::lstat(path.c_str(), &named) == 0 &&
        named.st_dev == info.st_dev && named.st_ino == info.st_ino) {
      ::unlink(path.c_str());
    }
    ::close(fd);
  }

 private:
  struct Opened {
    size_t users = 0;
    std::shared_ptr<SyncedDirectory> directory;
  };

  // The directory as OpenDirectory opened it, or, outside that, opened now.
  std::shared_ptr<SyncedDirectory> Directory(const std::string& directory) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      const auto opened = directories_.find(directory);
      if (opened != directories_.end() && opened->second.directory) return opened->second.directory;
    }
    return SyncedDirectory::Open(directory);
  }

  // What a new copy of an input of permission bits `inputMode` gets at
  // `target`.
  OutputAttributes NewFile(const std::string& target, uint32_t inputMode) {
    const std::shared_ptr<SyncedDirectory> directory = Directory(DirectoryOf(target));
    if (directory) return directory->NewFile(inputMode);
    OutputAttributes attributes;  // 0600: no directory, no file to give them to.
    return attributes;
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
};

}  // namespace

FileSystem& SystemFileSystem() {
  static PosixFileSystem system;
  return system;
}
