#include "system/windows/WindowsOutputFile.h"

#include <string>

#include "system/windows/KeptAttributes.h"
#include "system/windows/Security.h"
#include "system/windows/WriteAll.h"
#include "system/Zeros.h"

WindowsOutputFile::~WindowsOutputFile() { ::CloseHandle(file_); }

bool WindowsOutputFile::Write(std::string_view bytes) { return WriteAll(file_, bytes.data(), bytes.size()); }

bool WindowsOutputFile::WriteZeros(uint64_t count) {
  return WriteZerosThrough(count, [this](std::string_view zeros) { return Write(zeros); });
}

bool WindowsOutputFile::Finish(const OutputAttributes& attributes) {
  DWORD kept = 0;
  LARGE_INTEGER created{};
  std::string security;
  for (const auto& entry : attributes.extended) {
    if (entry.first == kAttributesEntry) ValueOf(entry.second, kept);
    if (entry.first == kCreatedEntry) ValueOf(entry.second, created);
    if (entry.first == kSecurityEntry) security = entry.second;
  }
  FILE_BASIC_INFO basic{};
  basic.CreationTime = created;  // Zero: left as it is.
  basic.FileAttributes = (kept & kKeptAttributes) | FILE_ATTRIBUTE_ARCHIVE;
  if (!::SetFileInformationByHandle(file_, FileBasicInfo, &basic, sizeof basic)) return false;
  return security.empty() || GiveSecurity(file_, security);
}

bool WindowsOutputFile::Sync() { return ::FlushFileBuffers(file_) != 0; }
