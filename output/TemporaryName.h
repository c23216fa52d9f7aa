#pragma once
// Names for the temporary files that outputs are written to, and for the
// private folder a run keeps them in.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// A path in the directory of `path` (the same directory text, as given) whose
// name is ".korvane-", six letters or digits and ".tmp". Where that path
// would be longer than `longest` characters, the name is "~" and as many
// letters or digits as make it as long as the name of `path`, so that every
// target that fits the limit has a temporary path that fits too. Neither
// form ever ends in ".pid", so no run takes it for a file to convert. Each
// call, and each `attempt`, gives another name; creating the file
// exclusively tells whether it is free.
std::string TemporaryPathBeside(const std::string& path, unsigned attempt, size_t longest = SIZE_MAX);

// Whether `name` (without its directory) has the usual form above:
// ".korvane-", six letters or digits, ".tmp".
bool IsTemporaryName(std::string_view name);

// Whether `name` has the short form above: "~" and one or more letters or
// digits. A user's own file may be named so too: such a name alone never
// makes a file a leftover (output/RunRecord.h).
bool IsShortTemporaryName(std::string_view name);

// `count` letters or digits drawn from the system's random source, which no
// other user can foresee; where it has none to give, from the clock, the
// thread and a counter (different at each call and each `attempt`).
std::string UnforeseenLetters(size_t count, unsigned attempt);

// A name for a run's private folder: ".korvane-", six letters or digits
// drawn from the system's random source, and ".run". Each call gives
// another, which no other user can foresee; creating the folder tells
// whether it is free.
std::string RunFolderName(unsigned attempt);

// Whether `name` has the form of RunFolderName.
bool IsRunFolderName(std::string_view name);

// A name for a run's record of its temporary files (output/RunRecord.h):
// ".korvane-", six letters or digits drawn as for RunFolderName, and
// ".names". Each call gives another; creating the file tells whether it is
// free.
std::string RunRecordName(unsigned attempt);

// Whether `name` has the form of RunRecordName.
bool IsRunRecordName(std::string_view name);

// The short name of a run's record, for a folder whose path leaves no room
// for the usual one: "~" and three letters or digits, no longer than the
// shortest name a converted file may have (".pid"), so that it fits
// wherever any output does.
std::string ShortRunRecordName(unsigned attempt);

// Whether `name` has the form of ShortRunRecordName. A user's own file may
// be named so too: what is in it tells a record (output/RunRecord.h).
bool IsShortRunRecordName(std::string_view name);
