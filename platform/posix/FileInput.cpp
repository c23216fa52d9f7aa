#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "platform/FileInput.h"

namespace {

FileTextInput::State StateOf(const struct stat& info) {
  FileTextInput::State state;
  state.size = info.st_size > 0 ? static_cast<uint64_t>(info.st_size) : 0;
  state.modified = static_cast<int64_t>(info.st_mtim.tv_sec);
  state.modifiedPart = static_cast<int64_t>(info.st_mtim.tv_nsec);
  state.changed = static_cast<int64_t>(info.st_ctim.tv_sec);
  state.changedPart = static_cast<int64_t>(info.st_ctim.tv_nsec);
  return state;
}

// Closes a descriptor when it goes.
struct Closing {
  int fd;
  ~Closing() {
    if (fd >= 0) ::close(fd);
  }
};

// The text of the symbolic link open as `link` (O_PATH | O_NOFOLLOW); empty
// when it cannot be read.
std::string LinkText(int link) {
  std::string text(256, '\0');
  for (;;) {
    const ssize_t size = ::readlinkat(link, "", text.data(), text.size());
    if (size < 0) return "";
    if (static_cast<size_t>(size) < text.size()) {
      text.resize(static_cast<size_t>(size));
      return text;
    }
    text.resize(text.size() * 2);
  }
}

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
  if (fd >= 0 && (::fstat(fd, &opened) != 0 || opened.st_dev != info.st_dev || opened.st_ino != info.st_ino)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Whether a link of `owner` may be followed: one this process's user made,
// or the system's own (root's), which no other user can make.
bool MayFollow(uid_t owner) { return owner == ::geteuid() || owner == 0; }

// The kernel's limit on links followed in one path.
constexpr int kMostLinks = 40;

// Follows the path `name` from `folder` one name at a time, as the system
// would, but through no symbolic link that another user made: each link
// met, the first and any in the text of another, is opened without
// following and judged by its owner before its text is read. Returns an
// O_PATH descriptor of the regular file reached, with `info` its state and
// `parent`/`last` where it was found; -1 where the path leads elsewhere or
// through another user's link.
int FollowOwnLinks(int folder, const std::string& name, struct stat& info, Closing& parent, std::string& last) {
  std::vector<std::string> remaining{name};  // The names still to go, the next last.
  parent.fd = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
  if (parent.fd < 0) return -1;
  int links = 0;
  while (!remaining.empty()) {
    const std::string step = remaining.back();
    remaining.pop_back();
    if (step.empty() || step == ".") continue;
    Closing at{::openat(parent.fd, step.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC)};
    if (at.fd < 0 || ::fstat(at.fd, &info) != 0) return -1;
    if (S_ISLNK(info.st_mode)) {
      if (!MayFollow(info.st_uid) || ++links > kMostLinks) return -1;
      const std::string text = LinkText(at.fd);
      if (text.empty()) return -1;
      if (text.front() == '/') {
        // The root folder belongs to the system; no other user can put it.
        const int root = ::openat(AT_FDCWD, "/", O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (root < 0) return -1;
        ::close(parent.fd);
        parent.fd = root;
      }
      // The link's names go first, in their order.
      std::vector<std::string> names;
      for (size_t from = 0; from <= text.size();) {
        const size_t to = std::min(text.find('/', from), text.size());
        names.push_back(text.substr(from, to - from));
        from = to + 1;
      }
      remaining.insert(remaining.end(), names.rbegin(), names.rend());
      continue;
    }
    // A folder on the way is gone through; the last name is the file.
    if (remaining.empty()) {
      last = step;
      const int found = at.fd;
      at.fd = -1;
      return found;
    }
    if (!S_ISDIR(info.st_mode)) return -1;
    std::swap(parent.fd, at.fd);
  }
  return -1;  // A path that ends in a folder.
}

// Opens the input `name` in `folder`. The entry is opened without following
// it: a regular file is read as found (O_NONBLOCK keeps a FIFO from blocking
// the open; the caller refuses all but a regular file). A symbolic link is
// followed only where every link on the way to the file belongs to this
// process's user (FollowOwnLinks): what it leads to must be a regular file
// too, and is the file read, whatever happens to the names meanwhile.
int OpenInput(int folder, const std::string& name, struct stat& info) {
  const int fd = ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd >= 0 || errno != ELOOP) {
    if (fd >= 0 && ::fstat(fd, &info) != 0) {
      ::close(fd);
      return -1;
    }
    return fd;
  }
  Closing parent{-1};
  std::string last;
  const Closing target{FollowOwnLinks(folder, name, info, parent, last)};
  if (target.fd < 0 || !S_ISREG(info.st_mode)) return -1;
  return ReopenForReading(target.fd, info, parent.fd, last);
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
  facts_.device = static_cast<uint64_t>(info.st_dev);
  facts_.inode = static_cast<uint64_t>(info.st_ino);
  facts_.state = opened_;
  facts_.storedMode = info.st_mode & 07777;
  // An ACL that cannot be read may keep anyone out: the owner alone then.
  if (!ReadAcl(fd, facts_.acl)) {
    facts_.acl.clear();
    facts_.mode &= 0700;
  }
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
