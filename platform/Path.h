#pragma once
// How this system writes paths: the separator a path is composed with and
// the characters that separate its parts. Nothing is ever normalised.

#include <string>

// `directory`, the system's separator and `name`, as given: an empty
// directory gives a path in the root directory.
std::string JoinPath(const std::string& directory, const std::string& name);

// Whether `c` separates the parts of a path on this system.
bool IsPathSeparator(char c);

// The position right after the last separator of `path`, or 0 without one:
// where the name of the file begins.
size_t NameStart(const std::string& path);

// The directory text of `path`: the path up to its name, or "." for a bare
// name.
std::string DirectoryOf(const std::string& path);

// The text of the folder `path` lies in, such that JoinPath of it and the
// name gives `path` back: the path up to its last separator, that excluded;
// "" for a path in the root folder, "." for a bare name.
std::string FolderTextOf(const std::string& path);
