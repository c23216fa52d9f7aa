#pragma once
// The program's paths and names are text of the ANSI code page; the wide
// (UTF-16) calls of Windows see every name as it is. These convert between
// the two.

#include <string>

// `text` as UTF-16; false for bytes the ANSI code page does not define.
bool ToWide(const std::string& text, std::wstring& wide);

// `name` in the ANSI code page. A character the code page lacks becomes "?",
// never a look-alike: a best-fit mapping could turn one file's name into
// another's, and that file would be taken for the other. A path with "?" in
// it names no file for the program (system/windows/Names.h).
std::string ToAnsi(const wchar_t* name);

// The command line `text` as typed, in the ANSI code page: each character
// the code page lacks becomes "?" as in ToAnsi, never a look-alike ("Ł" is
// never "L", a fullwidth "＼" or "｜" never "\" or "|"), so that a folder
// named with it gets its opening message. Only where a lost character
// stands between "\\" and "\" does it become "*", which names no file
// either: as "?" it would make the prefix "\\?\" of a path the system takes
// as it is, and "\\Ł\X:\dir" would reach the folder X:\dir.
std::string CommandLineToAnsi(const wchar_t* text);
