#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "platform/FileFind.h"

bool CFileFind::ListNames(const Folder& folder, const std::string&, std::vector<std::string>& names) {
  // The folder is listed through a descriptor of its own, which the listing
  // closes.
  const int fd = ::openat(static_cast<int>(folder.handle()), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(::fdopendir(fd), ::closedir);
  if (!dir) {
    ::close(fd);
    return false;
  }
  for (;;) {
    // readdir() says an error and the end alike with a null result; only
    // errno tells them apart.
    errno = 0;
    const dirent* entry = ::readdir(dir.get());
    if (entry == nullptr) break;
    names.emplace_back(entry->d_name);
  }
  if (errno != 0) {
    names.clear();
    return false;
  }
  return true;
}
