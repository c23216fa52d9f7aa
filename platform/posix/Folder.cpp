#include "platform/Folder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/Path.h"

Folder::Folder(const std::string& text) : text_(text) {
  const std::string path = text.empty() ? "/" : text;
  // The one look-up by name, from the command line's text, when a run
  // starts; every later step goes through this descriptor. A folder that
  // may be written into but not read is held all the same.
  int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);  // The folder's own text, once.
  if (fd < 0 && errno == EACCES) fd = ::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);  // The same.
  handle_ = fd;
  open_ = fd >= 0;
}

Folder::Folder(intptr_t handle, const Folder& within, const std::string& name)
    : handle_(handle), open_(handle >= 0), text_(within.PathOf(name)), within_(&within) {}

Folder::~Folder() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

std::string Folder::PathOf(const std::string& name) const { return JoinPath(text_, name); }
