// Test images of one byte value throughout, for the compositor's tests.
#pragma once
#include <cstring>
#include "QRowIterator.h"

inline CRowIteratorBands Filled(LONG w, LONG h, EQPixelFormat f, BYTE value) {
    CRowIteratorBands img;
    img.Create(w, h, f).Take();
    for (LONG y = 0; y < h; ++y) {
        BYTE* row = nullptr;
        img.GetRow(row, y).Take();
        std::memset(row, value, img.GetBytesPerRow());
    }
    return img;
}
