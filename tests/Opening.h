#pragma once
// Folders and inputs opened by the system's file system, as a run opens
// them: the folder `text` names (FileSystem::OpenFolderByText), not open
// where it cannot be; and the input `name` of `folder`
// (FileSystem::OpenInput), nullptr where it does not open.

#include <memory>
#include <string>
#include <utility>

#include "system/FileSystem.h"

inline Folder FolderAt(const std::string& text) { return std::move(SystemFileSystem().OpenFolderByText(text).folder); }

inline std::unique_ptr<InputFile> InputAt(const Folder& folder, const std::string& name) {
  return SystemFileSystem().OpenInput(folder, name).file;
}
