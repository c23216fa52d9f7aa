#include "system/posix/FileAttributes.h"

#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "system/posix/MountRecord.h"


namespace {

constexpr const char* kAccessAcl = kAccessAclEntry;
constexpr mode_t kPermissionBits = 0777;

bool IsCarried(const std::string& name) { return name == kAccessAcl || name.compare(0, 5, "user.") == 0; }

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
// cannot be listed (a file system without any is no failure: `refused`
// tells it).
bool ReadCarried(const char* path, OutputAttributes& attributes, bool& refused) {
  std::vector<char> names;
  for (;;) {
    const ssize_t size = ::listxattr(path, nullptr, 0);
    refused = size < 0 && (errno == ENOTSUP || errno == EOPNOTSUPP);
    if (size < 0) return refused;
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
  // A file system that refused extended attributes once keeps none: they
  // are not listed file by file (each a round trip on FUSE).
  MountFacts& mount = MountFactsOf(fd, static_cast<uint64_t>(info.st_dev));
  if (mount.extendedRefused.load(std::memory_order_relaxed)) return true;
  const std::string path = ProcessFdPath(fd);
  bool refused = false;
  attributes.extendedUnread = !ReadCarried(path.c_str(), attributes, refused);
  if (refused && mount.record.known) mount.extendedRefused.store(true, std::memory_order_relaxed);
  return !attributes.extendedUnread;
}

Result AttributeOutcome(int result, const char* operation, const std::string& name) {
  if (result == 0) return Result::Done();
  const int error = errno;
  const Result::Why why = error == EPERM       ? Result::Why::kRefused
                          : IsRefused(error) ? Result::Why::kUnsupported
                                             : Result::Why::kOther;
  return Result::Failed(operation, name, error, why);
}
