#include "platform/posix/SyncedDirectory.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/file.h>
#include <sys/vfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/posix/FileAttributes.h"

// Older kernel headers lack XFS's number.
#ifndef XFS_SUPER_MAGIC
#define XFS_SUPER_MAGIC 0x58465342
#endif

bool SyncfsHonoured(int fd) {
  struct statfs info {};
  if (::fstatfs(fd, &info) != 0) return false;
  switch (static_cast<unsigned long>(info.f_type)) {
    case EXT4_SUPER_MAGIC:  // ext2, ext3 and ext4 alike.
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case F2FS_SUPER_MAGIC:
    case TMPFS_MAGIC:
    case RAMFS_MAGIC:
      return true;
    default:
      return false;
  }
}

std::unique_ptr<SyncedDirectory> SyncedDirectory::Open(const std::string& path) {
  std::unique_ptr<SyncedDirectory> opened(new SyncedDirectory());
  opened->path_ = path;
  opened->directory_ = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (opened->directory_ >= 0) {
    opened->anchor_ = opened->directory_;
    opened->defaultAcl_ = HasDefaultAcl(opened->directory_);
  } else if (errno == EACCES) {
    // Written into but not read: an unnamed file of its own (empty, and
    // readable by nobody else) serves syncfs(). The default ACL shows on any
    // file created there.
    opened->anchor_ = ::open(path.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    opened->defaultAcl_ = true;
  }
  if (opened->anchor_ < 0) return nullptr;
  opened->syncfs_ = SyncfsHonoured(opened->anchor_);
  return opened;
}

SyncedDirectory::~SyncedDirectory() {
  if (anchor_ >= 0 && anchor_ != directory_) ::close(anchor_);
  if (directory_ >= 0) ::close(directory_);
}

bool SyncedDirectory::SyncAll() const { return !syncfs_ || ::syncfs(anchor_) == 0; }

bool SyncedDirectory::SyncEntries() const {
  // A file system that cannot sync a directory at all says EINVAL; its
  // renames are then as durable as it can make them.
  if (directory_ >= 0) return ::fsync(directory_) == 0 || errno == EINVAL;
  return syncfs_ && ::syncfs(anchor_) == 0;
}

void SyncedDirectory::Enter(const std::function<void()>& whileAlone) {
  // A directory the process may not read has no descriptor to lock: it is
  // neither cleaned nor marked.
  if (directory_ < 0) return;
  if (::flock(directory_, LOCK_EX | LOCK_NB) == 0) {
    whileAlone();
    ::flock(directory_, LOCK_SH);
    return;
  }
  // Another run holds it: shared, or exclusive for the moment it cleans up.
  // Never waiting long, should any other program hold it exclusively.
  for (int attempt = 0; attempt < 100 && ::flock(directory_, LOCK_SH | LOCK_NB) != 0; ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

OutputAttributes SyncedDirectory::NewFile(uint32_t inputMode) {
  const std::lock_guard<std::mutex> lock(mutex_);
  const auto known = newFiles_.find(inputMode);
  if (known != newFiles_.end()) return known->second;
  return newFiles_[inputMode] = NewFileAttributes(path_, defaultAcl_, inputMode);
}
