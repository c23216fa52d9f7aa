#include "platform/posix/SyncedDirectory.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>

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

std::unique_ptr<SyncedDirectory> SyncedDirectory::Open(int folder) {
  std::unique_ptr<SyncedDirectory> opened(new SyncedDirectory());
  const int flags = ::fcntl(folder, F_GETFL);
  if (flags >= 0 && (flags & O_PATH) == 0) {
    opened->directory_ = folder;
    opened->anchor_ = folder;
  } else {
    // Written into but not read: an unnamed file of its own (empty, and
    // readable by nobody else) serves syncfs().
    opened->anchor_ = ::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  }
  if (opened->anchor_ < 0) return nullptr;
  opened->syncfs_ = SyncfsHonoured(opened->anchor_);
  return opened;
}

SyncedDirectory::~SyncedDirectory() {
  if (anchor_ >= 0 && anchor_ != directory_) ::close(anchor_);
}

bool SyncedDirectory::SyncAll() const { return !syncfs_ || ::syncfs(anchor_) == 0; }

bool SyncedDirectory::SyncEntries() const {
  // A file system that cannot sync a directory at all says EINVAL; its
  // renames are then as durable as it can make them.
  if (directory_ >= 0) return ::fsync(directory_) == 0 || errno == EINVAL;
  return syncfs_ && ::syncfs(anchor_) == 0;
}
