#include "platform/FileFind.h"

#include <dirent.h>

#include <algorithm>
#include <memory>

#include "platform/Ascii.h"

namespace {

std::vector<std::string> ListMatches(const std::string& directory, const std::string& suffix) {
  std::vector<std::string> names;
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(directory.c_str()), ::closedir);
  if (!dir) return names;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string name = entry->d_name;
    if (EndsWithIgnoringCase(name, suffix)) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

bool CFileFind::FindFile(const std::string& pattern) {
  const size_t slash = pattern.rfind('/');
  // "/*.pid" searches the root directory; a pattern without "/" the current one.
  const std::string directory = slash == std::string::npos ? "." : pattern.substr(0, std::max<size_t>(slash, 1));
  const std::string wildcard = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
  const std::string suffix = wildcard.empty() || wildcard[0] != '*' ? wildcard : wildcard.substr(1);
  matches_ = ListMatches(directory, suffix);
  next_ = 0;
  return !matches_.empty();
}

bool CFileFind::FindNextFile() {
  if (next_ < matches_.size()) ++next_;
  return next_ < matches_.size();
}

const std::string& CFileFind::GetFileName() const {
  static const std::string none;
  return next_ == 0 ? none : matches_[next_ - 1];
}
