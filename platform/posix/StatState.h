#pragma once
// A file's state and identity (platform/FileFacts.h) as one stat of it tells
// them: the same reading for the opened input and for a look at a name.

#include <sys/stat.h>

#include <cstdint>

#include "platform/FileFacts.h"

inline FileState StateOf(const struct stat& info) {
  FileState state;
  state.size = info.st_size > 0 ? static_cast<uint64_t>(info.st_size) : 0;
  state.modified = static_cast<int64_t>(info.st_mtim.tv_sec);
  state.modifiedPart = static_cast<int64_t>(info.st_mtim.tv_nsec);
  state.changed = static_cast<int64_t>(info.st_ctim.tv_sec);
  state.changedPart = static_cast<int64_t>(info.st_ctim.tv_nsec);
  return state;
}

// Which file one stat of it tells.
inline FileId FileIdOf(const struct stat& info) {
  return FileId{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
}
