#pragma once
// The owner, group, permission bits and extended attributes of a file
// (Linux): read from a replaced file, and how a change of one is refused.

#include <sys/stat.h>

#include <cstdint>
#include <string>

#include "system/FileSystem.h"
#include "system/Result.h"

// The attributes of the regular file open as `fd` (an O_PATH descriptor
// will do), which `info` describes: its owner and group, its permission bits
// without set-user-ID, set-group-ID and sticky bits, its access ACL and its
// user attributes. They are read through the descriptor, never by a name.
// False, with OutputAttributes::extendedUnread, where its extended
// attributes cannot all be read.
bool ReplacedFileAttributes(int fd, const struct stat& info, OutputAttributes& attributes);

// Whether `error` is how a file system that keeps no Unix owners,
// permission bits or extended attributes (FAT and exFAT, SMB shares, some
// FUSE ones) refuses to set them, whoever asks; the system says the same
// when the process may not give a file away.
bool IsRefused(int error);

// The result of a call that returned `result` (0: done) to change an
// attribute of a file: a refusal (IsRefused) is Why::kRefused where the
// process may not (EPERM), Why::kUnsupported where the file system keeps
// none; anything else Why::kOther. errno is read at once.
Result AttributeOutcome(int result, const char* operation, const std::string& name);
