#pragma once
// How this system writes paths: the separator a path is composed with and
// the characters that separate its parts. Nothing is ever normalised.

#include <string>

#include "system/CodePage.h"

// `directory`, the system's separator and `name`, as given: an empty
// directory gives a path in the root directory. On Windows no separator is
// added after a directory that ends in one ("C:\", "\") or is a bare drive
// ("Q:", the current folder of Q:), so that the path stays in the folder
// the directory's text names.
std::string JoinPath(const std::string& directory, const std::string& name);

// Whether the character `c` ends a part of a path on this system: a folder
// separator, and on Windows the colon of a drive ("Q:name").
bool IsPathSeparator(char c);

// The position right after the last separator of `path`, or 0 without one:
// where the name of the file begins. `path` is read a character at a time
// by `isLead`, so that the second byte of a character of two bytes is never
// taken for a separator.
size_t NameStart(const std::string& path, LeadByteRule isLead = IsLeadByte);

// The text of the folder `path` lies in, such that JoinPath of it and the
// name gives `path` back: the path up to its last separator, that excluded;
// "" for a path in the root folder, "." for a bare name.
std::string FolderTextOf(const std::string& path);
