// platform/memory.cpp — the heap over the host's allocator, with a countdown
// that tests use to run it out of memory.
#include "platform/memory.h"

#include <cstdlib>

namespace ravo::platform {
namespace {

int allocationsLeft = -1;  // allocations that still succeed; -1: no limit
int blocksInUse = 0;

// False when the countdown has run out; counts one allocation otherwise.
bool mayAllocate() {
  if (allocationsLeft == 0) return false;
  if (allocationsLeft > 0) --allocationsLeft;
  return true;
}

// The host may answer a request of 0 bytes with nullptr; one byte is asked for
// instead, so that nullptr always means no memory.
void* counted(void* block) {
  if (block != nullptr) ++blocksInUse;
  return block;
}

}  // namespace

void* heapAllocate(size_t bytes) {
  if (!mayAllocate()) return nullptr;
  return counted(std::malloc(bytes == 0 ? 1 : bytes));
}

void* heapAllocateZeroed(size_t bytes) {
  if (!mayAllocate()) return nullptr;
  return counted(std::calloc(bytes == 0 ? 1 : bytes, 1));
}

void heapFree(void* block) {
  if (block == nullptr) return;
  --blocksInUse;
  std::free(block);
}

int heapBlocksInUse() {
  return blocksInUse;
}

void failAllocationsAfter(int successes) {
  allocationsLeft = successes < 0 ? 0 : successes;
}

void allowAllAllocations() {
  allocationsLeft = -1;
}

}  // namespace ravo::platform
