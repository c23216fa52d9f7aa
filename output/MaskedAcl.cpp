/*
 * Reads a stored ACL, clears from each entry the permission bits the creation mask removes from
 * its class, and writes it back in stored form.
 */
#include "output/MaskedAcl.h"

#include <vector>

#include "output/StoredAcl.h"

std::optional<std::string> MaskedAcl(std::string_view acl, uint32_t creationMask) {
  auto entries = ReadStoredAcl(acl);
  if (!entries) return std::nullopt;
  // E.g. a mask of 022: allowed(3) is ~2 & 7 = 5, so the group class keeps read and execute only.
  const auto allowed = [creationMask](int shift) { return static_cast<uint16_t>(~(creationMask >> shift) & 7u); };
  bool hasMask = false;
  for (const AclEntry& entry : *entries) hasMask = hasMask || entry.tag == AclEntry::kMask;
  for (AclEntry& entry : *entries) {
    switch (entry.tag) {
      case AclEntry::kUserObj: entry.permissions &= allowed(6); break;
      case AclEntry::kOther: entry.permissions &= allowed(0); break;
      case AclEntry::kMask: entry.permissions &= allowed(3); break;
      default:  // The owning group and the named entries, which the mask limits where there is one.
        if (!hasMask) entry.permissions &= allowed(3);
        break;
    }
  }
  return WriteStoredAcl(*entries);
}
