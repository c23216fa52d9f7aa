#include <windows.h>

#include "platform/Folder.h"
#include "platform/Path.h"
#include "platform/windows/Names.h"

// Windows file calls take whole paths, so a folder is held by its text; what
// can be held is held: the folder is opened once, without letting others
// delete it, so that for the whole run no other program can rename, move or
// remove it and put another folder at its text. A missing folder is
// reported once.
Folder::Folder(const std::string& text) : text_(text) {
  const std::string folder = text.empty() ? JoinPath(text, "") : text;
  if (!IsUsablePath(folder)) return;
  const HANDLE held = ::CreateFileA(folder.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  BY_HANDLE_FILE_INFORMATION information;
  if (held != INVALID_HANDLE_VALUE && ::GetFileInformationByHandle(held, &information) &&
      (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    handle_ = reinterpret_cast<intptr_t>(held);
    open_ = true;
    return;
  }
  if (held != INVALID_HANDLE_VALUE) ::CloseHandle(held);
  // A folder that cannot be held (another program holds it without sharing)
  // is still used by its text, as long as it is there.
  const DWORD attributes = ::GetFileAttributesA(folder.c_str());
  open_ = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

Folder::Folder(intptr_t handle, const Folder& within, const std::string& name)
    : handle_(handle), open_(true), text_(within.PathOf(name)), within_(&within) {}

Folder::~Folder() {
  if (handle_ != -1) ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

std::string Folder::PathOf(const std::string& name) const { return JoinPath(text_, name); }
