#pragma once
// Whether a file that an output swapped out of its place may be written over
// by a later output (FileSystem::Reuse on Linux).

#include <sys/stat.h>

// Whether the open file `fd` may be written over as the new file for a
// target with the owner and group in `replaced`: its only name is ours, no
// other program can see it change, and it looks like what a new file for
// the target would become. All is checked on the descriptor, so nothing can
// change between the checks and the writing.
bool MayWriteOver(int fd, const struct stat& replaced);
