#pragma once
// Who may read a file that cannot keep its ACL.

#include <cstdint>
#include <string_view>

// The permission bits, within `mode` (0777 at most), that let in nobody whom
// `mode` together with the POSIX access ACL `acl` (as the system stores it,
// "system.posix_acl_access") keeps out: for a file system that cannot carry
// the ACL. Each class gets no more than every ACL entry that could have
// applied to its members: the group no more than the owning group and any
// named user, others no more than any named user or group. Where `acl` is
// empty, `mode` as it is; where it cannot be read, the owner's bits alone.
uint32_t ModeWithoutAcl(uint32_t mode, std::string_view acl);

// The permission bits, within `mode`, of a file whose ACL cannot be read,
// which may keep anyone out: the owner's alone.
uint32_t OwnerOnly(uint32_t mode);
