#pragma once
// The names this process itself takes from the files it replaces in place.
// An exchange moves the input's name into the run folder and the removal
// there takes it away: each step changes the file's time of last change,
// and the removal its count of links, under every other name the file has
// (a hard link). To a run that reads the file under another name, that is
// no change of the file.

#include "system/FileFacts.h"

// Notes, before the step, that this process takes a name from the file `id`.
// Safe on several threads at once.
void NoteOwnNameTaken(const FileId& id);

// Whether `now`, a later look at the file `id` that was read as `was`,
// differs from it only as the names this process took from it account for:
// a file that had more than one name, of the same length and time of last
// change of content, whose change time moved, and that lost no more names
// than this process took from it (none where the system tells no count of
// links).
bool OnlyOwnNamesChanged(const FileId& id, const FileState& was, const FileState& now);
