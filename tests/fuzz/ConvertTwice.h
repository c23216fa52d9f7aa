#pragma once
// The property that the fuzz target checks and that the regression test
// replays: any bytes convert without harm, and converting the converted
// file again gives the same bytes.

#include <string>

// Converts `bytes` as a file of robot R1 and, when it is not refused, its
// output once more. Returns what went wrong, or "" when nothing did.
std::string ConvertTwice(const std::string& bytes);
