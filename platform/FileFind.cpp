// Stepping through the matches, the same on every system; FindFile, which
// lists them, is the system's (platform/<system>/FileFind.cpp).
#include "platform/FileFind.h"

bool CFileFind::FindNextFile() {
  if (next_ < matches_.size()) ++next_;
  return next_ < matches_.size();
}

const std::string& CFileFind::GetFileName() const {
  static const std::string none;
  return next_ == 0 ? none : matches_[next_ - 1];
}
