#pragma once
// What proves a file a temporary file that an ended run left, so that a
// later run may remove it. Which names an ended run left, the run's private
// folder tells, or its record (output/RunRecord.h): never a name's shape
// alone.

#include <string>

#include "system/FileFacts.h"
#include "system/FileSystem.h"
#include "system/Folder.h"
#include "system/Result.h"

// Whether the file `seen` (opened for removal: FileSystem::OpenLeftover)
// is proved a leftover: a regular file (neither a folder nor a link), and
// either held by no other process (`heldByNoOther`: a running run holds
// each of its temporary files open), or this user's with no other name (in
// a run folder no other user may enter, whose lock was taken): removing it
// takes nothing from anyone.
bool ProvesLeftover(const Entry& seen, bool heldByNoOther);

// Removes the file `name` of `folder` where it is proved a leftover
// (ProvesLeftover): done, the failure of the opening, the look or the
// removal, or Why::kNotProved where it stays as it was found.
Result RemoveLeftover(FileSystem& fileSystem, const Folder& folder, const std::string& name);
