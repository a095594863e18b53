// The file-formats library's gradient file beyond what the gradient objects
// reach: memory files, requests it refuses, and what it frees.
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "GradientFile.h"
#include "QFile.h"

namespace {

// A request of one record with two colour stops, in blocks of its own.
struct SOneGradient {
    // Writes a gradient request to a memory file, reads it back, and checks which broken requests
    // the encoder turns down. SOneGradient owns a well-formed request whose record block points to
    // a second block with the colour stops, and its destructor frees both through
    // FreeGradientRequest. Tests start from that valid state and spoil one thing at a time, so the
    // error code can be tied to a single cause. Blocks are locked only while their contents are
    // touched.
    SGradientRequest request;
    CQFileMemory file;
    SOneGradient() {
        request.file = &file;
        // Detach gives the reference to the request's plain pointer, so nothing releases the block
        // until FreeGradientRequest does.
        request.records = QMM_ALLOC(QMM_GHND, sizeof(SGradientRecord)).Detach();
        request.recordCount = 1;
        auto* record = static_cast<SGradientRecord*>(QMM_LOCK(request.records));
        // Six bytes are the three UTF-16 units without a terminator; the zero-filled block
        // supplies that.
        std::memcpy(record->name, u"Mem", 6);
        record->colorStops = QMM_ALLOC(QMM_GHND, 2 * sizeof(SGradientColorStop)).Detach();
        record->colorStopCount = 2;
        auto* stops = static_cast<SGradientColorStop*>(QMM_LOCK(record->colorStops));
        stops[0] = {0x00ABCDEF, GRADIENT_STOP_COLOR, 1, 2};
        stops[1] = {0, GRADIENT_STOP_BACKGROUND, 3, 4};
        QMM_UNLOCK(record->colorStops);
        QMM_UNLOCK(request.records);
    }
    ~SOneGradient() { FreeGradientRequest(&request).Take(); }
    SGradientRecord* Lock() { return static_cast<SGradientRecord*>(QMM_LOCK(request.records)); }
    void Unlock() { QMM_UNLOCK(request.records); }
};

TEST(GradientFile, AMemoryFileIsWrittenAndReadBack) {
    SOneGradient one;
    ASSERT_EQ(EncodeGRD(&one.request).Take(), 0);
    ULONGLONG size = 0;
    ASSERT_EQ(one.file.GetSize(size).Take(), 0);
    // The sum is 44 bytes, in which the name takes 6, two for each of its three letters.
    EXPECT_EQ(size, 8u + 2 + 6 + 2 + 24 + 2);

    // Nothing rewinds the file between writing and reading, so the encoder and decoder have to
    // deal with the position themselves.
    SGradientRequest read;
    read.file = &one.file;
    ASSERT_EQ(DecodeGRD(&read).Take(), 0);
    ASSERT_EQ(read.recordCount, 1);
    auto* record = static_cast<SGradientRecord*>(QMM_LOCK(read.records));
    EXPECT_EQ(std::u16string(record->name), u"Mem");
    EXPECT_EQ(record->colorStopCount, 2);
    EXPECT_EQ(record->transparencyStops, nullptr);
    auto* stops = static_cast<SGradientColorStop*>(QMM_LOCK(record->colorStops));
    EXPECT_EQ(stops[1].kind, uint32_t(GRADIENT_STOP_BACKGROUND));
    EXPECT_EQ(stops[1].value2, 4);
    QMM_UNLOCK(record->colorStops);
    QMM_UNLOCK(read.records);
    // Taken while the decoded request is still alive. Freeing it gives back two blocks, the
    // records and the colour stops, as there is no transparency block; the blocks of the first
    // request count on both sides.
    const SQMMStats before = QMM_GetStats();
    EXPECT_EQ(FreeGradientRequest(&read).Take(), 0);
    EXPECT_EQ(read.records, nullptr);
    EXPECT_EQ(read.recordCount, 0);
    EXPECT_EQ(QMM_GetStats().liveBlocks, before.liveBlocks - 2);
}

TEST(GradientFile, RequestsItCannotWriteAreRefusedWithNothingWritten) {
    {
        SOneGradient one;
        one.request.size = 41;
        EXPECT_EQ(EncodeGRD(&one.request).Take(), QERR::InvalidArgument);
        // The right size is put back so that the next refusal can come only from the null file.
        one.request.size = kGradientRequestSize;
        one.request.file = nullptr;
        EXPECT_EQ(EncodeGRD(&one.request).Take(), QERR::InvalidArgument);
    }
    {
        SOneGradient one;
        one.Lock()->colorStopCount = 3;  // the block holds two
        one.Unlock();
        EXPECT_EQ(EncodeGRD(&one.request).Take(), QERR::MalformedRecord);
        EXPECT_FALSE(one.file.CheckContent());
    }
    {
        SOneGradient one;
        one.request.recordCount = 2;  // the block holds one
        EXPECT_EQ(EncodeGRD(&one.request).Take(), QERR::MalformedRecord);
    }
    {
        SOneGradient one;
        // The record keeps its pointer to a block whose memory is gone. Locking that gives null,
        // which the encoder reports as OutOfMemory and not as a malformed record.
        QMM_FREE(one.Lock()->colorStops);  // still referenced, no longer lockable
        one.Unlock();
        EXPECT_EQ(EncodeGRD(&one.request).Take(), QERR::OutOfMemory);
        // Starting from 1 shows that GetSize really stored the 0.
        ULONGLONG size = 1;
        EXPECT_EQ(one.file.GetSize(size).Take(), 0);
        EXPECT_EQ(size, 0u);
    }
    EXPECT_EQ(FreeGradientRequest(nullptr).Take(), 0);
    EXPECT_EQ(DecodeGRD(nullptr).Take(), QERR::InvalidArgument);
}

}  // namespace
