// The fields of an encode-parameters record that the dialogs edit, by byte
// offset and width, and the value-to-choice mappings between a field and a
// dialog member.
#pragma once
#include <cstddef>
#include <cstring>
#include "EncodeParms.h"
#include "windows.h"

namespace encfield {

enum class Width : BYTE { U8, U16, I16, U32 };

struct Field {
    UINT offset;
    Width width;
};

constexpr Field kVariant{8, Width::U32}, kCompression{12, Width::U32}, kCompressionFactor{20, Width::I16},
    kExif{22, Width::U8}, kChromaSubSampling{24, Width::U32}, kPlanes{36, Width::U32}, kHeader{40, Width::U8},
    kInterlace{41, Width::U8}, kOptimizeSize{42, Width::U8}, kDepth{43, Width::U8}, kVersion{44, Width::U16},
    kVectorData{54, Width::U8}, kImageHeight{56, Width::U32}, kImageWidth{60, Width::U32},
    kInterleave{64, Width::U8}, kInvert{65, Width::U8}, kColorOrder{66, Width::U8}, kHeaderSize{68, Width::U32},
    kMonochrome{73, Width::U8}, kPreview{74, Width::U8}, kCodeStream{100, Width::U8},
    kCompressionSize{104, Width::U32}, kQualityMethod{108, Width::U32}, kEmbedProfile{1208, Width::U8};

constexpr UINT kRecordSize = SEncodeParms::kSize;

#define NEXA_FIELD_AT(field, member) static_assert(field.offset == offsetof(SEncodeParms, member))
NEXA_FIELD_AT(kVariant, subType);
NEXA_FIELD_AT(kCompression, compression);
NEXA_FIELD_AT(kCompressionFactor, quality);
NEXA_FIELD_AT(kExif, exif);
NEXA_FIELD_AT(kChromaSubSampling, chromaSubsampling);
NEXA_FIELD_AT(kPlanes, planes);
NEXA_FIELD_AT(kHeader, header);
NEXA_FIELD_AT(kInterlace, interlace);
NEXA_FIELD_AT(kOptimizeSize, optimizeSize);
NEXA_FIELD_AT(kDepth, depth);
NEXA_FIELD_AT(kVersion, version);
NEXA_FIELD_AT(kVectorData, vector);
NEXA_FIELD_AT(kImageHeight, rawHeight);
NEXA_FIELD_AT(kImageWidth, rawWidth);
NEXA_FIELD_AT(kInterleave, interleave);
NEXA_FIELD_AT(kInvert, invert);
NEXA_FIELD_AT(kColorOrder, colorOrder);
NEXA_FIELD_AT(kHeaderSize, rawHeaderSize);
NEXA_FIELD_AT(kMonochrome, monochrome);
NEXA_FIELD_AT(kPreview, preview);
NEXA_FIELD_AT(kCodeStream, codeStream);
NEXA_FIELD_AT(kCompressionSize, compressionSize);
NEXA_FIELD_AT(kQualityMethod, qualityMethod);
NEXA_FIELD_AT(kEmbedProfile, embedProfile);
#undef NEXA_FIELD_AT

// Reads a field as the int a dialog member holds (u32 values keep their bits).
inline int Get(const SEncodeParms* rec, Field f) {
    const BYTE* p = reinterpret_cast<const BYTE*>(rec) + f.offset;
    switch (f.width) {
    case Width::U8: return *p;
    case Width::U16: { uint16_t v; std::memcpy(&v, p, 2); return v; }
    case Width::I16: { int16_t v; std::memcpy(&v, p, 2); return v; }
    case Width::U32: default: { int32_t v; std::memcpy(&v, p, 4); return v; }
    }
}

inline void Set(SEncodeParms* rec, Field f, int value) {
    BYTE* p = reinterpret_cast<BYTE*>(rec) + f.offset;
    switch (f.width) {
    case Width::U8: *p = BYTE(value); break;
    case Width::U16: case Width::I16: { uint16_t v = uint16_t(value); std::memcpy(p, &v, 2); break; }
    case Width::U32: default: std::memcpy(p, &value, 4); break;
    }
}

// One direction of a mapping: listed values, and what every other value gives.
struct Pair {
    int from;
    int to;
};
struct OneWay {
    const Pair* pairs;
    int count;
    int other;
    bool copy;  // the value passes unchanged
    int operator()(int v) const {
        if (copy) return v;
        for (int i = 0; i < count; ++i)
            if (pairs[i].from == v) return pairs[i].to;
        return other;
    }
};

// A field and its mapping both ways (field value to member, member to field value).
struct Mapping {
    Field field;
    OneWay in;
    OneWay out;
    void Load(const SEncodeParms* rec, int& member) const { member = in(Get(rec, field)); }
    void Store(SEncodeParms* rec, int member) const { Set(rec, field, out(member)); }
};

template <size_t N>
constexpr OneWay Map(const Pair (&pairs)[N], int other) { return OneWay{pairs, int(N), other, false}; }
constexpr OneWay Copy() { return OneWay{nullptr, 0, 0, true}; }

// "non-zero to 1; 0 to 0", the flag that passes both ways.
inline constexpr Pair kZeroIsZero[] = {{0, 0}};
// "0 to 1; other to 0", the flag shown on the first button.
inline constexpr Pair kZeroIsOne[] = {{0, 1}};
// A choice that is 0 for the first button and 1 otherwise, from "1 to 1".
inline constexpr Pair kOneIsOne[] = {{1, 1}};

// Mappings that read the same in every dialog showing the field.
inline constexpr Mapping kQualityMap{kCompressionFactor, Copy(), Copy()};
inline constexpr Mapping kEmbedMap{kEmbedProfile, Copy(), Copy()};
inline constexpr Mapping kHeaderSizeMap{kHeaderSize, Copy(), Copy()};
// Any non-zero value loads as checked.
inline constexpr Mapping kInvertMap{kInvert, Map(kZeroIsZero, 1), Map(kZeroIsZero, 1)};
inline constexpr Mapping kInterleaveMap{kInterleave, Map(kZeroIsZero, 1), Map(kZeroIsZero, 1)};
inline constexpr Mapping kColorOrderMap{kColorOrder, Map(kZeroIsOne, 0), Map(kZeroIsOne, 0)};

}  // namespace encfield
