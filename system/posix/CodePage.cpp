#include "system/CodePage.h"

// A Linux name is bytes; in UTF-8 no byte of a longer character is ASCII.
bool IsLeadByte(char) { return false; }
