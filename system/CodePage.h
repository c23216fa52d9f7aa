#pragma once
// Where the characters of a name begin: the text of names and of the command
// line is bytes of the system's code page for names, in which a character
// may take two bytes whose second looks like an ASCII one ("\", "|", "p").
// Every scan of such text for an ASCII character goes forward, a character
// at a time, so that the second byte of a character is never taken for one.

#include <cstddef>
#include <string_view>

// Whether `byte` is the first of a character of two bytes. Windows: a lead
// byte of the ANSI code page (code pages 932, 936, 949 and 950 have them);
// Linux: never, a name is bytes.
bool IsLeadByte(char byte);

// Tells lead bytes: IsLeadByte, or a stand-in for another code page.
using LeadByteRule = bool (*)(char byte);

// The position right after the character that begins at `at` in `text`: a
// lead byte and the byte after it are one character, any other byte (and a
// lead byte at the very end) is one by itself.
inline size_t NextCharacter(std::string_view text, size_t at, LeadByteRule isLead) {
  return isLead(text[at]) && at + 1 < text.size() ? at + 2 : at + 1;
}

// The position of the first character `c` (an ASCII character) in `text` at
// or after `from`, which is where a character begins; npos without one.
inline size_t FindCharacter(std::string_view text, char c, size_t from, LeadByteRule isLead) {
  for (size_t at = from; at < text.size(); at = NextCharacter(text, at, isLead)) {
    if (text[at] == c) return at;
  }
  return std::string_view::npos;
}
