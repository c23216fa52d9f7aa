#include "platform/posix/RunFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>

#include "output/TemporaryName.h"

namespace {

// How many entries named like a run folder one run looks at for leftovers:
// a few are this user's, of killed runs, and later runs find the rest;
// another user's decoys cost no more than these.
constexpr size_t kLookedAt = 32;

// A file system that keeps no permission bits or ACLs (FAT, SMB shares,
// some FUSE ones) refuses to set them with one of these.
bool Refused(int error) { return error == EPERM || error == ENOSYS || error == EOPNOTSUPP || error == ENOTSUP; }

bool IsPrivate(const struct stat& info) {
  return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 07777) == 0700;
}

// Removes every entry of the folder open as `fd` but folders (a run makes
// none there).
void Empty(int fd) {
  const int listed = ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listed < 0) return;
  DIR* dir = ::fdopendir(listed);
  if (dir == nullptr) {
    ::close(listed);
    return;
  }
  while (const dirent* entry = ::readdir(dir)) {
    if (entry->d_type != DT_DIR) ::unlinkat(fd, entry->d_name, 0);
  }
  ::closedir(dir);
}

// Removes the empty folder `name` of `folder` while it is still the folder
// open as `fd`.
void RemoveFolder(int folder, int fd, const std::string& name) {
  struct stat opened {};
  struct stat named {};
  if (::fstat(fd, &opened) == 0 && ::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
      opened.st_dev == named.st_dev && opened.st_ino == named.st_ino) {
    ::unlinkat(folder, name.c_str(), AT_REMOVEDIR);
  }
}

// Removes the run folder `name` of `folder` where it is this user's own and
// no run holds its lock any longer.
void RemoveIfEnded(int folder, const char* name) {
  const int fd = ::openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  struct stat info {};
  if (::fstat(fd, &info) == 0 && IsPrivate(info) && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
    Empty(fd);
    RemoveFolder(folder, fd, name);
  }
  ::close(fd);
}

void RemoveEnded(int folder) {
  const int listed = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listed < 0) return;  // A folder that may not be listed keeps them.
  DIR* dir = ::fdopendir(listed);
  if (dir == nullptr) {
    ::close(listed);
    return;
  }
  size_t looked = 0;
  while (looked < kLookedAt) {
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr) break;
    if ((entry->d_type != DT_DIR && entry->d_type != DT_UNKNOWN) || !IsRunFolderName(entry->d_name)) continue;
    ++looked;
    RemoveIfEnded(folder, entry->d_name);
  }
  ::closedir(dir);
}

// Opens the folder `name` just made in `folder` and makes it private: this
// user's, 0700 (no set-group-ID bit a parent passed on), with no ACL, so
// that the files made in it are private as well. -1 where it is not the
// folder made, or another run of this user took it for a leftover.
int OpenMade(int folder, const std::string& name) {
  const int fd = ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat info {};
  bool made = ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
              ::flock(fd, LOCK_EX | LOCK_NB) == 0 && (::fchmod(fd, 0700) == 0 || Refused(errno));
  for (const char* acl : {"system.posix_acl_default", "system.posix_acl_access"}) {
    made = made && (::fremovexattr(fd, acl) == 0 || errno == ENODATA || Refused(errno));
  }
  // A folder removed between its making and its lock has no links left.
  made = made && ::fstat(fd, &info) == 0 && info.st_nlink > 0;
  if (!made) ::close(fd);
  return made ? fd : -1;
}

}  // namespace

std::unique_ptr<RunFolder> RunFolder::Make(int folder) {
  RemoveEnded(folder);
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    const std::string name = RunFolderName(attempt);
    if (::mkdirat(folder, name.c_str(), 0700) != 0) {
      if (errno == EEXIST) continue;
      return nullptr;
    }
    const int fd = OpenMade(folder, name);
    if (fd >= 0) return std::unique_ptr<RunFolder>(new RunFolder(folder, fd, name));
    // Not made private (gone, or another's by now): a later run removes it
    // where it is this user's.
  }
  return nullptr;
}

RunFolder::~RunFolder() {
  Empty(fd_);
  RemoveFolder(folder_, fd_, name_);
  ::close(fd_);
}
