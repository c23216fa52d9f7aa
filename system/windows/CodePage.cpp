#include "system/CodePage.h"

#include <windows.h>

// The ANSI code page is the system's for the whole run; the calls that take
// and give names convert through it.
bool IsLeadByte(char byte) { return ::IsDBCSLeadByteEx(CP_ACP, static_cast<BYTE>(byte)) != 0; }
