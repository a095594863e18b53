// The named option fields of SEncodeParms, one table for everyone who reads
// or writes an option by name (the settings store, the save-option dialogs,
// hosts): each field's place comes from its member, its width from the
// member's type, and the width the record's layout gives is checked here.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>
#include "EncodeParms.h"

namespace encfield {

// A width fixes how many bytes Get and Set touch and whether a narrow value is sign-extended.
// Bytes and Get treat every value they don't name as four bytes wide, so a new narrow width needs
// its own case in both.
enum class Width : uint8_t { U8, U16, I16, U32, I32, F32 };

// Holds no pointer, so one constant serves every record. Sixteen bits are enough for the offset,
// as the record is 1888 bytes long.
struct Field {
    uint16_t offset;
    Width width;
};

// Sizes other than one and two fall through to the four-byte widths, so T must not be wider than
// that. One-byte types are U8 whatever their sign.
template <class T>
constexpr Width WidthOf() {
    // Float is tested first because std::is_signed_v<float> is true; by size and sign alone it
    // would come out as I32.
    if constexpr (std::is_same_v<T, float>) return Width::F32;
    else if constexpr (sizeof(T) == 1) return Width::U8;
    else if constexpr (sizeof(T) == 2) return std::is_signed_v<T> ? Width::I16 : Width::U16;
    else return std::is_signed_v<T> ? Width::I32 : Width::U32;
}

// X(name, member, bytes): encfield::k<name>, the option at SEncodeParms::<member>.
#define NEXA_ENCODE_FIELDS(X)                       \
    X(Variant, subType, 4)                          \
    X(Compression, compression, 4)                  \
    X(CompressionMath, compressionMath, 4)          \
    X(CompressionFactor, quality, 2)                \
    X(Exif, exif, 1)                                \
    X(ChromaSubSampling, chromaSubsampling, 4)      \
    X(ImageSize, imageSizeChoice, 4)                \
    X(Planes, planes, 4)                            \
    X(Header, header, 1)                            \
    X(Interlace, interlace, 1)                      \
    X(OptimizeSize, optimizeSize, 1)                \
    X(Depth, depth, 1)                              \
    X(Version, version, 2)                          \
    X(Prompt, showImportOptions, 1)                 \
    X(Smoothing, smoothing, 1)                      \
    X(VectorData, vector, 1)                        \
    X(ImageHeight, rawHeight, 4)                    \
    X(ImageWidth, rawWidth, 4)                      \
    X(Interleave, interleave, 1)                    \
    X(Invert, invert, 1)                            \
    X(ColorOrder, colorOrder, 1)                    \
    X(HeaderSize, rawHeaderSize, 4)                 \
    X(Antialiasing, antialias, 1)                   \
    X(Monochrome, monochrome, 1)                    \
    X(Preview, preview, 1)                          \
    X(RenderTrans, renderTransparency, 1)           \
    X(AlphaChannel, alphaChannel, 1)                \
    X(PageSizeX1, pageSize[0], 4)                   \
    X(PageSizeX2, pageSize[1], 4)                   \
    X(PageSizeY1, pageSize[2], 4)                   \
    X(PageSizeY2, pageSize[3], 4)                   \
    X(Resolution, resolution, 4)                    \
    X(CodeStream, codeStream, 1)                    \
    X(CompressionSize, compressionSize, 4)          \
    X(QualityMethod, qualityMethod, 4)              \
    X(FitsFilter, fitsFilter, 4)                    \
    X(FitsCValue, fitsCValue, 4)                    \
    X(RawCameraPrompt, rawPrompt, 1)                \
    X(RawCameraUseThumb, rawUseEmbeddedThumbnail, 1) \
    X(EmbedProfile, embedProfile, 1)                \
    X(AutoRotate, autoRotate, 1)

// For an array element such as pageSize[0], decltype yields float&. Without stripping the
// reference, WidthOf would miss its float test and answer U32.
#define NEXA_ENCODE_FIELD_MEMBER(member) std::remove_cvref_t<decltype(std::declval<SEncodeParms&>().member)>
// The byte count written in the table serves only this check; the width itself comes from the
// member, so changing a member's size stops the build here.
#define NEXA_ENCODE_FIELD(name, member, bytes)                                                          \
    static_assert(sizeof(NEXA_ENCODE_FIELD_MEMBER(member)) == (bytes), #name " is " #bytes " bytes wide"); \
    inline constexpr Field k##name{uint16_t(offsetof(SEncodeParms, member)), WidthOf<NEXA_ENCODE_FIELD_MEMBER(member)>()};
// The CompressionFactor row, for example, becomes kCompressionFactor with offset 20 and width I16,
// and PageSizeY1 gets offset 80 + 2 * 4 = 88.
NEXA_ENCODE_FIELDS(NEXA_ENCODE_FIELD)
#undef NEXA_ENCODE_FIELD
#undef NEXA_ENCODE_FIELD_MEMBER

constexpr size_t Bytes(Width width) {
    return width == Width::U8 ? 1 : width == Width::U16 || width == Width::I16 ? 2 : 4;
}

// A field as an int: narrow fields widened by their sign, four-byte ones
// (floats included) as their bits.
inline int32_t Get(const SEncodeParms* rec, Field f) {
    const auto* at = reinterpret_cast<const uint8_t*>(rec) + f.offset;
    switch (f.width) {
    case Width::U8: return *at;
    // Bytes FF FF give 65535 here but -1 in the I16 case.
    case Width::U16: { uint16_t v; std::memcpy(&v, at, 2); return v; }
    case Width::I16: { int16_t v; std::memcpy(&v, at, 2); return v; }
    // A U32 value above 2147483647 comes back negative; passing that result to Set restores the
    // same bits.
    default: { int32_t v; std::memcpy(&v, at, 4); return v; }
    }
}

// Stores the value's low bytes, as many as the field is wide.
inline void Set(SEncodeParms* rec, Field f, int32_t value) {
    auto* at = reinterpret_cast<uint8_t*>(rec) + f.offset;
    // Values are cut, not clamped: 300 stored in a one-byte field becomes 44.
    switch (Bytes(f.width)) {
    case 1: *at = uint8_t(value); break;
    case 2: { const uint16_t v = uint16_t(value); std::memcpy(at, &v, 2); break; }
    default: std::memcpy(at, &value, 4); break;
    }
}

// The width is not consulted and four bytes are always read, so f must be an F32 field for the
// result to mean anything.
inline float GetFloat(const SEncodeParms* rec, Field f) {
    float v;
    std::memcpy(&v, reinterpret_cast<const uint8_t*>(rec) + f.offset, sizeof v);
    return v;
}

// Also ignores the width: on a narrower field it would overwrite the members that follow. After
// storing 1.0f, Get returns 1065353216, the float's bits, and not 1.
inline void SetFloat(SEncodeParms* rec, Field f, float value) {
    std::memcpy(reinterpret_cast<uint8_t*>(rec) + f.offset, &value, sizeof value);
}

}  // namespace encfield
