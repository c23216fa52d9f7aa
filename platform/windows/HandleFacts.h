#pragma once
// What an opened file tells of itself through its handle on Windows: which
// file it is, its state and its attributes. The input's opening, the look
// at an output's name and the hold on an input read them alike, so that
// one compares with another.

#include <windows.h>

#include "platform/FileFacts.h"

// Which file `information` tells: the volume's serial number and the file's
// index on it.
inline FileId FileIdOf(const BY_HANDLE_FILE_INFORMATION& information) {
  return FileId{information.dwVolumeSerialNumber,
                (static_cast<uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow};
}

// Fills `found` with what `file` tells of itself: a folder or a file, which
// one, its length, its times of last writing and of any change (in
// 100-nanosecond ticks) and its attributes (Entry::mode). False where the
// system cannot tell them.
bool LookThrough(HANDLE file, Entry& found);
