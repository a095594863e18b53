// The value-to-choice mappings between an encode-parameters field (the
// record's field table, EncodeParmsFields.h) and a dialog member.
#pragma once
#include "EncodeParmsFields.h"
#include "windows.h"

namespace encfield {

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
