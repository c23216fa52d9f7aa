/*
 * Writes a temporary output through the handle it owns and gives it attributes with
 * SetFileInformationByHandle and security with GiveSecurity. Every failure is a Result naming the
 * Windows call, the file or entry, and the system's error. The POSIX-kind setters, entry removal
 * and links answer Why::kUnsupported, which the attribute plan takes for a refusal rather than a
 * failure.
 */
#include "system/windows/WindowsOutputFile.h"

#include <string>

#include "system/windows/KeptAttributes.h"
#include "system/windows/Security.h"
#include "system/windows/WriteAll.h"
#include "system/Zeros.h"

// The only place the handle is closed (see the header on why Close keeps it).
WindowsOutputFile::~WindowsOutputFile() { ::CloseHandle(file_); }

Result WindowsOutputFile::Write(std::string_view bytes) {
  const int error = WriteAll(file_, bytes.data(), bytes.size());
  // WriteAll's -1, a write of nothing with no error told, is passed on as the error number.
  return error == 0 ? Result::Done() : Result::Failed("WriteFile", name_, error);
}

Result WindowsOutputFile::WriteZeros(uint64_t count) {
  Result written = Result::Done();
  // The callback returns false at the first failed write, which stops the zeros there and leaves
  // that failure in `written`.
  const bool whole = WriteZerosThrough(count, [&](std::string_view zeros) {
    written = Write(zeros);
    return written.done();
  });
  return whole ? Result::Done() : written;
}

Result WindowsOutputFile::Finish(const OutputAttributes& attributes) {
  DWORD kept = 0;
  LARGE_INTEGER created{};
  // Other entries are ignored; where an entry is missing, `kept` stays 0 and `created` zero.
  for (const auto& entry : attributes.extended) {
    if (entry.first == kAttributesEntry) ValueOf(entry.second, kept);
    if (entry.first == kCreatedEntry) ValueOf(entry.second, created);
  }
  FILE_BASIC_INFO basic{};
  // The access, write and change times stay zero as well, so they too are left as they are.
  basic.CreationTime = created;  // Zero: left as it is.
  // Only the bits of kKeptAttributes come from the entry; archive makes the value never zero, so
  // the call always replaces the attributes (a zero would leave them), clearing any bit outside
  // these.
  basic.FileAttributes = (kept & kKeptAttributes) | FILE_ATTRIBUTE_ARCHIVE;
  if (::SetFileInformationByHandle(file_, FileBasicInfo, &basic, sizeof basic)) return Result::Done();
  return Result::Failed("SetFileInformationByHandle", name_, static_cast<int>(::GetLastError()));
}

namespace {

// ERROR_NOT_SUPPORTED with Why::kUnsupported, so callers take it as a refusal and not a failure.
Result NotKept(const char* operation, const std::string& name) {
  return Result::Failed(operation, name, ERROR_NOT_SUPPORTED, Result::Why::kUnsupported);
}

}  // namespace

Result WindowsOutputFile::SetOwner(uint32_t, uint32_t) { return NotKept("SetOwner", ""); }

Result WindowsOutputFile::SetGroup(uint32_t) { return NotKept("SetGroup", ""); }

Result WindowsOutputFile::SetMode(uint32_t) { return NotKept("SetMode", ""); }

Result WindowsOutputFile::SetExtended(const std::string& name, const std::string& value) {
  if (name == kAttributesEntry || name == kCreatedEntry) return Result::Done();
  if (name != kSecurityEntry && name != kDaclEntry) return NotKept("SetExtended", name);
  // Only kSecurityEntry gives the owner; kDaclEntry gives the DACL alone.
  if (GiveSecurity(file_, value, name == kSecurityEntry)) return Result::Done();
  const DWORD error = ::GetLastError();
  // These errors are refusals: the attribute plan then tries the DACL alone (kDaclEntry) instead
  // of failing.
  const bool refused = error == ERROR_ACCESS_DENIED || error == ERROR_INVALID_OWNER || error == ERROR_PRIVILEGE_NOT_HELD;
  return Result::Failed("SetKernelObjectSecurity", name, static_cast<int>(error),
                        refused ? Result::Why::kRefused : Result::Why::kOther);
}

Result WindowsOutputFile::RemoveExtended(const std::string& name) { return NotKept("RemoveExtended", name); }

Result WindowsOutputFile::Sync() {
  if (::FlushFileBuffers(file_)) return Result::Done();
  return Result::Failed("FlushFileBuffers", name_, static_cast<int>(::GetLastError()));
}
