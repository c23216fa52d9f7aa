#pragma once
// What one look at an output's name decides, the same for every system.

#include "platform/FileFacts.h"
#include "platform/FileSystem.h"
#include "platform/Result.h"

// Whether a new file may take the place of what the look (`looked`) found
// at an output's name (`found`): not where the name could not be looked at
// (nothing can be told of it, and creating would fail alike), nor where a
// folder stands, nor over a read-only file. A symbolic link is replaced
// wherever it leads.
inline bool MayReplace(const Result& looked, const FileSystem::Target& found) {
  return looked.done() && found.standing != FileSystem::Standing::kFolder && !found.readOnly;
}

// Whether the regular file found at an output's name is its input itself
// (in place): the same file, where the system tells which file it is.
inline bool IsTheInput(const FileSystem::Target& found, const FileFacts& input) {
  return input.ownersKnown && found.standing == FileSystem::Standing::kFile && found.id == input.id;
}
