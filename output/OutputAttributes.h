#pragma once
// Which owner, group, permission bits and ACL an output takes: never more
// readable than its input.

#include <cstdint>

#include "system/FileFacts.h"
#include "system/FileSystem.h"

// The attributes for an output of `input` at a path where `found` stands.
// The replaced file's own are kept where it is the input itself, or where
// neither it nor the input has an ACL, both have the same owner and group,
// and it grants no permission bit the input lacks. Otherwise, and for a new
// output, the output takes the input's owner and group, its permission bits
// less `creationMask` (never set-user-ID, set-group-ID or sticky) and its
// access ACL bounded by `creationMask` alike (MaskedAcl), with the replaced
// file's user attributes only where that file has the same owner (they are
// its owner's) and the output lets in nobody that file kept out (they are
// for its readers alone). Where the system keeps no owners
// (`input.ownersKnown` false) a replaced file's attributes stand, and a new
// output takes only the permission bits. In every case `modeWithoutAcl` is
// what the output gets where its file system cannot carry the ACL
// (ModeWithoutAcl), and `modeWithoutGroup` (those bits less the group's)
// where the group cannot be given. A file whose ACL (`input.aclUnread`) or
// extended attributes (`found.attributes.extendedUnread`) could not be read
// counts as readable by its owner alone (OwnerOnly).
OutputAttributes ChooseOutputAttributes(const FileSystem::Target& found, const FileFacts& input,
                                        uint32_t creationMask);
