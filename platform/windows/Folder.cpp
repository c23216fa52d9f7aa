#include <windows.h>

#include "platform/Folder.h"
#include "platform/Path.h"
#include "platform/windows/Names.h"

// Windows keeps no folder open: its file calls take whole paths. The folder
// is checked once, so that a missing one is reported once.
Folder::Folder(const std::string& text) : text_(text) {
  const std::string folder = text.empty() ? JoinPath(text, "") : text;
  const DWORD attributes = IsUsablePath(folder) ? ::GetFileAttributesA(folder.c_str()) : INVALID_FILE_ATTRIBUTES;
  open_ = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

Folder::Folder(intptr_t handle, const Folder& within, const std::string& name)
    : handle_(handle), open_(true), text_(within.PathOf(name)), within_(&within) {}

Folder::~Folder() {}

std::string Folder::PathOf(const std::string& name) const { return JoinPath(text_, name); }
