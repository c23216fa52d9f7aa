#include "platform/windows/HandleFacts.h"

bool LookThrough(HANDLE file, Entry& found) {
  // The basic information tells the change time, which moves with any
  // change to the file (its attributes and security too); the rest tells
  // which file it is and its length.
  FILE_BASIC_INFO basic{};
  BY_HANDLE_FILE_INFORMATION information{};
  if (!::GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic) ||
      !::GetFileInformationByHandle(file, &information)) {
    return false;
  }
  found = Entry();
  found.isFolder = (basic.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  found.isFile = !found.isFolder && !(basic.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
  found.mode = basic.FileAttributes;
  found.links = information.nNumberOfLinks;
  found.id = FileIdOf(information);
  found.state.size = (static_cast<uint64_t>(information.nFileSizeHigh) << 32) | information.nFileSizeLow;
  found.state.modified = static_cast<int64_t>(basic.LastWriteTime.QuadPart);
  found.state.changed = static_cast<int64_t>(basic.ChangeTime.QuadPart);
  return true;
}
