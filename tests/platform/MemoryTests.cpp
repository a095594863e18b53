// Movable memory blocks: locks nest, references count, relocation mode moves
// a block on each first-level lock, and a free through one reference is
// seen by every other.
#include <gtest/gtest.h>
#include <cstring>
#include "NexaMemory.h"

namespace {

// Exercises the movable memory blocks through their handle, QMMBlock, which counts references
// while locks are counted apart from them. Memory is reached by QMM_LOCK and given back by
// QMM_UNLOCK; the address is good only between the two, since relocation mode may move the block
// at the next outermost lock. QMM_FREE drops the memory at once, whereas the block itself lives
// until its last reference goes. Statistics cover the whole process, so the tests compare them
// with a reading taken before.
TEST(Memory, ZeroInitFillsWithZerosAndPlainAllocWithAPattern) {
    struct Case {
        UINT flags;
        // Memory not asked to be zeroed is filled with 0xCD, which makes a read of unset bytes
        // stand out.
        uint8_t expected;
    } cases[] = {{QMM_GHND, 0x00}, {QMM_MOVEABLE | QMM_ZEROINIT, 0x00}, {QMM_MOVEABLE, 0xCD}, {QMM_FIXED, 0xCD}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        QMMBlock block = QMM_ALLOC(c.flags, 4096);
        ASSERT_TRUE(block != QMM_NULL);
        EXPECT_EQ(_QMM_GlobalSize(block), 4096u);
        auto* bytes = static_cast<uint8_t*>(QMM_LOCK(block));
        ASSERT_NE(bytes, nullptr);
        for (int i = 0; i < 4096; ++i) ASSERT_EQ(bytes[i], c.expected) << i;
        QMM_UNLOCK(block);
    }
}

TEST(Memory, LocksNestAndUnlockBelowZeroChangesNothing) {
    QMMBlock block = QMM_ALLOC(QMM_GHND, 16);
    void* first = QMM_LOCK(block);
    void* second = QMM_LOCK(block);
    EXPECT_EQ(first, second);
    EXPECT_EQ(block->GetLockCount(), 2u);
    // The result says whether the block is still locked, so FALSE after the last unlock is not an
    // error.
    EXPECT_TRUE(QMM_UNLOCK(block));   // still locked
    EXPECT_FALSE(QMM_UNLOCK(block));  // now unlocked
    EXPECT_FALSE(QMM_UNLOCK(block));  // below zero: nothing
    EXPECT_EQ(block->GetLockCount(), 0u);
    EXPECT_NE(QMM_LOCK(block), nullptr);
    // The surplus unlock left the count at 0, so one lock brings it to 1; had it gone below, this
    // would differ.
    EXPECT_EQ(block->GetLockCount(), 1u);
    QMM_UNLOCK(block);
}

TEST(Memory, RelocationModeMovesOnFirstLevelLocksOnly) {
    // The mode applies to the whole process, so it is switched off again at the end of this test.
    QMM_SetRelocationMode(true);
    QMMBlock block = QMM_ALLOC(QMM_GHND, 64);
    auto* a = static_cast<uint8_t*>(QMM_LOCK(block));
    // 17 characters and the terminator.
    std::memcpy(a, "kept across moves", 18);
    auto* nested = static_cast<uint8_t*>(QMM_LOCK(block));
    EXPECT_EQ(nested, a);  // a nested lock never moves the block
    QMM_UNLOCK(block);
    QMM_UNLOCK(block);
    // Read with the lock count back at 0, so the next lock is a first-level one and must add
    // exactly one move. After it, the pointer a no longer counts.
    size_t movesBefore = QMM_GetStats().relocations;
    auto* b = static_cast<uint8_t*>(QMM_LOCK(block));
    EXPECT_EQ(QMM_GetStats().relocations, movesBefore + 1);
    EXPECT_STREQ(reinterpret_cast<char*>(b), "kept across moves");
    QMM_UNLOCK(block);

    // Fixed blocks stay where they are.
    QMMBlock fixed = QMM_ALLOC(QMM_FIXED, 64);
    void* f1 = QMM_LOCK(fixed);
    QMM_UNLOCK(fixed);
    EXPECT_EQ(QMM_LOCK(fixed), f1);
    QMM_UNLOCK(fixed);
    QMM_SetRelocationMode(false);
}

TEST(Memory, WithoutRelocationABlockStaysPut) {
    QMM_SetRelocationMode(false);
    QMMBlock block = QMM_ALLOC(QMM_GHND, 64);
    void* a = QMM_LOCK(block);
    QMM_UNLOCK(block);
    EXPECT_EQ(QMM_LOCK(block), a);
    QMM_UNLOCK(block);
}

TEST(Memory, LastReferenceFreesTheBlock) {
    SQMMStats before = QMM_GetStats();
    {
        QMMBlock a = QMM_ALLOC(QMM_GHND, 100);
        QMMBlock b = a;
        EXPECT_EQ(QMM_GetStats().liveBlocks, before.liveBlocks + 1);
        EXPECT_EQ(QMM_GetStats().liveBytes, before.liveBytes + 100);
        // Only one of two references goes, so the block stays alive and can still be locked
        // through b.
        a = QMM_NULL;
        EXPECT_EQ(QMM_GetStats().liveBlocks, before.liveBlocks + 1);
        EXPECT_NE(QMM_LOCK(b), nullptr);
        QMM_UNLOCK(b);
    }
    EXPECT_EQ(QMM_GetStats().liveBlocks, before.liveBlocks);
    EXPECT_EQ(QMM_GetStats().liveBytes, before.liveBytes);
}

TEST(Memory, FreeingTwiceThroughTwoReferencesIsSafe) {
    SQMMStats before = QMM_GetStats();
    QMMBlock a = QMM_ALLOC(QMM_GHND, 32);
    QMMBlock b = a;
    EXPECT_EQ(QMM_FREE(a), nullptr);
    // The other reference now points to a block without memory: it can't be locked and its size is
    // 0, but the object is still there to be asked.
    EXPECT_TRUE(b->IsFreed());
    EXPECT_EQ(QMM_LOCK(b), nullptr);
    EXPECT_EQ(_QMM_GlobalSize(b), 0u);
    EXPECT_EQ(QMM_FREE(b), nullptr);  // second free: nothing more
    // The bytes are back already, while the block count is compared only after both references are
    // dropped.
    EXPECT_EQ(QMM_GetStats().liveBytes, before.liveBytes);
    a = QMM_NULL;
    b = QMM_NULL;
    EXPECT_EQ(QMM_GetStats().liveBlocks, before.liveBlocks);
}

TEST(Memory, NullAndEmptyBlocks) {
    // A request for zero bytes gives no block, so callers must expect the null handle without a
    // shortage of memory.
    EXPECT_TRUE(QMM_ALLOC(QMM_GHND, 0) == QMM_NULL);
    EXPECT_EQ(QMM_LOCK(nullptr), nullptr);
    EXPECT_FALSE(QMM_UNLOCK(nullptr));
    EXPECT_EQ(QMM_FREE(nullptr), nullptr);
    EXPECT_EQ(_QMM_GlobalSize(nullptr), 0u);
}

TEST(Memory, AskingForTheInterface) {
    QMMBlock block = QMM_ALLOC(QMM_GHND, 8);
    CComPtr<IUnknown> unknown;
    ASSERT_EQ(block->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(unknown.Slot())), S_OK);
    // Building a handle from the bare interface must lead back to the same block, not to a copy.
    QMMBlock again(static_cast<IUnknown*>(unknown));
    EXPECT_EQ(again.p, block.p);
    // Starts as a non-null value to show that a refused request clears the pointer.
    void* other = reinterpret_cast<void*>(1);
    EXPECT_EQ(block->QueryInterface(MakeGuid("{00000000-0000-0000-0000-000000000001}"), &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
}

TEST(Memory, StatisticsBrackets) {
    EXPECT_EQ(CQMemStats::Depth(), 0);
    CQMemStats::Push(9);
    EXPECT_EQ(CQMemStats::Depth(), 1);
    CQMemStats::Pop(u"file");
    // A Pop without its Push leaves the depth at 0 instead of taking it below.
    CQMemStats::Pop(u"unbalanced");
    EXPECT_EQ(CQMemStats::Depth(), 0);
}

}  // namespace
