#pragma once
// Stand-in for the platform's directory search by a "DIR/*.EXT" pattern.

#include <string>
#include <vector>

#include "platform/Folder.h"

class CFileFind {
 public:
  // Starts a search for `pattern`, a directory text, the path separator, "*" and a suffix
  // such as ".pid". Every entry whose name ends in the suffix, in any ASCII
  // letter case, matches, names beginning with a dot included. The whole list
  // is taken now, in byte order of the names, so that files written into the
  // same directory later are never reported. Returns whether anything matched;
  // a directory that cannot be searched matches nothing (see SearchFailed).
  bool FindFile(const std::string& pattern);

  // The same search in the opened `folder`, for `wildcard` ("*" and a
  // suffix).
  bool FindFile(const Folder& folder, const std::string& wildcard);

  // Whether the last FindFile could not search its directory: missing, not a
  // directory, unreadable, or an error while listing it.
  bool SearchFailed() const { return failed_; }

  // Makes the next match the current one; returns whether yet another follows.
  bool FindNextFile();

  // The current match's name, without its directory.
  const std::string& GetFileName() const;

 private:
  // The system's part (platform/<system>/FileFind.cpp): the names in
  // `folder`, all of them or those the system's own `wildcard` matches;
  // false when the folder cannot be listed to its end.
  static bool ListNames(const Folder& folder, const std::string& wildcard, std::vector<std::string>& names);

  std::vector<std::string> matches_;
  size_t next_ = 0;
  bool failed_ = false;
};
