#include <windows.h>

#include <string>
#include <utility>

#include "system/Folder.h"
#include "system/Path.h"
#include "system/windows/Names.h"
#include "system/windows/Reading.h"

// Windows file calls take whole paths, so a folder is reached by its text;
// what can be held is held: the folder is opened once, for listing (an
// access to its data, which takes part in the sharing check, unlike a look
// at its attributes alone), sharing reading and writing but not deleting,
// so that for the whole run no program can rename, move or remove it and
// put another folder at its text. A folder that cannot be held so (missing,
// not a folder, or held by another program that keeps it from being
// listed or has it open for deleting) is not opened: the run gives its
// opening message rather than work in a folder that may move.
// The folder is opened by the very text every path in it begins with (its
// text with the separator JoinPath adds, "C:\dir\", or "Q:" alone), so that
// the system resolves that part the same way at the opening and in every
// call. The last part of a path is read by rules of its own (its trailing
// dots and blanks dropped: "C:\dir ." opens "C:\dir", where "C:\dir .\name"
// lies in "C:\dir "), and "Q:" is the current folder of Q where "Q:\name"
// lies in its root.
FileSystem::OpenedFolder OpenFolderByText(const std::string& text) {
  const std::string folder = JoinPath(text, "");
  // A text that can reach no folder by itself is not asked for (no error
  // number of the system's).
  if (!IsUsablePath(folder)) {
    return {Folder(-1, text, 0), Result::Failed("CreateFileA", folder, -1, Result::Why::kRefused)};
  }
  const HANDLE held = ::CreateFileA(folder.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (held == INVALID_HANDLE_VALUE) {
    return {Folder(-1, text, 0), Result::Failed("CreateFileA", folder, static_cast<int>(::GetLastError()))};
  }
  BY_HANDLE_FILE_INFORMATION information;
  if (!::GetFileInformationByHandle(held, &information)) {
    const Result failed = Result::Failed("GetFileInformationByHandle", folder, static_cast<int>(::GetLastError()));
    ::CloseHandle(held);
    return {Folder(-1, text, 0), failed};
  }
  if (!(information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    ::CloseHandle(held);
    return {Folder(-1, text, 0), Result::Failed("GetFileInformationByHandle", folder, -1, Result::Why::kNotAFile)};
  }
  return {Folder(reinterpret_cast<intptr_t>(held), text, information.dwVolumeSerialNumber), Result::Done()};
}

Folder::Folder(intptr_t handle, std::string text, uint64_t device)
    : handle_(handle), open_(handle != -1), text_(std::move(text)), device_(device) {}

Folder::Folder(Folder&& other) noexcept
    : handle_(other.handle_), open_(other.open_), text_(std::move(other.text_)), within_(other.within_),
      device_(other.device_) {
  other.handle_ = -1;
  other.open_ = false;
}

Folder::Folder(intptr_t handle, const Folder& within, const std::string& name, uint64_t device)
    : handle_(handle), open_(true), text_(within.PathOf(name)), within_(&within), device_(device) {}

Folder::~Folder() {
  if (handle_ != -1) ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

std::string Folder::PathOf(const std::string& name) const { return JoinPath(text_, name); }
