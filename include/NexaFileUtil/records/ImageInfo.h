// SImageInfo: everything a read learns about one file (71,984 bytes, no size
// field of its own), and SThumbnailSpecs, the thumbnail a request is to make.
// An SImageInfo owns one reference to its EXIF block and one to the shared
// array of its encode parameters; it releases both when it is destroyed or
// cleared. It frees neither the EXIF block's bytes (FreePrimary does) nor
// the IPTC object, whose holder owns it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <atomic>
#include "ConduitRecords.h"
#include "EncodeParms.h"
#include "NexaMemory.h"

class CIPTC;

struct SImageInfo {
    SGraphicAttributes attributes;
    SEncodeParms encodeParms;
    SGridGuideInfo gridGuide;
    SCreatorInfo creator;
    uint32_t value5228;  // delivered with SetImageInfoValue
    QMMBlock exif;
    CIPTC* iptc;
    uint8_t reserved5248[276];
    char text1[128];  // SetImageInfoString1
    char text2[128];  // SetImageInfoString2
    uint8_t reserved5780[66204];

    SImageInfo() noexcept : exif() { InitFresh(); }
    ~SImageInfo() { EncodeParmsRelease(encodeParms); }
    // A copy takes its own references to the EXIF block and the shared array.
    SImageInfo(const SImageInfo& other) noexcept : exif() { CopyFrom(other); }
    SImageInfo& operator=(const SImageInfo& other) noexcept {
        if (this != &other) {
            Clear();
            CopyFrom(other);
        }
        return *this;
    }

    // Back to the fresh state: zero but the four sizes and no transparent
    // colour; the references are released first.
    void Clear() noexcept {
        exif = QMM_NULL;
        EncodeParmsRelease(encodeParms);
        InitFresh();
    }

private:
    void InitFresh() noexcept {
        // The reference slot is empty here, so zeroing it is what it holds.
        std::memset(static_cast<void*>(this), 0, sizeof(SImageInfo));
        attributes.size = SGraphicAttributes::kSize;
        encodeParms.size = SEncodeParms::kSize;
        gridGuide.size = SGridGuideInfo::kSize;
        gridGuide.transparentIndex = -1;
        creator.size = SCreatorInfo::kSize;
    }
    void CopyBytes(const SImageInfo& other) noexcept {
        std::memcpy(static_cast<void*>(this), &other, sizeof(SImageInfo));
        // The reference slot must not alias the source's reference.
        new (&exif) QMMBlock();
    }
    void CopyFrom(const SImageInfo& other) noexcept {
        CopyBytes(other);
        exif = other.exif;
        if (encodeParms.sharedArrayRefs) std::atomic_ref<uint32_t>(*encodeParms.sharedArrayRefs).fetch_add(1);
    }
};
static_assert(sizeof(SImageInfo) == 71984);
static_assert(offsetof(SImageInfo, encodeParms) == 80 && offsetof(SImageInfo, gridGuide) == 1968);
static_assert(offsetof(SImageInfo, gridGuide) + offsetof(SGridGuideInfo, transparentIndex) == 1972);
static_assert(offsetof(SImageInfo, creator) == 2008 && offsetof(SImageInfo, value5228) == 5228);
static_assert(offsetof(SImageInfo, exif) == 5232 && offsetof(SImageInfo, iptc) == 5240);
static_assert(offsetof(SImageInfo, text1) == 5524 && offsetof(SImageInfo, text2) == 5652);

struct SThumbnailSpecs {
    static constexpr uint32_t kSize = 32;

    uint8_t* imageBuffer;   // from the application hook, below 24 bits
    IBinAccessor* palette;  // from the application hook; its filler releases it
    SDibSpecs dib;
};
static_assert(sizeof(SThumbnailSpecs) == 32);
static_assert(offsetof(SThumbnailSpecs, palette) == 8 && offsetof(SThumbnailSpecs, dib) == 16);
static_assert(offsetof(SThumbnailSpecs, dib) + offsetof(SDibSpecs, bitsPerPixel) == 28);
