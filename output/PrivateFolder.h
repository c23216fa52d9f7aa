#pragma once
// Whether a folder the run made (output/RunFolder.h) ended private, from
// what the acts that make it so answered.

#include "system/FileFacts.h"
#include "system/Result.h"

// The answers of the acts that make a run folder private: its permission
// bits set to the owner's alone (`mode`), its default and access ACLs
// removed (`defaultAcl`, `accessAcl`); `after`, a look at the folder after
// them; `keepsModes`, whether its file system keeps the permission bits
// and owners it is given.
// Private where each act was done, or refused as follows, and never where
// one failed otherwise:
// - the bits refused: where the file system keeps no modes (FAT and exFAT
//   sticks: the folder is as private as it makes it), or where the folder
//   shows no bit for others and no set-group-ID bit already;
// - an ACL removal refused because the file system keeps no ACLs (there is
//   none then), or, where it keeps no modes, refused to this process.
bool IsMadePrivate(const Result& mode, const Result& defaultAcl, const Result& accessAcl, const Entry& after,
                   bool keepsModes);
