#pragma once
// Writing bytes so that whole blocks of zero bytes stay holes: a sparse
// input costs the disk no more as an output than it did as an input.

#include <sys/types.h>

#include <cstddef>

// The block a hole is made of: the usual block of Linux file systems.
constexpr size_t kHoleBlock = 4096;

// Whether `size` bytes at `data` may hold a whole zero block, wherever the
// file position stands: false for text, which holds no zero byte, told from
// one byte in each kHoleBlock.
bool MayHoldZeroBlock(const char* data, size_t size);

// Writes `size` bytes at `data` to `fd` at its file position, which is
// `offset`, seeking past each whole block of zero bytes that lies on a block
// boundary instead of writing it. Sets `holeAtEnd` when the bytes end in
// such a hole, so that the file's length must still be set (ftruncate).
// False when a write or seek fails.
bool WriteSparse(int fd, off_t offset, const char* data, size_t size, bool& holeAtEnd);
