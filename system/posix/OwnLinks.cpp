#include "system/posix/OwnLinks.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "system/posix/MountRecord.h"

namespace {

// The kernel's limit on links followed in one path.
constexpr int kMostLinks = 40;

// Replaces the descriptor `fd` holds by `by`.
void Replace(int& fd, int by) {
  if (fd >= 0) ::close(fd);
  fd = by;
}

// Whether the link open as `fd`, of state `link`, may be followed: one this
// process's user made, or the system's own (root's), which no other user
// can make. The owner it shows is believed only on a mount no user may
// have made (MayFollowLink): on any other, whoever made the mount decides
// what every file there shows.
bool MayFollow(int fd, const struct stat& link) {
  return MayFollowLink(MountFactsOf(fd, static_cast<uint64_t>(link.st_dev)).record, link.st_uid, ::geteuid());
}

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

// Puts the names of `path` on top of `remaining`, the first on top; a path
// from "/" moves `at` to the root folder first. False where that cannot be
// opened.
bool Push(const std::string& path, std::vector<std::string>& remaining, OwnLinkWalk& walk) {
  if (!path.empty() && path.front() == '/') {
    // The root folder belongs to the system; no other user can put it.
    const int root = ::openat(AT_FDCWD, "/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (root < 0 || ::fstat(root, &walk.info) != 0) {
      if (root >= 0) ::close(root);
      return false;
    }
    Replace(walk.target, root);
    Replace(walk.parent, -1);
    walk.last.clear();
  }
  std::vector<std::string> names;
  for (size_t from = 0; from <= path.size();) {
    size_t to = path.find('/', from);
    if (to == std::string::npos) to = path.size();
    names.push_back(path.substr(from, to - from));
    from = to + 1;
  }
  remaining.insert(remaining.end(), names.rbegin(), names.rend());
  return true;
}

}  // namespace

OwnLinkWalk::~OwnLinkWalk() {
  if (target >= 0) ::close(target);
  if (parent >= 0) ::close(parent);
}

bool WalkOwnLinks(int from, const std::string& path, OwnLinkWalk& walk) {
  // `walk.target` is where the walk stands: a folder until the last name.
  // The working folder is the process's own, held by it as the start of a
  // relative text.
  walk.target = from == AT_FDCWD ? ::openat(AT_FDCWD, ".", O_PATH | O_DIRECTORY | O_CLOEXEC)
                                 : ::fcntl(from, F_DUPFD_CLOEXEC, 0);
  if (walk.target < 0 || ::fstat(walk.target, &walk.info) != 0) return false;
  std::vector<std::string> remaining;  // The names still to go, the next last.
  if (!Push(path, remaining, walk)) return false;
  int links = 0;
  while (!remaining.empty()) {
    const std::string step = remaining.back();
    remaining.pop_back();
    // Only a folder has names in it, "." and the empty name included.
    if (!S_ISDIR(walk.info.st_mode)) {
      errno = ENOTDIR;
      return false;
    }
    if (step.empty() || step == ".") continue;
    const int at = ::openat(walk.target, step.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    struct stat info {};
    if (at < 0) return false;
    if (::fstat(at, &info) != 0) {
      ::close(at);
      return false;
    }
    if (S_ISLNK(info.st_mode)) {
      const bool followed = MayFollow(at, info) && ++links <= kMostLinks;
      const std::string text = followed ? LinkText(at) : "";
      ::close(at);
      if (!followed || text.empty()) {
        errno = followed ? ENOENT : links > kMostLinks ? ELOOP : EACCES;
        return false;
      }
      // The link's names go first, in their order, from the folder it is in.
      if (!Push(text, remaining, walk)) return false;
      continue;
    }
    Replace(walk.parent, walk.target);
    walk.target = at;
    walk.info = info;
    walk.last = step;
  }
  return true;
}
