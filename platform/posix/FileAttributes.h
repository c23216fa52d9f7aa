#pragma once
// The owner, group, permission bits and extended attributes an output takes
// on (Linux): those of the regular file it replaces, or those of a new copy
// of its input.

#include <sys/stat.h>

#include <cstdint>
#include <string>

#include "platform/FileSystem.h"

// The attributes of the regular file open as `fd` (an O_PATH descriptor
// will do), which `info` describes: its owner and group, its permission bits
// without set-user-ID, set-group-ID and sticky bits, its access ACL and its
// user attributes. They are read through the descriptor, never by a name.
// False where its extended attributes cannot be read; `attributes` then holds
// the owner and group, and permission bits for the owner alone, so that
// nobody the ACL kept out gains access.
bool ReplacedFileAttributes(int fd, const struct stat& info, OutputAttributes& attributes);

// Whether `directory` (an open descriptor) gives new files a default ACL.
bool HasDefaultAcl(int directory);

// The attributes a new file of permission bits `inputMode` gets in
// `directory`, as a copy of the input would: the bits less the umask, or,
// where the directory has a default ACL (`defaultAcl`), the bits and ACL the
// system gives a file created there (an empty file created without a name,
// or under a temporary name removed at once, tells).
OutputAttributes NewFileAttributes(const std::string& directory, bool defaultAcl, uint32_t inputMode);

// Gives `fd` `attributes`. A file system that keeps no owners, permission
// bits or extended attributes (FAT, SMB shares), or a process that may not
// give a file away, refuses some of them: the file keeps what it has then.
// False on any other failure.
bool GiveAttributes(int fd, const OutputAttributes& attributes);
