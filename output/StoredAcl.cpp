/*
 * Converts an ACL between a list of AclEntry values and the byte layout described below.
 * ReadStoredAcl rejects a string whose size, version or tags do not fit that layout, and
 * WriteStoredAcl writes the entries it is given in that layout.
 */
#include "output/StoredAcl.h"

#include <cstddef>

namespace {

// A 32-bit version, then entries of a 16-bit tag, 16-bit permissions and a
// 32-bit user or group number, all little-endian.
constexpr uint32_t kVersion = 2;
constexpr size_t kHeaderSize = 4;
constexpr size_t kEntrySize = 8;

uint32_t LittleEndian(std::string_view bytes, size_t at, size_t size) {
  uint32_t value = 0;
  // Reads from the last byte down, so the byte at `at` ends up lowest: the bytes 02 00 with size 2
  // give 2.
  for (size_t i = size; i-- > 0;) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

void PutLittleEndian(std::string& bytes, uint32_t value, size_t size) {
  for (size_t i = 0; i < size; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xff);
}

bool IsKnownTag(uint32_t tag) {
  switch (tag) {
    case AclEntry::kUserObj:
    case AclEntry::kUser:
    case AclEntry::kGroupObj:
    case AclEntry::kGroup:
    case AclEntry::kMask:
    case AclEntry::kOther:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::optional<std::vector<AclEntry>> ReadStoredAcl(std::string_view acl) {
  // A 4-byte string holding only the version gives an empty list, and a 12-byte one gives one
  // entry; 13 bytes leave a partial entry and are rejected.
  if (acl.size() < kHeaderSize || (acl.size() - kHeaderSize) % kEntrySize != 0 ||
      LittleEndian(acl, 0, 4) != kVersion) {
    return std::nullopt;
  }
  std::vector<AclEntry> entries;
  entries.reserve((acl.size() - kHeaderSize) / kEntrySize);
  for (size_t at = kHeaderSize; at < acl.size(); at += kEntrySize) {
    AclEntry entry;
    const uint32_t tag = LittleEndian(acl, at, 2);
    // One unknown tag rejects the whole ACL; the entry is not skipped.
    if (!IsKnownTag(tag)) return std::nullopt;
    entry.tag = static_cast<uint16_t>(tag);
    entry.permissions = static_cast<uint16_t>(LittleEndian(acl, at + 2, 2));
    entry.id = LittleEndian(acl, at + 4, 4);
    entries.push_back(entry);
  }
  return entries;
}

std::string WriteStoredAcl(const std::vector<AclEntry>& entries) {
  std::string bytes;
  bytes.reserve(kHeaderSize + entries.size() * kEntrySize);
  PutLittleEndian(bytes, kVersion, 4);
  for (const AclEntry& entry : entries) {
    PutLittleEndian(bytes, entry.tag, 2);
    PutLittleEndian(bytes, entry.permissions, 2);
    PutLittleEndian(bytes, entry.id, 4);
  }
  return bytes;
}
