/*
 * Joins POSIX paths and tells separators: a slash is the only one.
 */
#include "system/Path.h"

std::string JoinPath(const std::string& directory, const std::string& name) { return directory + "/" + name; }

bool IsPathSeparator(char c) { return c == '/'; }
