#include "output/ModeWithoutAcl.h"

#include <cstddef>

namespace {

// The stored ACL: a 32-bit version, then entries of a 16-bit tag, 16-bit
// permissions and a 32-bit user or group number, all little-endian.
constexpr uint32_t kVersion = 2;
constexpr size_t kHeaderSize = 4;
constexpr size_t kEntrySize = 8;
enum Tag : uint32_t { kUserObj = 0x01, kUser = 0x02, kGroupObj = 0x04, kGroup = 0x08, kMask = 0x10, kOther = 0x20 };

uint32_t LittleEndian(std::string_view bytes, size_t at, size_t size) {
  uint32_t value = 0;
  for (size_t i = size; i-- > 0;) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

}  // namespace

uint32_t ModeWithoutAcl(uint32_t mode, std::string_view acl) {
  mode &= 0777;
  if (acl.empty()) return mode;
  const uint32_t ownerOnly = mode & 0700;
  if (acl.size() < kHeaderSize || (acl.size() - kHeaderSize) % kEntrySize != 0 ||
      LittleEndian(acl, 0, 4) != kVersion) {
    return ownerOnly;
  }
  uint32_t owner = 7, owningGroup = 7, other = 7, mask = 7, namedUsers = 7, namedGroups = 7;
  for (size_t at = kHeaderSize; at < acl.size(); at += kEntrySize) {
    const uint32_t permissions = LittleEndian(acl, at + 2, 2) & 7;
    switch (LittleEndian(acl, at, 2)) {
      case kUserObj: owner = permissions; break;
      case kUser: namedUsers &= permissions; break;
      case kGroupObj: owningGroup = permissions; break;
      case kGroup: namedGroups &= permissions; break;
      case kMask: mask = permissions; break;
      case kOther: other = permissions; break;
      default: return ownerOnly;
    }
  }
  // A named user or group gets no more than the mask allows.
  namedUsers &= mask;
  namedGroups &= mask;
  const uint32_t group = owningGroup & mask & namedUsers;
  other &= namedUsers & namedGroups;
  return mode & ((owner << 6) | (group << 3) | other);
}
