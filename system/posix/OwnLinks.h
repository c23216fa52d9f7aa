#pragma once
// Following a path through no symbolic link that another user made (Linux):
// the inputs a run opens by name, and the folders it opens by the command
// line's text, alike.

#include <sys/stat.h>

#include <string>

// Where a path led: what it names, opened O_PATH, with its state, and the
// folder it was found in by the name `last` (-1 and "" for a path that
// names the folder it starts at, such as "." or "/"). Closes both
// descriptors when it goes.
struct OwnLinkWalk {
  int target = -1;
  struct stat info {};
  int parent = -1;
  std::string last;
  OwnLinkWalk() = default;
  OwnLinkWalk(const OwnLinkWalk&) = delete;
  OwnLinkWalk& operator=(const OwnLinkWalk&) = delete;
  ~OwnLinkWalk();
};

// Follows `path` from the folder `from` (a descriptor, or AT_FDCWD; a path
// from "/" starts at the root folder) one name at a time, as the system
// would, but through no symbolic link that another user made: each link
// met, in the path or in the text of another link, is opened without
// following and judged by its owner before its text is read. A link is
// followed only where it is this process's user's or root's, on a mount
// that no user may have made (system/posix/MountRecord.h; or, on a FUSE
// mount, one this user made): on any other every link counts as another
// user's, whatever owner it reports. False, with
// errno set, where the path leads nowhere, through a file that is not a
// folder, or through another user's link (EACCES).
[[nodiscard]] bool WalkOwnLinks(int from, const std::string& path, OwnLinkWalk& walk);
