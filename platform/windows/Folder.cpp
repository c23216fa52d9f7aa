#include <windows.h>

#include "platform/Folder.h"
#include "platform/Path.h"
#include "platform/windows/Names.h"

// Windows keeps no folder open: its file calls take whole paths. The folder
// is checked once, so that a missing one is reported once.
HeldFolder::HeldFolder(const std::string& directory) : key_(JoinPath(directory, "")) {
  const std::string folder = directory.empty() ? key_ : directory;
  const DWORD attributes = IsUsablePath(folder) ? ::GetFileAttributesA(folder.c_str()) : INVALID_FILE_ATTRIBUTES;
  open_ = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

HeldFolder::~HeldFolder() {}
