#include "system/Folder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

#include "system/Path.h"
#include "system/posix/OwnLinks.h"

Folder::Folder(const std::string& text) : text_(text) {
  // The one look-up by name, from the command line's text, when a run
  // starts; every later step goes through this descriptor. The text is
  // followed name by name through no other user's link: that folder is
  // then not opened at all. The folder reached is opened for reading as
  // the very folder the walk holds: through its entry under /proc, a path
  // only the kernel makes, or, where there is none, through its own ".".
  // One that may be written into but not read is held all the same.
  OwnLinkWalk walk;
  int fd = -1;
  if (WalkOwnLinks(AT_FDCWD, text.empty() ? "/" : text, walk) && S_ISDIR(walk.info.st_mode)) {
    const std::string entry = "/proc/self/fd/" + std::to_string(walk.target);
    fd = ::open(entry.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);  // The kernel's own path.
    if (fd < 0 && errno == ENOENT) fd = ::openat(walk.target, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 && errno == EACCES) std::swap(fd, walk.target);
  }
  handle_ = fd;
  open_ = fd >= 0;
}

Folder::Folder(intptr_t handle, const Folder& within, const std::string& name)
    : handle_(handle), open_(handle >= 0), text_(within.PathOf(name)), within_(&within) {}

Folder::~Folder() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

std::string Folder::PathOf(const std::string& name) const { return JoinPath(text_, name); }
