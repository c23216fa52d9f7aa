#pragma once
// Stand-in for the platform's advice on large memory blocks.

#include <cstddef>

// Asks the system to back the whole 2 MiB pieces of [data, data + size) with
// huge pages, when the block is large enough for that to matter. A freshly
// allocated block is otherwise filled one 4 KiB page fault at a time, and for
// a file of hundreds of megabytes those faults take longer than everything
// the document does with its bytes. Only advice: the block's content and
// size stay as they are, and a system that declines changes nothing.
void AdviseLargeBlock(const void* data, size_t size);
