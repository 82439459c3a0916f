// The platform heap: blocks and their count, and the countdown that runs it out
// of memory for tests.
#include "platform/memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace ravo::platform {
namespace {

class Heap : public testing::Test {
 protected:
  void TearDown() override {
    allowAllAllocations();
    for (void* block : taken) heapFree(block);
  }

  // An allocation of either kind; true when it gave a block (kept for TearDown).
  bool allocate(bool zeroed) {
    void* block = zeroed ? heapAllocateZeroed(16) : heapAllocate(16);
    if (block != nullptr) taken.push_back(block);
    return block != nullptr;
  }

  std::vector<void*> taken;
};

// Both kinds of allocation count down, failed ones do not count, and the
// failures last until the limit is lifted.
TEST_F(Heap, CountdownLetsTheGivenNumberThroughThenFailsUntilLifted) {
  struct Case {
    int successes;
    std::vector<bool> zeroed;  // the kind of each allocation in turn
    std::vector<bool> given;   // which of them get a block
  };
  const Case cases[] = {
      {0, {false, true}, {false, false}},
      {1, {true, false, false}, {true, false, false}},
      {3, {false, true, false, true, false}, {true, true, true, false, false}},
      {-5, {false}, {false}},  // a negative count is taken as 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.successes);
    failAllocationsAfter(c.successes);
    std::vector<bool> given;
    for (bool zeroed : c.zeroed) given.push_back(allocate(zeroed));
    EXPECT_EQ(given, c.given);
    allowAllAllocations();
    EXPECT_TRUE(allocate(false));
    EXPECT_TRUE(allocate(true));
  }
}

TEST_F(Heap, SettingACountAgainStartsItAfresh) {
  failAllocationsAfter(0);
  EXPECT_FALSE(allocate(false));
  failAllocationsAfter(1);
  EXPECT_TRUE(allocate(false));
  EXPECT_FALSE(allocate(false));
}

// Zero-filled blocks are zero even where a freed block left other bytes.
TEST_F(Heap, ZeroedBlocksAreZeroWhateverTheMemoryHeldBefore) {
  for (int round = 0; round < 8; ++round) {
    void* dirty = heapAllocate(800);
    ASSERT_NE(dirty, nullptr);
    std::memset(dirty, 0xA5, 800);
    heapFree(dirty);
    auto* block = static_cast<uint8_t*>(heapAllocateZeroed(800));
    ASSERT_NE(block, nullptr);
    taken.push_back(block);
    for (int i = 0; i < 800; ++i) ASSERT_EQ(block[i], 0) << "byte " << i;
  }
}

// Blocks in use go up with every block given, down with every block freed; a
// block of 0 bytes is a block; freeing nullptr and refused allocations change
// nothing.
TEST_F(Heap, BlocksInUseCountWhatIsGivenAndNotFreed) {
  const int before = heapBlocksInUse();
  void* empty = heapAllocate(0);
  void* emptyZeroed = heapAllocateZeroed(0);
  void* large = heapAllocate(65552);
  ASSERT_NE(empty, nullptr);
  ASSERT_NE(emptyZeroed, nullptr);
  ASSERT_NE(large, nullptr);
  EXPECT_NE(empty, emptyZeroed);
  EXPECT_EQ(heapBlocksInUse(), before + 3);
  failAllocationsAfter(0);
  EXPECT_EQ(heapAllocate(54), nullptr);
  allowAllAllocations();
  heapFree(nullptr);
  EXPECT_EQ(heapBlocksInUse(), before + 3);
  heapFree(large);
  heapFree(emptyZeroed);
  heapFree(empty);
  EXPECT_EQ(heapBlocksInUse(), before);
}

}  // namespace
}  // namespace ravo::platform
