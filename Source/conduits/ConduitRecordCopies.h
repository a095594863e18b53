// Copies of conduit records whose texts must end inside their fields: a
// text is read at most to its field's end and always ends with a NUL there.
#pragma once
#include <cstring>
#include "ConduitRecords.h"

namespace conduit_copy {

// At most capacity - 1 bytes of text, never read past them, and a NUL.
template <size_t N>
void CopyText(char (&field)[N], const char* text) {
    const size_t length = strnlen(text, N - 1);
    std::memcpy(field, text, length);
    std::memset(field + length, 0, N - length);
}

// The creator record, each text within its own field, into a cleared record.
inline void CopyCreatorInfo(SCreatorInfo& to, const SCreatorInfo& from) {
    std::memset(&to, 0, sizeof to);
    to.size = SCreatorInfo::kSize;
    CopyText(to.text1, from.text1);
    CopyText(to.text2, from.text2);
    CopyText(to.text3, from.text3);
    CopyText(to.text4, from.text4);
    CopyText(to.text5, from.text5);
    CopyText(to.text6, from.text6);
    CopyText(to.text7, from.text7);
    std::memcpy(to.stamp1, from.stamp1, sizeof to.stamp1);
    std::memcpy(to.stamp2, from.stamp2, sizeof to.stamp2);
}

}  // namespace conduit_copy
