#pragma once
// What one look at an output's name decides, the same for every system.

#include "system/FileFacts.h"
#include "system/FileSystem.h"
#include "system/Result.h"

// Whether the regular file found at an output's name is its input itself
// (in place): the same file, where the system tells which file it is.
inline bool IsTheInput(const FileSystem::Target& found, const FileFacts& input) {
  return input.identified && found.standing == FileSystem::Standing::kFile && found.id == input.id;
}

// Whether a new file may take the place of what the look (`looked`) found
// at an output's name (`found`), for `input`: not where the name could not
// be looked at (nothing can be told of it, and creating would fail alike),
// nor where a folder stands, nor over a read-only file, nor over a file
// another program keeps from being replaced (Windows), unless that file is
// the input itself, in place, where the input's hold decides
// (FileSystem::HoldInput). A symbolic link is replaced wherever it leads.
inline bool MayReplace(const Result& looked, const FileSystem::Target& found, const FileFacts& input) {
  return looked.done() && found.standing != FileSystem::Standing::kFolder && !found.readOnly &&
         (!found.inUse || IsTheInput(found, input));
}
