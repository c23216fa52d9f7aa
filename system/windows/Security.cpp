#include "system/windows/Security.h"

#include <vector>

namespace {

constexpr SECURITY_INFORMATION kOwnerAndDacl = OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;

// Whether the DACL of `descriptor` is the file's own (see OwnSecurity).
bool HasOwnAcl(PSECURITY_DESCRIPTOR descriptor) {
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  if (!::GetSecurityDescriptorControl(descriptor, &control, &revision)) return false;
  BOOL present = FALSE;
  BOOL defaulted = FALSE;
  PACL acl = nullptr;
  if (!::GetSecurityDescriptorDacl(descriptor, &present, &acl, &defaulted) || !present) return false;
  if (control & SE_DACL_PROTECTED) return true;
  if (acl == nullptr) return true;  // A null DACL grants everyone everything: the file's own choice.
  for (DWORD i = 0; i < acl->AceCount; ++i) {
    void* ace = nullptr;
    if (::GetAce(acl, i, &ace) && !(static_cast<ACE_HEADER*>(ace)->AceFlags & INHERITED_ACE)) return true;
  }
  return false;
}

// The owner and DACL of the open `file` as a self-relative descriptor;
// empty when they cannot be read.
std::string SecurityOf(HANDLE file) {
  std::vector<char> buffer(1024);
  DWORD needed = 0;
  if (!::GetKernelObjectSecurity(file, kOwnerAndDacl, buffer.data(), static_cast<DWORD>(buffer.size()), &needed)) {
    if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER) return std::string();
    buffer.resize(needed);
    if (!::GetKernelObjectSecurity(file, kOwnerAndDacl, buffer.data(), static_cast<DWORD>(buffer.size()), &needed)) {
      return std::string();
    }
  }
  return std::string(buffer.data(), ::GetSecurityDescriptorLength(buffer.data()));
}

}  // namespace

std::string OwnSecurity(HANDLE file) {
  std::string security = SecurityOf(file);
  if (security.empty() || !HasOwnAcl(&security[0])) return std::string();
  return security;
}

// Inherited entries and protection are given as they were read: the output
// is made in the same folder, which would pass it the same entries.
bool GiveSecurity(HANDLE file, const std::string& descriptor, bool withOwner) {
  // Where the new file has them already (the same entries come from the
  // folder), nothing is changed.
  if (SecurityOf(file) == descriptor) return true;
  std::string writable = descriptor;  // The call takes a non-const descriptor.
  return ::SetKernelObjectSecurity(file, withOwner ? kOwnerAndDacl : DACL_SECURITY_INFORMATION, &writable[0]) != 0;
}

CreationSecurity::CreationSecurity(const std::string& descriptor) : descriptor_(descriptor) {
  if (descriptor_.empty()) {
    usable_ = true;
    return;
  }
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  BOOL present = FALSE;
  BOOL defaulted = FALSE;
  PACL acl = nullptr;
  if (!::GetSecurityDescriptorControl(&descriptor_[0], &control, &revision) ||
      !::GetSecurityDescriptorDacl(&descriptor_[0], &present, &acl, &defaulted) || !present ||
      !::InitializeSecurityDescriptor(&absolute_, SECURITY_DESCRIPTOR_REVISION) ||
      !::SetSecurityDescriptorDacl(&absolute_, TRUE, acl, FALSE) ||
      !::SetSecurityDescriptorControl(&absolute_, SE_DACL_PROTECTED, control & SE_DACL_PROTECTED)) {
    return;
  }
  attributes_.nLength = sizeof attributes_;
  attributes_.lpSecurityDescriptor = &absolute_;
  attributes_.bInheritHandle = FALSE;
  usable_ = true;
}
