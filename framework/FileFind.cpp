// The matching, the same on every system; listing a directory is the
// system's (system/<system>/FileFind.cpp).
#include "framework/FileFind.h"

#include <algorithm>

#include "system/Ascii.h"

bool CFileFind::FindFile(const Folder& folder, const std::string& wildcard) {
  matches_.clear();
  next_ = 0;
  const std::string suffix = wildcard.empty() || wildcard[0] != '*' ? wildcard : wildcard.substr(1);
  std::vector<std::string> names;
  failed_ = !folder.is_open() || !ListNames(folder, wildcard, names);
  // Tested here on every system: the Windows wildcard "*.pid" also matches
  // long names whose short alias ends in ".PID" (such as "R1.pidx").
  for (std::string& name : names) {
    if (EndsWithIgnoringCase(name, suffix)) matches_.push_back(std::move(name));
  }
  std::sort(matches_.begin(), matches_.end());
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
