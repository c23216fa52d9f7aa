#include "system/Folder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

#include "system/Path.h"
#include "system/posix/OwnLinks.h"
#include "system/posix/Reading.h"

FileSystem::OpenedFolder OpenFolderByText(const std::string& text) {
  // The one look-up by name, from the command line's text, when a run
  // starts; every later step goes through this descriptor. The text is
  // followed name by name through no other user's link: that folder is
  // then not opened at all. The folder reached is opened for reading as
  // the very folder the walk holds: through its entry under /proc, a path
  // only the kernel makes, or, where there is none, through its own ".".
  // One that may be written into but not read is held all the same.
  const std::string path = text.empty() ? "/" : text;
  OwnLinkWalk walk;
  if (!WalkOwnLinks(AT_FDCWD, path, walk)) {
    return {Folder(-1, text, 0), Result::Failed("openat", path, errno)};
  }
  if (!S_ISDIR(walk.info.st_mode)) {
    return {Folder(-1, text, 0), Result::Failed("fstat", path, -1, Result::Why::kNotAFile)};
  }
  const std::string entry = "/proc/self/fd/" + std::to_string(walk.target);
  int fd = ::open(entry.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);  // The kernel's own path.
  const char* operation = "open";
  if (fd < 0 && errno == ENOENT) {
    fd = ::openat(walk.target, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    operation = "openat";
  }
  if (fd < 0 && errno == EACCES) std::swap(fd, walk.target);
  if (fd < 0) return {Folder(-1, text, 0), Result::Failed(operation, path, errno)};
  return {Folder(fd, text, static_cast<uint64_t>(walk.info.st_dev)), Result::Done()};
}

Folder::Folder(intptr_t handle, std::string text, uint64_t device)
    : handle_(handle), open_(handle >= 0), text_(std::move(text)), device_(device) {}

Folder::Folder(intptr_t handle, const Folder& within, const std::string& name, uint64_t device)
    : handle_(handle), open_(handle >= 0), text_(within.PathOf(name)), within_(&within), device_(device) {}

Folder::Folder(Folder&& other) noexcept
    : handle_(other.handle_), open_(other.open_), text_(std::move(other.text_)), within_(other.within_),
      device_(other.device_) {
  other.handle_ = -1;
  other.open_ = false;
}

Folder::~Folder() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

std::string Folder::PathOf(const std::string& name) const { return JoinPath(text_, name); }
