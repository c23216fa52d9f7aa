#pragma once
// A file's state, identity and entry (system/FileFacts.h) as one stat of
// it tells them: the same reading for the opened input, an output file and a
// look at a name.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>

#include "system/FileFacts.h"

inline FileState StateOf(const struct stat& info) {
  FileState state;
  state.size = info.st_size > 0 ? static_cast<uint64_t>(info.st_size) : 0;
  state.modified = static_cast<int64_t>(info.st_mtim.tv_sec);
  state.modifiedPart = static_cast<int64_t>(info.st_mtim.tv_nsec);
  state.changed = static_cast<int64_t>(info.st_ctim.tv_sec);
  state.changedPart = static_cast<int64_t>(info.st_ctim.tv_nsec);
  state.links = static_cast<uint64_t>(info.st_nlink);
  return state;
}

// Which file one stat of it tells.
inline FileId FileIdOf(const struct stat& info) {
  return FileId{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
}

// Fills `found` with what one look (`info`) tells of an entry; true.
inline bool FillEntry(const struct stat& info, Entry& found) {
  static const uid_t runner = ::geteuid();
  found.isFolder = S_ISDIR(info.st_mode);
  found.isFile = S_ISREG(info.st_mode);
  found.runners = info.st_uid == runner;
  found.mode = static_cast<uint32_t>(info.st_mode & 07777);
  found.links = static_cast<uint64_t>(info.st_nlink);
  found.id = FileIdOf(info);
  found.owner = info.st_uid;
  found.group = info.st_gid;
  found.state = StateOf(info);
  return true;
}
