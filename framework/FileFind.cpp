// The search, the same on every system: the file system lists the folder
// (every entry), and the suffix is matched here.
#include "framework/FileFind.h"

#include "system/Ascii.h"

bool CFileFind::FindFile(const Folder& folder, const std::string& wildcard) {
  matches_.Clear();
  next_ = 0;
  current_.clear();
  const std::string suffix = wildcard.empty() || wildcard[0] != '*' ? wildcard : wildcard.substr(1);
  bool kept = true;
  failed_ = !folder.is_open() || !fileSystem_.List(folder, [&](std::string_view name, FileSystem::Listed) {
    if (kept && EndsWithIgnoringCase(name, suffix)) kept = matches_.Add(name);
  }) || !kept;
  if (failed_) {
    matches_.Clear();
    return false;
  }
  matches_.Sort();
  return !matches_.empty();
}

bool CFileFind::FindNextFile() {
  if (next_ < matches_.size()) {
    current_.assign(matches_[next_].data(), matches_[next_].size());
    ++next_;
  }
  return next_ < matches_.size();
}
