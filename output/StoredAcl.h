#pragma once
// A POSIX access ACL as the system stores it ("system.posix_acl_access"):
// read into its entries and written back.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct AclEntry {
  enum Tag : uint16_t { kUserObj = 0x01, kUser = 0x02, kGroupObj = 0x04, kGroup = 0x08, kMask = 0x10, kOther = 0x20 };
  uint16_t tag = 0;
  uint16_t permissions = 0;  // Read 4, write 2, execute 1.
  uint32_t id = 0;           // The named user's or group's number; unused by the other tags.
};

// The entries of `acl`, in their stored order; none where it cannot be read
// (a size that is no whole number of entries, another version, a tag
// unknown here).
std::optional<std::vector<AclEntry>> ReadStoredAcl(std::string_view acl);

// `entries` in the stored form ReadStoredAcl reads.
std::string WriteStoredAcl(const std::vector<AclEntry>& entries);
