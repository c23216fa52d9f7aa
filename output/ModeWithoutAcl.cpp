/*
 * Folds a POSIX ACL into plain permission bits: each class is bounded by the ACL entries that
 * could apply to its members, and an unreadable ACL or unknown entry leaves the owner's bits
 * alone.
 */
#include "output/ModeWithoutAcl.h"

#include "output/StoredAcl.h"

uint32_t OwnerOnly(uint32_t mode) { return mode & 0700; }

uint32_t ModeWithoutAcl(uint32_t mode, std::string_view acl) {
  mode &= 0777;
  if (acl.empty()) return mode;
  const uint32_t ownerOnly = OwnerOnly(mode);
  const auto entries = ReadStoredAcl(acl);
  if (!entries) return ownerOnly;
  // Each bound starts at 7 so that an absent entry limits nothing; named entries are ANDed
  // together, since any of them may apply.
  uint32_t owner = 7, owningGroup = 7, other = 7, mask = 7, namedUsers = 7, namedGroups = 7;
  for (const AclEntry& entry : *entries) {
    const uint32_t permissions = entry.permissions & 7u;
    switch (entry.tag) {
      case AclEntry::kUserObj: owner = permissions; break;
      case AclEntry::kUser: namedUsers &= permissions; break;
      case AclEntry::kGroupObj: owningGroup = permissions; break;
      case AclEntry::kGroup: namedGroups &= permissions; break;
      case AclEntry::kMask: mask = permissions; break;
      case AclEntry::kOther: other = permissions; break;
      // An entry of unknown kind cannot be weighed.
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
