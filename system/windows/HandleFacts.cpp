#include "system/windows/HandleFacts.h"

#include <winternl.h>

bool IndexOf(HANDLE file, uint64_t& index) {
  IO_STATUS_BLOCK status{};
  FILE_INTERNAL_INFORMATION internal{};
  if (::NtQueryInformationFile(file, &status, &internal, sizeof internal, FileInternalInformation) < 0) return false;
  index = static_cast<uint64_t>(internal.IndexNumber.QuadPart);
  return true;
}

bool LookThrough(HANDLE file, uint32_t volume, Entry& found) {
  // The basic information tells the change time, which moves with any
  // change to the file (its attributes and security too); the standard
  // information its length and names; the index which file it is.
  FILE_BASIC_INFO basic{};
  FILE_STANDARD_INFO standard{};
  uint64_t index = 0;
  if (!::GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic) ||
      !::GetFileInformationByHandleEx(file, FileStandardInfo, &standard, sizeof standard) || !IndexOf(file, index)) {
    return false;
  }
  found = Entry();
  found.isFolder = (basic.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  found.isFile = !found.isFolder && !(basic.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
  found.mode = basic.FileAttributes;
  found.links = standard.NumberOfLinks;
  found.id = FileIdOf(volume, index);
  found.state.size = static_cast<uint64_t>(standard.EndOfFile.QuadPart);
  found.state.modified = static_cast<int64_t>(basic.LastWriteTime.QuadPart);
  found.state.changed = static_cast<int64_t>(basic.ChangeTime.QuadPart);
  return true;
}
