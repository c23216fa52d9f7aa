#pragma once
// The folders this process holds open (platform/Folder.h), by their text:
// the directory text and its separator, as DirectoryOf gives it for a path
// in the folder.

#include <string>

// Opens the folder `key` names (O_RDONLY, or O_PATH where it may be passed
// but not read), or counts another hold where it is open. The descriptor,
// or -1 with errno set.
int HoldFolder(const std::string& key);

// Counts a hold out; the last one closes the folder.
void ReleaseFolder(const std::string& key);

// Where the system call for `path` goes: the descriptor of the held folder
// of `path` with `name` set to the name alone; or AT_FDCWD with `name` the
// whole path where that folder is not held (a single file's use outside a
// run).
int FolderOf(const std::string& path, std::string& name);
