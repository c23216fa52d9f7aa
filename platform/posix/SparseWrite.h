#pragma once
// Writing bytes so that runs of zero bytes stay holes: a sparse input costs
// the disk no more as an output than it did as an input.

#include <cstddef>

// The shortest run of zero bytes that is sought past rather than written,
// the usual block of Linux file systems; a shorter run at either end of the
// bytes given is sought past too, as it may go on in the next or previous
// bytes.
constexpr size_t kHoleBlock = 4096;

// Whether `size` bytes at `data` may hold a run of kHoleBlock zero bytes:
// false for text, which holds no zero byte, told from one byte in each
// kHoleBlock.
bool MayHoldZeroBlock(const char* data, size_t size);

// Writes `size` bytes at `data` to `fd` at its file position, seeking past
// the runs of zero bytes above instead of writing them: what a file never
// written there reads is zero bytes, once its length is set. Sets `sought`
// when it sought past any; the file's length must then be set at its end
// (ftruncate at the file position). False when a write or seek fails.
bool WriteSparse(int fd, const char* data, size_t size, bool& sought);
