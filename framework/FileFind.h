#pragma once
// Stand-in for the platform's directory search by a "*.EXT" wildcard, in a
// folder opened once (system/Folder.h).

#include <string>
#include <vector>

#include "system/Folder.h"

class CFileFind {
 public:
  // Starts a search in the opened `folder` for `wildcard`, "*" and a suffix
  // such as ".pid". Every entry whose name ends in the suffix, in any ASCII
  // letter case, matches, names beginning with a dot included. The whole list
  // is taken now, in byte order of the names, so that files written into the
  // same directory later are never reported. Returns whether anything matched;
  // a folder that is not open or cannot be listed matches nothing (see
  // SearchFailed).
  bool FindFile(const Folder& folder, const std::string& wildcard);

  // Whether the last FindFile could not search its directory: missing, not a
  // directory, unreadable, or an error while listing it.
  bool SearchFailed() const { return failed_; }

  // Makes the next match the current one; returns whether yet another follows.
  bool FindNextFile();

  // The current match's name, without its directory.
  const std::string& GetFileName() const;

 private:
  // The system's part (system/<system>/FileFind.cpp): the names in
  // `folder`, all of them or those the system's own `wildcard` matches;
  // false when the folder cannot be listed to its end.
  static bool ListNames(const Folder& folder, const std::string& wildcard, std::vector<std::string>& names);

  std::vector<std::string> matches_;
  size_t next_ = 0;
  bool failed_ = false;
};
