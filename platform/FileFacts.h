#pragma once
// What decides who may read a file, and which file it is, as told by the
// file opened, never by its name.

#include <cstdint>
#include <string>

// What tells one state of a file from a later one: its length and the times
// of its last change of content and of any change, to the nanosecond where
// the system keeps them so.
struct FileState {
  uint64_t size = 0;
  int64_t modified = 0;
  int64_t modifiedPart = 0;
  int64_t changed = 0;
  int64_t changedPart = 0;
  bool operator==(const FileState& other) const {
    return size == other.size && modified == other.modified && modifiedPart == other.modifiedPart &&
           changed == other.changed && changedPart == other.changedPart;
  }
};

struct FileFacts {
  // Whether the system keeps owners (Linux); Windows tells none of these.
  bool ownersKnown = false;
  uint32_t owner = 0;
  uint32_t group = 0;
  // Permission bits, set-user-ID, set-group-ID and sticky bits included: at
  // most those the file has (fewer where its ACL could not be read).
  uint32_t mode = 0666;
  // The POSIX access ACL as the system stores it; empty where it has none.
  std::string acl;
  // Which file it is: the file system and the file's number in it.
  uint64_t device = 0;
  uint64_t inode = 0;
  // The file as it was opened, and read: its state and its mode as stored.
  // In place, the file is replaced only while both are still so.
  FileState state;
  uint32_t storedMode = 0;

  bool SameFile(const FileFacts& other) const {
    return ownersKnown && other.ownersKnown && device == other.device && inode == other.inode;
  }
};
