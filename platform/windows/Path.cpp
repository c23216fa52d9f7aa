#include "platform/Path.h"

std::string JoinPath(const std::string& directory, const std::string& name) { return directory + "\\" + name; }

// The system takes either; a name can hold neither.
bool IsPathSeparator(char c) { return c == '\\' || c == '/'; }
