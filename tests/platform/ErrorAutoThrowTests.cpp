// The error code that raises when untaken: taking, moving and overwriting.
#include <gtest/gtest.h>

#include "NexaErrorCodes.h"

namespace {
// Checks when an error code held in CErrorAutoThrow turns into a CQException: on release or
// overwrite while nobody has read it, but not after it was taken, compared or moved away. Each
// test gets its object from Fail and lets the end of a scope or an assignment trigger the release.
CErrorAutoThrow Fail(QiroErrorCode code) { return CErrorAutoThrow(code); }
}  // namespace

TEST(ErrorAutoThrow, UntakenErrorRaisesOnRelease) {
    // Peek looks at the code without taking it, so the throw comes from the inner closing brace,
    // still inside the try.
    try {
        { CErrorAutoThrow e = Fail(101); (void)e.Peek(); }
        FAIL() << "no exception";
    } catch (const CQException& e) {
        EXPECT_EQ(e.GetErrorCode(), 101);
    }
}

TEST(ErrorAutoThrow, TakingReadsSilenceIt) {
    EXPECT_NO_THROW({ QiroErrorCode c = Fail(101); EXPECT_EQ(c, 101); });
    EXPECT_NO_THROW({ CErrorAutoThrow e = Fail(102); EXPECT_TRUE(e == 102); });
    EXPECT_NO_THROW({ CErrorAutoThrow e = Fail(0); EXPECT_TRUE(!e); });
}

TEST(ErrorAutoThrow, MovedFromAndUnwindingNeverRaise) {
    EXPECT_NO_THROW({
        CErrorAutoThrow a = Fail(103);
        CErrorAutoThrow b(std::move(a));
        EXPECT_EQ(b.Take(), 103);
    });
    try {
        // pending is still untaken when the exception with 7 unwinds the stack. A second exception
        // leaving its destructor would end the program through std::terminate, so 7 has to arrive
        // alone.
        CErrorAutoThrow pending = Fail(104);
        throw CQException(7);
    } catch (const CQException& e) {
        EXPECT_EQ(e.GetErrorCode(), 7);
    }
}

TEST(ErrorAutoThrow, OverwritingAnUntakenErrorRaisesIt) {
    try {
        CErrorAutoThrow e = Fail(105);
        e = Fail(0);
        FAIL() << "no exception";
    } catch (const CQException& ex) {
        EXPECT_EQ(ex.GetErrorCode(), 105);
    }
}
