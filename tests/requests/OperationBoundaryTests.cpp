// The shared pieces of every public operation's boundary: the guard that
// turns each kind of failure into its one code, and the movable-block holder
// that frees its block on every road.
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include "requests/support/MovableBlock.h"
#include "requests/support/OperationGuard.h"

namespace {

enum class EThrow { Nothing, Code, Memory, Other, NotAnException };

struct SGuardCase {
    const char* name;
    nexa::SFailureCodes codes;
    EThrow thrown;
    QiroErrorCode expected;
};

class OperationGuard : public ::testing::TestWithParam<SGuardCase> {};

TEST_P(OperationGuard, EachKindOfFailureEndsAsItsCode) {
    const SGuardCase& c = GetParam();
    CErrorAutoThrow result = nexa::Guarded(c.codes, [&]() -> CErrorAutoThrow {
        switch (c.thrown) {
        case EThrow::Nothing: return QERR::Cancelled;
        case EThrow::Code: throw CQException(537);
        case EThrow::Memory: throw std::bad_alloc();
        case EThrow::Other: throw std::runtime_error("codec");
        case EThrow::NotAnException: throw 7;
        }
        return QERR::Success;
    });
    EXPECT_EQ(result.Take(), c.expected);
}

// An error result left untaken inside the operation raises as its scope
// ends; the guard still answers its code.
TEST(OperationGuardScope, AnUntakenResultRaisedOnTheWayOutEndsAsItsCode) {
    CErrorAutoThrow result = nexa::Guarded(nexa::kSaveFailures, []() -> CErrorAutoThrow {
        CErrorAutoThrow untaken(QERR::WriteFailed);
        return QERR::Success;
    });
    EXPECT_EQ(result.Take(), QERR::WriteFailed);
    EXPECT_FALSE(nexa::GuardedOr(false, []() -> bool { throw std::runtime_error("x"); }));
    EXPECT_TRUE(nexa::GuardedOr(false, [] { return true; }));
    EXPECT_EQ(nexa::GuardedOr(E_OUTOFMEMORY, []() -> HRESULT { throw std::bad_alloc(); }), E_OUTOFMEMORY);
}

// The guards for answers that are not codes, and for a subsystem's own rule:
// the failure is told once, and the rule sees the exception itself.
TEST(OperationGuardScope, OtherAnswersAndOwnRules) {
    int told = 0;
    EXPECT_EQ(nexa::GuardedOr(-1, []() -> int { throw std::bad_alloc(); }, [&] { ++told; }), -1);
    nexa::Quietly([] { throw 1; }, [&] { ++told; });
    nexa::Quietly([] {}, [&] { ++told; });
    EXPECT_EQ(told, 2);
    auto ownRule = []() -> QiroErrorCode {
        try {
            throw;
        } catch (const std::out_of_range&) {
            return QERR::Cancelled;
        } catch (...) {
            return QERR::NotSupported;
        }
    };
    EXPECT_EQ(nexa::GuardedBy(ownRule, []() -> CErrorAutoThrow { throw std::out_of_range("x"); }).Take(),
              QERR::Cancelled);
    EXPECT_EQ(nexa::GuardedBy(ownRule, []() -> CErrorAutoThrow { throw 3; }).Take(), QERR::NotSupported);
}

const SGuardCase kGuardCases[] = {
    {"DecodeAnswer", nexa::kDecodeFailures, EThrow::Nothing, QERR::Cancelled},
    {"DecodeCode", nexa::kDecodeFailures, EThrow::Code, 537},
    {"DecodeMemory", nexa::kDecodeFailures, EThrow::Memory, QERR::OpenFailed},
    {"DecodeOther", nexa::kDecodeFailures, EThrow::Other, QERR::OpenFailed},
    {"DecodeNotAnException", nexa::kDecodeFailures, EThrow::NotAnException, QERR::OpenFailed},
    {"SaveCode", nexa::kSaveFailures, EThrow::Code, 537},
    {"SaveMemory", nexa::kSaveFailures, EThrow::Memory, QERR::SaveFailed},
    {"SaveOther", nexa::kSaveFailures, EThrow::Other, QERR::SaveFailed},
    {"OpenMemory", nexa::kOpenFailures, EThrow::Memory, QERR::OutOfMemory},
    {"OpenOther", nexa::kOpenFailures, EThrow::Other, QERR::OpenFailed},
    {"RequestMemory", nexa::kRequestFailures, EThrow::Memory, QERR::OutOfMemory},
    {"RequestOther", nexa::kRequestFailures, EThrow::NotAnException, QERR::InvalidArgument},
};
INSTANTIATE_TEST_SUITE_P(Kinds, OperationGuard, ::testing::ValuesIn(kGuardCases),
                         [](const ::testing::TestParamInfo<SGuardCase>& info) { return std::string(info.param.name); });

// The holder frees the bytes when its scope ends, even while another
// reference still holds the block, as the host's memory library requires.
TEST(MovableBlock, FreesOnEveryExitUnlessHandedOn) {
    QMMBlock kept;
    {
        nexa::CMovableBlock block(64);
        ASSERT_TRUE(block);
        auto* bytes = block.LockAs<uint8_t>();
        ASSERT_NE(bytes, nullptr);
        EXPECT_EQ(block.Lock(), bytes);  // one lock per holder
        EXPECT_EQ(block.Get()->GetLockCount(), 1u);
        kept = block.Get();
    }
    EXPECT_TRUE(kept->IsFreed());

    QMMBlock handed;
    {
        nexa::CMovableBlock block(16);
        block.LockAs<uint8_t>()[0] = 42;
        handed = block.Release();
        EXPECT_FALSE(block);
    }
    ASSERT_TRUE(handed);
    EXPECT_FALSE(handed->IsFreed());
    EXPECT_EQ(handed->GetLockCount(), 0u);
    EXPECT_EQ(static_cast<uint8_t*>(QMM_LOCK(handed))[0], 42);
    QMM_UNLOCK(handed);

    nexa::CMovableBlock none(0);
    EXPECT_FALSE(none);
    EXPECT_EQ(none.Lock(), nullptr);
}

}  // namespace
