#include "platform/posix/WriteOver.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <mutex>

namespace {

// Whether `fd` carries anything that a file newly created in its place would
// not: extended attributes (ACLs, security labels, user data) or inode flags
// that a user may set (append-only, no-dump, compression, ...).
bool HasOwnAttributes(int fd) {
  const ssize_t names = ::flistxattr(fd, nullptr, 0);
  if (names != 0 && !(names < 0 && errno == ENOTSUP)) return true;
  int flags = 0;
  if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) return !(errno == ENOTTY || errno == EINVAL || errno == EOPNOTSUPP);
  return (flags & FS_FL_USER_MODIFIABLE) != 0;
}

// Whether no other open file description refers to the file of `fd`: a
// write lease is granted only then. The lease is given back at once. A
// program that opened the file in that moment would have it broken with a
// SIGIO to this process, which is ignored for that.
bool NobodyElseHasOpen(int fd) {
  static std::once_flag ignoreLeaseBreaks;
  std::call_once(ignoreLeaseBreaks, [] { std::signal(SIGIO, SIG_IGN); });
  if (::fcntl(fd, F_SETLEASE, F_WRLCK) != 0) return false;
  return ::fcntl(fd, F_SETLEASE, F_UNLCK) == 0;
}

}  // namespace

bool MayWriteOver(int fd, const struct stat& replaced) {
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_nlink != 1) return false;
  if (info.st_uid != replaced.st_uid || info.st_gid != replaced.st_gid) return false;
  // A new file would be the process's own, and only root could give it away.
  if (::geteuid() != 0 && info.st_uid != ::geteuid()) return false;
  return !HasOwnAttributes(fd) && NobodyElseHasOpen(fd);
}
