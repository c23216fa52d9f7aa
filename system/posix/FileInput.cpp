#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "streams/FileInput.h"
#include "system/posix/StatState.h"
#include "system/posix/OwnLinks.h"

namespace {

// Opens for reading the regular file that `located` (an O_PATH descriptor)
// holds, and no other: through its entry under /proc, or, where there is
// none, by `name` in `folder` (without following) as long as that is still
// the same file.
int ReopenForReading(int located, const struct stat& info, int folder, const std::string& name) {
  // A path only the kernel makes: it leads to the file `located` holds,
  // whatever has happened to the names in the folder since.
  const std::string entry = "/proc/self/fd/" + std::to_string(located);
  int fd = ::open(entry.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);  // The kernel's own path.
  if (fd >= 0 || errno != ENOENT) return fd;
  // O_NONBLOCK keeps a FIFO put there meanwhile from blocking the open.
  fd = ::openat(folder, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  struct stat opened {};
  if (fd >= 0 && (::fstat(fd, &opened) != 0 || FileIdOf(opened) != FileIdOf(info))) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Opens the input `name` in `folder`. The entry is opened without following
// it: a regular file is read as found (O_NONBLOCK keeps a FIFO from blocking
// the open; the caller refuses all but a regular file). A symbolic link is
// followed only where every link on the way to the file belongs to this
// process's user or root (WalkOwnLinks): what it leads to must be a regular
// file too, and is the file read, whatever happens to the names meanwhile.
int OpenInput(int folder, const std::string& name, struct stat& info) {
  const int fd = ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd >= 0 || errno != ELOOP) {
    if (fd >= 0 && ::fstat(fd, &info) != 0) {
      ::close(fd);
      return -1;
    }
    return fd;
  }
  OwnLinkWalk walk;
  if (!WalkOwnLinks(folder, name, walk) || !S_ISREG(walk.info.st_mode)) return -1;
  info = walk.info;
  return ReopenForReading(walk.target, info, walk.parent, walk.last);
}

// The access ACL of the open `fd` into `acl`; false where it cannot be read
// (none at all, or a file system without ACLs, is no failure).
bool ReadAcl(int fd, std::string& acl) {
  for (;;) {
    const ssize_t size = ::fgetxattr(fd, "system.posix_acl_access", nullptr, 0);
    if (size < 0) return errno == ENODATA || errno == ENOTSUP || errno == EOPNOTSUPP;
    acl.resize(static_cast<size_t>(size));
    const ssize_t got = ::fgetxattr(fd, "system.posix_acl_access", acl.data(), acl.size());
    if (got >= 0) {
      acl.resize(static_cast<size_t>(got));
      return true;
    }
    if (errno != ERANGE) return false;
  }
}

}  // namespace

bool FileTextInput::Open(const Folder& folder, const std::string& name) {
  struct stat info {};
  const int fd = OpenInput(static_cast<int>(folder.handle()), name, info);
  if (fd < 0) return false;
  if (!S_ISREG(info.st_mode)) {
    ::close(fd);
    return false;
  }
  handle_ = fd;
  opened_ = StateOf(info);
  facts_.ownersKnown = true;
  facts_.owner = info.st_uid;
  facts_.group = info.st_gid;
  facts_.mode = info.st_mode & 07777;
  facts_.identified = true;
  facts_.id = FileIdOf(info);
  facts_.state = opened_;
  facts_.storedMode = info.st_mode & 07777;
  facts_.aclUnread = !ReadAcl(fd, facts_.acl);
  if (facts_.aclUnread) facts_.acl.clear();
  // Both readings go through the file from start to end; a small file is
  // read in one piece anyway.
  if (opened_.size > kKeptWhole) ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  return true;
}

bool FileTextInput::CurrentState(State& state) {
  struct stat info {};
  if (::fstat(static_cast<int>(handle_), &info) != 0) return false;
  state = StateOf(info);
  return true;
}

int64_t FileTextInput::ReadSome(char* to, size_t size) {
  for (;;) {
    const ssize_t got = ::read(static_cast<int>(handle_), to, size);
    if (got < 0 && errno == EINTR) continue;
    return got;
  }
}

bool FileTextInput::SeekTo(uint64_t offset) {
  if (offset > static_cast<uint64_t>(INT64_MAX)) return false;
  return ::lseek(static_cast<int>(handle_), static_cast<off_t>(offset), SEEK_SET) == static_cast<off_t>(offset);
}

// A file system that tells no holes (EINVAL) has data everywhere; so has a
// file that changed meanwhile, which the final state check catches.
void FileTextInput::FindData(uint64_t offset, uint64_t& dataStart, uint64_t& dataEnd) {
  const int fd = static_cast<int>(handle_);
  dataStart = offset;
  dataEnd = opened_.size;
  if (offset > static_cast<uint64_t>(INT64_MAX)) return;
  const off_t data = ::lseek(fd, static_cast<off_t>(offset), SEEK_DATA);
  if (data < 0) {
    // No data past `offset`: a hole to the end of the file.
    if (errno == ENXIO) dataStart = dataEnd;
    return;
  }
  dataStart = static_cast<uint64_t>(data);
  const off_t hole = ::lseek(fd, data, SEEK_HOLE);
  dataEnd = hole < data ? opened_.size : static_cast<uint64_t>(hole);
}

void FileTextInput::Release() { ::close(static_cast<int>(handle_)); }
