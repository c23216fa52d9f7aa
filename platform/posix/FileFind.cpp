#include <dirent.h>

#include <cerrno>
#include <memory>

#include "platform/FileFind.h"
#include "platform/FileSystem.h"

bool CFileFind::ListNames(const std::string& pattern, std::vector<std::string>& names) {
  // "/*.pid" lists the root directory; a pattern without "/" the current one.
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(DirectoryOf(pattern).c_str()), ::closedir);
  if (!dir) return false;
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
