#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/DeleteFile.h"
#include "platform/FileSystem.h"
#include "platform/posix/UnnamedFiles.h"
#include "platform/posix/WriteAll.h"
#include "platform/posix/WriteOver.h"

namespace {

// Writes of this size and more start the write-out of their file, after
// every piece of kWriteOutPiece bytes.
constexpr size_t kEarlyWriteOut = size_t{512} << 10;
constexpr size_t kWriteOutPiece = size_t{8} << 20;

// A file system that keeps no Unix owners or permission bits (FAT and exFAT,
// SMB shares) refuses to set them with one of these, whoever asks; so does
// the system when the process may not give a file away. The new file then
// gets what the file system gives it, and the conversion goes on.
bool IsRefusedAttribute(int error) { return error == EPERM || error == ENOSYS || error == EOPNOTSUPP; }

// Whether a call that sets an attribute set it, or was refused as above.
bool KeptOrRefused(int result) { return result == 0 || IsRefusedAttribute(errno); }

// Gives the file `fd` the owner and group of `replaced`. A process that may
// not give a file away may still give it a group of its own: that alone is
// tried when both are refused.
int CopyOwner(int fd, const struct stat& replaced) {
  const int both = ::fchown(fd, replaced.st_uid, replaced.st_gid);
  if (both == 0 || errno != EPERM) return both;
  return ::fchown(fd, static_cast<uid_t>(-1), replaced.st_gid);
}

// Runs `sync` on a descriptor of `directory`. A directory the process may
// write into but not read cannot be opened for that; sync() then puts every
// file system on disk, which takes longer but promises as much.
template <typename Sync>
bool OnDirectory(const std::string& directory, Sync sync) {
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 && errno == EACCES) {
    ::sync();
    return true;
  }
  if (fd < 0) return false;
  // A file system that cannot sync a directory at all says EINVAL; its
  // renames are then as durable as it can make them.
  const bool synced = sync(fd) == 0 || errno == EINVAL;
  return ::close(fd) == 0 && synced;
}

class PosixFileSystem : public FileSystem {
 public:
  size_t LongestPath() const override { return SIZE_MAX; }

  // One look at the target where nothing or a plain file stands there; a
  // symbolic link is followed to see whether it leads to a directory.
  bool MayReplace(const std::string& target, Standing& standing) override {
    struct stat info {};
    if (::lstat(target.c_str(), &info) != 0) {
      standing = Standing::kNothing;
      return true;
    }
    standing = S_ISREG(info.st_mode) && info.st_nlink == 1 ? Standing::kFile : Standing::kOther;
    if (S_ISLNK(info.st_mode) && ::stat(target.c_str(), &info) != 0) return true;
    return !S_ISDIR(info.st_mode);
  }

  Handle CreateNew(const std::string& path, bool& exists) override {
    // 0666 less the umask: the permission bits of a plainly created file.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    exists = fd < 0 && errno == EEXIST;
    return fd < 0 ? kNoFile : fd;
  }

  Handle CreateUnnamed(const std::string& directory) override {
    if (!unnamed_.Reserve()) return kNoFile;
    const int fd = ::open(directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0) {
      unnamed_.Cancel();
      return kNoFile;
    }
    unnamed_.Opened(fd);
    return fd;
  }

  Handle Reuse(const std::string& path, const std::string& target) override {
    struct stat replaced {};
    if (::lstat(target.c_str(), &replaced) != 0) return kNoFile;
    // Not waiting, should another program hold a lease on the file.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return kNoFile;
    if (MayWriteOver(fd, replaced)) return fd;
    ::close(fd);
    return kNoFile;
  }

  bool Truncate(Handle file, uint64_t length) override {
    return ::ftruncate(static_cast<int>(file), static_cast<off_t>(length)) == 0;
  }

  bool Write(Handle file, std::string_view bytes) override {
    const int fd = static_cast<int>(file);
    if (bytes.size() < kEarlyWriteOut) return WriteAll(fd, bytes.data(), bytes.size());
    // A large file (one written in large pieces) starts on its way to the
    // disk while the rest of it is still being written, so that the sync
    // after it has less to wait for. Only a hint: the sync is what makes
    // bytes durable.
    for (size_t at = 0; at < bytes.size(); at += kWriteOutPiece) {
      const size_t piece = std::min(kWriteOutPiece, bytes.size() - at);
      if (!WriteAll(fd, bytes.data() + at, piece)) return false;
      ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    }
    return true;
  }

  bool Finish(Handle file, const std::string& target, Standing standing) override {
    const int fd = static_cast<int>(file);
    struct stat replaced {};
    // Owner and group first: changing them clears the set-user-ID and
    // set-group-ID bits, which the permission bits then set again.
    return standing == Standing::kNothing || ::stat(target.c_str(), &replaced) != 0 ||
           (KeptOrRefused(CopyOwner(fd, replaced)) && KeptOrRefused(::fchmod(fd, replaced.st_mode & 07777)));
  }

  bool Close(Handle file) override {
    unnamed_.Closing(static_cast<int>(file));
    return ::close(static_cast<int>(file)) == 0;
  }

  void Abandon(Handle file) override { Close(file); }

  // One syncfs() for a whole batch of files costs about as much as one
  // fsync(), where a file's own fsync() before each rename made an in-place
  // run of 20,000 small files ten times slower.
  bool SyncAll(const std::string& directory) override { return OnDirectory(directory, ::syncfs); }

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

  // A file that replaces another by a swap leaves the old one under its own
  // name, to be reused or removed later: the old file's blocks need not be
  // freed at once (freeing is slow where the disk is told of every freed
  // block). Only a regular file is swapped out; anything else that came to
  // stand at `to` meanwhile is swapped back.
  bool Exchange(const std::string& from, const std::string& to) override {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_EXCHANGE) != 0) return false;
    struct stat info {};
    if (::lstat(from.c_str(), &info) == 0 && S_ISREG(info.st_mode)) return true;
    // Should the swap back fail, the new file stays in place and the other
    // thing under `from`, where nothing will write over it.
    return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_EXCHANGE) != 0;
  }

  bool SyncDirectory(const std::string& directory) override { return OnDirectory(directory, ::fsync); }

  bool Remove(const std::string& path) override { return DeleteFileA(path); }

 private:
  UnnamedFiles unnamed_;
  std::atomic<bool> directLinkRefused_{false};
};

}  // namespace

FileSystem& SystemFileSystem() {
  static PosixFileSystem system;
  return system;
}
