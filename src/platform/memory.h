// platform/memory.h — the heap the viewer takes its blocks from.
//
// The viewer's heap blocks (the GIF stream's buffer, the colour lookup table,
// the simplex records, the rows of the interlace store, the decoder's row
// buffer) all come from here, so that a test can make any one of them fail.
#pragma once

#include <cstddef>

namespace ravo::platform {

// A block of bytes (contents undefined), or nullptr when there is no memory. A
// block of 0 bytes is a real block too, to be freed like any other.
void* heapAllocate(size_t bytes);
// The same, every byte 0.
void* heapAllocateZeroed(size_t bytes);
// Releases a block from either; nullptr is harmless.
void heapFree(void* block);

// Blocks allocated and not yet freed.
int heapBlocksInUse();

// For tests: the next `successes` allocations succeed, every one after them
// fails until allowAllAllocations (0: the very next one fails).
void failAllocationsAfter(int successes);
void allowAllAllocations();

}  // namespace ravo::platform
