#pragma once
// The owner and DACL of a file, read and given through its handle: what a
// replaced file passes on to its replacement where they are its own.

#include <windows.h>

#include <string>

// The owner and DACL of the open `file` as a self-relative descriptor, when
// the DACL is the file's own (protected from inheritance, or holding an
// entry not inherited from its folder); empty otherwise, or when they
// cannot be read. A DACL made only of inherited entries is what a new file
// in the same folder gets anyway.
std::string OwnSecurity(HANDLE file);

// Gives the open `file` the owner and DACL of `descriptor` (as OwnSecurity
// read them). The DACL must be given; the owner is given where this user may
// give it (another user's needs the restore privilege). False where the
// DACL could not be given.
bool GiveSecurity(HANDLE file, const std::string& descriptor);
