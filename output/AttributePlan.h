#pragma once
// How a finished output takes its attributes, whatever the file system
// refuses: which single acts of the file are asked for, in what order, and
// what replaces one that is refused.

#include "system/FileFacts.h"
#include "system/OutputFile.h"
#include "system/Result.h"

// Gives the finished `file` `attributes` (output/OutputAttributes.h chose
// them) through its acts (OutputFile::SetOwner, ...). A file system that
// keeps no owners, permission bits or extended attributes (FAT, SMB
// shares), or a process that may not give a file away, refuses some: the
// file keeps what it has then, except for what would let in someone
// `attributes` keep out:
// - the owner and group are given together; where the owner is refused to
//   this process, the group alone; a file that has both already is spared
//   the change;
// - where the group cannot be given, the file takes `modeWithoutGroup`
//   and no ACL (which would name the group);
// - where the ACL is refused, `modeWithoutAcl` follows it;
// - the owner and DACL of a Windows security entry are given together, and
//   where that fails, the DACL alone, which must be given;
// - a user attribute the file system cannot keep is left out;
// - an ACL the file may have inherited from its folder, where none is
//   listed (or the group was not given), is removed.
// Done, or the first failure that is no refusal, with its cause.
Result GiveAttributes(OutputFile& file, const OutputAttributes& attributes);
