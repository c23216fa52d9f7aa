#include "platform/FileFind.h"

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "platform/Ascii.h"

namespace {

// The names in `directory` that end in `suffix`, sorted; false when the
// directory cannot be opened or listed to its end.
bool ListMatches(const std::string& directory, const std::string& suffix, std::vector<std::string>& names) {
  names.clear();
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(directory.c_str()), ::closedir);
  if (!dir) return false;
  for (;;) {
    // readdir() says an error and the end alike with a null result; only
    // errno tells them apart.
    errno = 0;
    const dirent* entry = ::readdir(dir.get());
    if (entry == nullptr) break;
    const std::string name = entry->d_name;
    if (EndsWithIgnoringCase(name, suffix)) names.push_back(name);
  }
  if (errno != 0) {
    names.clear();
    return false;
  }
  std::sort(names.begin(), names.end());
  return true;
}

}  // namespace

bool CFileFind::FindFile(const std::string& pattern) {
  const size_t slash = pattern.rfind('/');
  // "/*.pid" searches the root directory; a pattern without "/" the current one.
  const std::string directory = slash == std::string::npos ? "." : pattern.substr(0, std::max<size_t>(slash, 1));
  const std::string wildcard = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
  const std::string suffix = wildcard.empty() || wildcard[0] != '*' ? wildcard : wildcard.substr(1);
  failed_ = !ListMatches(directory, suffix, matches_);
  next_ = 0;
  return !matches_.empty();
}
