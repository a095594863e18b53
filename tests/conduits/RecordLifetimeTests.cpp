// What the records own: the shared array of encode parameters counted by
// the copy and release helpers, and the references an image-information
// record holds and gives back.
#include <gtest/gtest.h>
#include <cstring>
#include "EncodeParms.h"
#include "ImageInfo.h"
#include "NexaErrorCodes.h"

namespace {

// An array with its count, attached to a record with the record's reference.
void AttachSharedArray(SEncodeParms& parms) {
    parms.sharedArray = new uint8_t[16]();
    parms.sharedArrayRefs = new uint32_t(1);
}

TEST(EncodeParmsRecord, MadeRecordIsZeroButSizeAndFormat) {
    SEncodeParms parms;
    std::memset(&parms, 0xAB, sizeof parms);
    EncodeParmsInit(parms, QFF_PNG);
    EXPECT_EQ(parms.size, 1888u);
    EXPECT_EQ(parms.formatId, QFF_PNG);
    const auto* bytes = reinterpret_cast<const uint8_t*>(&parms);
    for (size_t i = 8; i < sizeof parms; ++i) ASSERT_EQ(bytes[i], 0) << i;
}

TEST(EncodeParmsRecord, CopiesCountTheSharedArray) {
    SEncodeParms a, b, c;
    EncodeParmsInit(a, QFF_JPG);
    EncodeParmsInit(b);
    EncodeParmsInit(c);
    AttachSharedArray(a);
    uint32_t* refs = a.sharedArrayRefs;
    a.quality = 80;

    EncodeParmsCopy(b, a);
    EXPECT_EQ(*refs, 2u);
    EXPECT_EQ(b.quality, 80);
    EXPECT_EQ(b.sharedArray, a.sharedArray);
    EncodeParmsCopy(c, b);
    EXPECT_EQ(*refs, 3u);
    EncodeParmsCopy(c, c);  // onto itself: nothing
    EXPECT_EQ(*refs, 3u);
    EncodeParmsCopy(c, a);  // the same array again: one reference dropped, one added
    EXPECT_EQ(*refs, 3u);

    EncodeParmsRelease(a);
    EXPECT_EQ(a.sharedArray, nullptr);
    EXPECT_EQ(a.sharedArrayRefs, nullptr);
    EXPECT_EQ(*refs, 2u);
    EncodeParmsRelease(a);  // a second release of a cleared record does nothing
    EXPECT_EQ(*refs, 2u);
    EncodeParmsRelease(b);
    EXPECT_EQ(*refs, 1u);
    EncodeParmsRelease(c);  // the last reference frees the array and its count
    EXPECT_EQ(c.sharedArray, nullptr);
}

TEST(EncodeParmsRecord, CopyOverARecordWithAnotherArrayDropsItsReference) {
    SEncodeParms a, b;
    EncodeParmsInit(a);
    EncodeParmsInit(b);
    AttachSharedArray(a);
    AttachSharedArray(b);
    uint32_t* refsA = a.sharedArrayRefs;
    EncodeParmsCopy(b, a);  // b's own array goes (its only reference)
    EXPECT_EQ(*refsA, 2u);
    EncodeParmsRelease(b);
    EncodeParmsRelease(a);
}

// A record asked of a conduit: the holder gives back its reference on
// every exit, a thrown one too.
TEST(EncodeParmsRecord, HolderGivesBackItsReferenceOnEveryExit) {
    SEncodeParms conduitParms;
    EncodeParmsInit(conduitParms, QFF_TIF);
    AttachSharedArray(conduitParms);
    uint32_t* refs = conduitParms.sharedArrayRefs;
    {
        CEncodeParmsHolder held;
        EXPECT_EQ(held->size, 1888u);
        EncodeParmsCopy(*held, conduitParms);
        EXPECT_EQ(*refs, 2u);
        EXPECT_EQ(held.Get()->formatId, QFF_TIF);
    }
    EXPECT_EQ(*refs, 1u);
    try {
        CEncodeParmsHolder held;
        EncodeParmsCopy(*held, conduitParms);
        throw CQException(QERR::OpenFailed);
    } catch (const CQException&) {
    }
    EXPECT_EQ(*refs, 1u);
    EncodeParmsRelease(conduitParms);
}

TEST(ImageInfoRecord, FreshRecord) {
    SImageInfo info;
    EXPECT_EQ(info.attributes.size, 80u);
    EXPECT_EQ(info.encodeParms.size, 1888u);
    EXPECT_EQ(info.gridGuide.size, 40u);
    EXPECT_EQ(info.gridGuide.transparentIndex, -1);
    EXPECT_EQ(info.creator.size, 3220u);
    EXPECT_TRUE(info.exif == QMM_NULL);
    EXPECT_EQ(info.iptc, nullptr);
    const auto* bytes = reinterpret_cast<const uint8_t*>(&info);
    uint32_t u;
    std::memcpy(&u, bytes + 1968, 4);
    EXPECT_EQ(u, 40u);
    std::memcpy(&u, bytes + 2008, 4);
    EXPECT_EQ(u, 3220u);
    for (size_t i = 5228; i < sizeof info; ++i) ASSERT_EQ(bytes[i], 0) << i;
}

TEST(ImageInfoRecord, DestroyingDropsTheExifReferenceButNotItsBytes) {
    QMMBlock exif = QMM_ALLOC(QMM_GHND, 32);
    uint32_t* refs;
    {
        SImageInfo info;
        info.exif = exif;
        AttachSharedArray(info.encodeParms);
        refs = info.encodeParms.sharedArrayRefs;
        {
            SImageInfo copy(info);
            EXPECT_EQ(*refs, 2u);
            EXPECT_EQ(copy.exif.p, exif.p);
        }
        EXPECT_EQ(*refs, 1u);
        SImageInfo assigned;
        assigned = info;
        EXPECT_EQ(*refs, 2u);
        assigned.Clear();
        EXPECT_EQ(*refs, 1u);
        EXPECT_TRUE(assigned.exif == QMM_NULL);
        EXPECT_EQ(assigned.gridGuide.transparentIndex, -1);
    }
    // The block outlives the record: its bytes are FreePrimary's to free.
    EXPECT_FALSE(exif->IsFreed());
    EXPECT_NE(QMM_LOCK(exif), nullptr);
    QMM_UNLOCK(exif);
}

}  // namespace
