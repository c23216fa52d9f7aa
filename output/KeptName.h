#pragma once
// The name a file takes that an in-place run must set aside beside its own
// name: the file that stood at an input's name meanwhile, which could not
// go back there.

#include <string>

// NAME.kept- and eight letters or digits drawn from the system's random
// source, which no other user can foresee (and so cannot take first):
// each call gives another, and moving the file there without replacing
// tells whether it is free. Where that is longer than 255 bytes (the
// longest name most file systems hold), NAME is cut short to fit, never
// within a UTF-8 character. It never ends in ".pid" and has neither form of
// a temporary file's name, so no run takes it for an input or removes it
// as a leftover.
std::string KeptNameBeside(const std::string& name);
