#pragma once
// What an opened file tells of itself through its handle on Windows: which
// file it is, its state and its attributes. The input's opening, the look
// at an output's name and the hold on an input read them alike, so that
// one compares with another.

#include <windows.h>

#include <cstdint>

#include "system/FileFacts.h"

// Which file a volume's serial number and the file's index on it tell.
inline FileId FileIdOf(uint32_t volume, uint64_t index) { return FileId{volume, index}; }

// The index of `file` on its volume, as the file system numbers it; false
// where the system cannot tell it.
bool IndexOf(HANDLE file, uint64_t& index);

// Fills `found` with what `file` tells of itself: a folder or a file, which
// one (on the volume of serial number `volume`, its folder's: a file found
// by its name in a folder is on that folder's volume), its length, its
// number of names, its times of last writing and of any change (in
// 100-nanosecond ticks) and its attributes (Entry::mode). False where the
// system cannot tell them. Each is read from the file itself, never from
// its volume: asking for the volume's serial number with each file costs
// a round to the volume's manager (under wine, most of the cost of a file).
bool LookThrough(HANDLE file, uint32_t volume, Entry& found);
