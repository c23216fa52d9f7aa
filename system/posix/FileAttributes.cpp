#include "system/posix/FileAttributes.h"

#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>


namespace {

constexpr const char* kAccessAcl = "system.posix_acl_access";
constexpr mode_t kPermissionBits = 0777;

bool IsCarried(const std::string& name) { return name == kAccessAcl || name.compare(0, 5, "user.") == 0; }

bool KeptOrRefused(int result) { return result == 0 || IsRefused(errno); }

// Reads the extended attribute `name` of `path` into `value`; false when it
// has none, or it cannot be read.
bool ReadAttribute(const char* path, const char* name, std::string& value) {
  for (;;) {
    const ssize_t size = ::getxattr(path, name, nullptr, 0);
    if (size < 0) return false;
    value.resize(static_cast<size_t>(size));
    const ssize_t got = ::getxattr(path, name, value.data(), value.size());
    if (got >= 0) {
      value.resize(static_cast<size_t>(got));
      return true;
    }
    if (errno != ERANGE) return false;  // Grew in between: ask again.
  }
}

// The carried extended attributes of the file `path` names. False when they
// cannot be listed (a file system without any is no failure).
bool ReadCarried(const char* path, OutputAttributes& attributes) {
  std::vector<char> names;
  for (;;) {
    const ssize_t size = ::listxattr(path, nullptr, 0);
    if (size < 0) return errno == ENOTSUP || errno == EOPNOTSUPP;
    if (size == 0) return true;  // The usual case: none at all.
    names.resize(static_cast<size_t>(size));
    const ssize_t got = ::listxattr(path, names.data(), names.size());
    if (got >= 0) {
      names.resize(static_cast<size_t>(got));
      break;
    }
    if (errno != ERANGE) return false;
  }
  for (size_t at = 0; at < names.size();) {
    const std::string name(names.data() + at);
    at += name.size() + 1;
    std::string value;
    if (!IsCarried(name)) continue;
    // One that vanished in between is simply not there any more.
    if (ReadAttribute(path, name.c_str(), value)) {
      attributes.extended.emplace_back(name, std::move(value));
    } else if (errno != ENODATA) {
      return false;
    }
  }
  return true;
}

// The path under /proc that reaches the file open as `fd` itself.
std::string ProcessFdPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

}  // namespace

bool IsRefused(int error) { return error == EPERM || error == ENOSYS || error == EOPNOTSUPP || error == ENOTSUP; }

bool ReplacedFileAttributes(int fd, const struct stat& info, OutputAttributes& attributes) {
  attributes = OutputAttributes();
  attributes.ownerKept = true;
  attributes.owner = info.st_uid;
  attributes.group = info.st_gid;
  attributes.mode = info.st_mode & kPermissionBits;
  const std::string path = ProcessFdPath(fd);
  if (ReadCarried(path.c_str(), attributes)) return true;
  attributes.mode &= 0700;
  attributes.extended.clear();
  return false;
}

bool GiveAttributes(int fd, const OutputAttributes& attributes) {
  mode_t mode = static_cast<mode_t>(attributes.mode);
  bool groupGiven = true;
  struct stat info {};
  // A file that has its owner and group already (a new output of this
  // user's own input, the usual case) is spared a change of its inode.
  const bool has = ::fstat(fd, &info) == 0 && info.st_uid == attributes.owner && info.st_gid == attributes.group;
  if (attributes.ownerKept && !has) {
    // A process that may not give a file away may still give it a group of
    // its own: that alone is tried when both are refused.
    int owned = ::fchown(fd, attributes.owner, attributes.group);
    if (owned != 0 && errno == EPERM) owned = ::fchown(fd, static_cast<uid_t>(-1), attributes.group);
    if (!KeptOrRefused(owned)) return false;
    groupGiven = owned == 0 || (::fstat(fd, &info) == 0 && info.st_gid == attributes.group);
    // Without the group, the ACL that names it is not given either: nobody
    // gets in through the group, nor more than the ACL let in.
    if (!groupGiven) mode = static_cast<mode_t>(attributes.modeWithoutGroup);
  }
  if (!KeptOrRefused(::fchmod(fd, mode))) return false;
  // The ACL comes after the permission bits, which it sets in turn: the
  // group bits of a file with an ACL are its mask. A file created in a
  // folder with a default ACL has one that the replaced file may lack.
  bool acl = false;
  for (const auto& [name, value] : attributes.extended) {
    if (name == kAccessAcl && !groupGiven) continue;
    acl = acl || name == kAccessAcl;
    if (::fsetxattr(fd, name.c_str(), value.data(), value.size(), 0) == 0) continue;
    if (name != kAccessAcl) continue;  // A user attribute the file system cannot keep.
    if (!IsRefused(errno)) return false;
    // A file system that cannot carry the ACL (ramfs, NFS, CIFS, FUSE) would
    // leave its mask as the group's bits: the bits that let in nobody the
    // ACL keeps out take their place.
    if (!KeptOrRefused(::fchmod(fd, static_cast<mode_t>(attributes.modeWithoutAcl)))) return false;
  }
  return acl || (!attributes.aclInherited && groupGiven) || ::fremovexattr(fd, kAccessAcl) == 0 ||
         errno == ENODATA || IsRefused(errno);
}
