#pragma once
// What decides who may read a file, and which file it is, as told by the
// file opened, never by its name.

#include <cstdint>
#include <string>

struct FileFacts {
  // Whether the system keeps owners (Linux); Windows tells none of these.
  bool ownersKnown = false;
  uint32_t owner = 0;
  uint32_t group = 0;
  // Permission bits, set-user-ID, set-group-ID and sticky bits included.
  uint32_t mode = 0666;
  // The POSIX access ACL as the system stores it; empty where it has none.
  std::string acl;
  // Which file it is: the file system and the file's number in it.
  uint64_t device = 0;
  uint64_t inode = 0;

  bool SameFile(const FileFacts& other) const {
    return ownersKnown && other.ownersKnown && device == other.device && inode == other.inode;
  }
};
