#pragma once
// Character classes of the plain C locale, fixed here so that no locale
// setting can change how file names, command lines or version lines read.

// Blank, tab, line feed, vertical tab, form feed or carriage return.
inline bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// `c` with an ASCII capital letter made small; every other byte unchanged.
inline char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
