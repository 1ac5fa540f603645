// The conventional-memory blocks of a call, and their release by a run that ends in the middle.
#include "firmware/slots.h"
#include "support/pc_test.h"

namespace {

class SlotsTest : public support::PcTest {};

size_t BlocksInUse()
{
    return sim::CurrentPc().dpmi.Usage().conventionalBlocks;
}

TEST_F(SlotsTest, AllBlocksThatCallsStillHoldCanBeFreed)
{
    std::optional<CallSlots> first(std::in_place);
    std::optional<CallSlots> second(std::in_place);
    ASSERT_NE(first->AllocPhysBuffer1(16), nullptr);
    ASSERT_NE(first->AllocPhysBuffer2(4096), nullptr);
    ASSERT_NE(second->AllocPhysBuffer1(100), nullptr);
    ASSERT_EQ(BlocksInUse(), 3u);

    FreeAllPhysMemory();
    EXPECT_EQ(BlocksInUse(), 0u);
    // Their guards come too late, and must not free a block twice.
    first.reset();
    second.reset();
    EXPECT_EQ(BlocksInUse(), 0u);
}

TEST_F(SlotsTest, AGuardFreesOnlyItsOwnBlocks)
{
    std::optional<CallSlots> outer(std::in_place);
    ASSERT_NE(outer->AllocPhysBuffer1(16), nullptr);
    {
        CallSlots inner;
        ASSERT_NE(inner.AllocPhysBuffer1(32), nullptr);
        ASSERT_NE(inner.AllocPhysBuffer2(48), nullptr);
        EXPECT_EQ(BlocksInUse(), 3u);
    }
    EXPECT_EQ(BlocksInUse(), 1u);
    outer.reset();
    EXPECT_EQ(BlocksInUse(), 0u);
}

} // namespace
