#pragma once
// The Windows file system's reading calls (FileSystem::OpenFolderByText,
// FileSystem::OpenInput), each in a file of its own: Folder.cpp and
// FileInput.cpp.

#include <string>

#include "system/FileSystem.h"

FileSystem::OpenedFolder OpenFolderByText(const std::string& text);
FileSystem::OpenedInput OpenInputFile(const Folder& folder, const std::string& name);
