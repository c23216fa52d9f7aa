#pragma once
// The property that the fuzz target checks and that the regression test
// replays: any bytes convert without harm, the same whatever the size of the
// blocks they are read in, and converting the converted file again gives the
// same bytes.

#include <string>

// Converts `bytes` as a file of robot R1, in blocks of the usual size and of
// a small one, and, when it is not refused, its output once more. Returns
// what went wrong, or "" when nothing did.
std::string ConvertTwice(const std::string& bytes);
