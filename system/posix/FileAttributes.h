#pragma once
// The owner, group, permission bits and extended attributes an output takes
// on (Linux): those of the regular file it replaces, or those of a new copy
// of its input.

#include <sys/stat.h>

#include <cstdint>

#include "system/FileSystem.h"

// The attributes of the regular file open as `fd` (an O_PATH descriptor
// will do), which `info` describes: its owner and group, its permission bits
// without set-user-ID, set-group-ID and sticky bits, its access ACL and its
// user attributes. They are read through the descriptor, never by a name.
// False where its extended attributes cannot be read; `attributes` then holds
// the owner and group, and permission bits for the owner alone, so that
// nobody the ACL kept out gains access.
bool ReplacedFileAttributes(int fd, const struct stat& info, OutputAttributes& attributes);

// Gives `fd` `attributes`. A file system that keeps no owners, permission
// bits or extended attributes (FAT, SMB shares), or a process that may not
// give a file away, refuses some of them: the file keeps what it has then,
// but for its group: where the group cannot be given, the file takes
// `modeWithoutGroup` (and no ACL), and where the ACL cannot be given
// `modeWithoutAcl`, the bits chosen above for those cases
// (ChooseOutputAttributes). False on any other failure.
bool GiveAttributes(int fd, const OutputAttributes& attributes);

// Whether `error` is how a file system that keeps no Unix owners,
// permission bits or extended attributes (FAT and exFAT, SMB shares, some
// FUSE ones) refuses to set them, whoever asks; the system says the same
// when the process may not give a file away.
bool IsRefused(int error);
