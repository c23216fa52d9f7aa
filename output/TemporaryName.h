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
// makes a file a leftover (FileSystem::RemoveMarkedLeftover).
bool IsShortTemporaryName(std::string_view name);

// A name for a run's private folder: ".korvane-", six letters or digits
// drawn from the system's random source, and ".run". Each call gives
// another, which no other user can foresee; creating the folder tells
// whether it is free.
std::string RunFolderName(unsigned attempt);

// Whether `name` has the form of RunFolderName.
bool IsRunFolderName(std::string_view name);
