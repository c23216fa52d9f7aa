#pragma once
// Names for the temporary files that outputs are written to.

#include <string>

// A path in the directory of `path` (the same directory text, as given) whose
// name is ".korvane-", six letters or digits and ".tmp": it never ends in
// ".pid", so no run ever takes it for a file to convert. Each call, and each
// `attempt`, gives another name; creating the file exclusively tells whether
// it is free.
std::string TemporaryPathBeside(const std::string& path, unsigned attempt);
