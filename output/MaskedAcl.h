#pragma once
// The ACL a new file takes under a creation mask (umask).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The POSIX access ACL `acl` (as the system stores it) bounded by
// `creationMask` as the permission bits are: the owner's entry by the
// owner's bits of the mask, the others' entry by the others' bits, and the
// group's bits by the mask entry, which limits every named user and group
// and the owning group; where there is no mask entry, the owning group's
// entry (and any named entry) itself. Setting the result gives the file the
// permission bits of `acl` less `creationMask`, as for a file without an
// ACL. None where `acl` cannot be read.
std::optional<std::string> MaskedAcl(std::string_view acl, uint32_t creationMask);
