#pragma once
// Stand-in for the platform's directory search by a "*.EXT" wildcard, in a
// folder opened once (system/Folder.h), listed through the file system
// (FileSystem::List).

#include <cstddef>
#include <string>

#include "system/FileSystem.h"
#include "system/Folder.h"
#include "framework/NameBlock.h"

class CFileFind {
 public:
  // Searches through `fileSystem`, which outlives this object.
  explicit CFileFind(FileSystem& fileSystem) : fileSystem_(fileSystem) {}

  // Starts a search in the opened `folder` for `wildcard`, "*" and a suffix
  // such as ".pid". Every entry whose name ends in the suffix, in any ASCII
  // letter case, matches, names beginning with a dot included; no other
  // name of an entry (such as a short alias "R1~1.PID" of "R1.pidx") does.
  // The whole list is taken now, in byte order of the names, so that files
  // written into the same directory later are never reported. The names
  // are held in one block: a folder of a million matches costs their bytes
  // and a few more each. Returns whether anything matched; a folder that is
  // not open or cannot be listed matches nothing (see SearchFailed).
  bool FindFile(const Folder& folder, const std::string& wildcard);

  // Whether the last FindFile could not search its directory: missing, not a
  // directory, unreadable, or an error while listing it.
  bool SearchFailed() const { return failed_; }

  // Makes the next match the current one; returns whether yet another follows.
  bool FindNextFile();

  // The current match's name, without its directory.
  const std::string& GetFileName() const { return current_; }

 private:
  FileSystem& fileSystem_;
  NameBlock matches_;
  size_t next_ = 0;
  std::string current_;
  bool failed_ = false;
};
