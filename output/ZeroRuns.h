#pragma once
// Writing an output so that runs of zero bytes stay holes: a sparse input
// costs the disk no more as an output than it did as an input.

#include <cstddef>
#include <string_view>

#include "system/OutputFile.h"

// The shortest run of zero bytes that is passed on as zeros (a hole) rather
// than written, the usual block of Linux file systems; a shorter run at
// either end of the bytes given is passed on as zeros too, as it may go on
// in the next or previous bytes.
constexpr size_t kHoleBlock = 4096;

// Appends `bytes` to `file`: the runs of zero bytes above through
// OutputFile::WriteZeros (a hole, where the system makes one), everything
// else through OutputFile::Write. Text, which holds no zero byte, costs one
// look at a byte in each kHoleBlock and goes to Write whole. The first
// write that fails ends it, and its result is returned.
Result WriteLeavingHoles(OutputFile& file, std::string_view bytes);
