// One fuzz input as the RAW application's list of edited copies: parsed and
// searched for a fixed RAW file. Shared by the fuzzer and its replay test.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include "requests/facade/RawEditJson.h"

namespace rawedit {

inline int LookUp(const uint8_t* data, size_t size) {
    const Json::Value list = nexa::ParseRawEditList(std::string(reinterpret_cast<const char*>(data), size));
    const std::u16string found = nexa::FindRawEditedCopy(list, u"D:\\Shots\\a.raw");
    // Whatever the list holds, a name that came from it is text, never a crash.
    return found.size() <= size ? 0 : 1;
}

}  // namespace rawedit
