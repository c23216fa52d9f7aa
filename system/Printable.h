#pragma once
// Which bytes of a name a message may show as they are: those the user's
// terminal prints as text. Everything else (control characters, bytes that
// form no character) a message shows escaped.

#include <cstddef>
#include <string_view>

// The length in bytes of the character that `text` starts with, where it is
// one that prints as text; 0 where it is not, or `text` is empty. Linux: by
// the user's locale (LC_ALL, LC_CTYPE, LANG), as `ls` decides: in a UTF-8
// locale "Müller" prints, while C0 and C1 control characters, DEL and
// invalid sequences do not; in the C locale no byte from 0x80 on does.
// Windows: every byte but the C0 control characters and DEL, as the ANSI
// code page shows them.
size_t PrintableLength(std::string_view text);
