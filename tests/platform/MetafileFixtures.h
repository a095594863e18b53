// Small metafiles made in memory: a red rectangle from (20, 10) to (80, 40)
// on a 100 x 50 picture, as a Windows metafile and as an enhanced metafile.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "wintypes.h"

namespace metafixtures {

inline void Put16(std::vector<BYTE>& o, uint32_t v) { o.push_back(BYTE(v)); o.push_back(BYTE(v >> 8)); }
inline void Put32(std::vector<BYTE>& o, uint32_t v) { Put16(o, v & 0xFFFF); Put16(o, v >> 16); }

// inch: metafile units to the inch (96 makes one unit one pixel); origin:
// the logical point at the picture's top-left, set as the window origin
// unless setsOrigin is false.
inline std::vector<BYTE> RedRectangleWmf(uint16_t inch = 96, int16_t origin = 0, bool setsOrigin = true) {
    auto at = [&](int pixels) { return uint16_t(origin + pixels * inch / 96); };
    auto length = [&](int pixels) { return uint16_t(pixels * inch / 96); };
    std::vector<BYTE> records;
    auto record = [&](uint16_t function, std::initializer_list<uint16_t> params) {
        Put32(records, uint32_t(3 + params.size()));
        Put16(records, function);
        for (uint16_t p : params) Put16(records, p);
    };
    if (setsOrigin) record(0x020B, {at(0), at(0)});      // window origin: y, x
    record(0x020C, {length(50), length(100)});           // window extent
    record(0x02FC, {0, 0x00FF, 0x0000, 0});              // solid brush, red
    record(0x012D, {0});                                 // select it
    record(0x041B, {at(40), at(80), at(10), at(20)});    // rectangle: bottom, right, top, left
    record(0x0000, {});                                  // end
    std::vector<BYTE> f;
    const uint16_t placeable[10] = {0xCDD7, 0x9AC6, 0, at(0), at(0), at(100), at(50), inch, 0, 0};
    uint16_t sum = 0;
    for (uint16_t w : placeable) sum ^= w;
    for (uint16_t w : placeable) Put16(f, w);
    Put16(f, sum);
    Put16(f, 1);      // in memory
    Put16(f, 9);      // header words
    Put16(f, 0x0300);
    Put32(f, uint32_t(9 + records.size() / 2));
    Put16(f, 1);      // objects
    Put32(f, 7);      // largest record
    Put16(f, 0);
    f.insert(f.end(), records.begin(), records.end());
    return f;
}

inline std::vector<BYTE> RedRectangleEmf() {
    std::vector<BYTE> body;
    auto record = [&](uint32_t type, std::initializer_list<uint32_t> params) {
        Put32(body, type);
        Put32(body, uint32_t(8 + 4 * params.size()));
        for (uint32_t p : params) Put32(body, p);
    };
    record(39, {1, 0, 0x000000FF, 0});  // solid red brush as object 1
    record(37, {1});                    // select it
    record(43, {20, 10, 80, 40});       // rectangle
    record(14, {0, 16, 20});            // end
    std::vector<BYTE> f;
    Put32(f, 1);
    Put32(f, 88);
    for (uint32_t v : {0u, 0u, 99u, 49u}) Put32(f, v);          // bounds in pixels
    for (uint32_t v : {0u, 0u, 2646u, 1323u}) Put32(f, v);      // frame in 0.01 mm
    Put32(f, 0x464D4520u);
    Put32(f, 0x10000);
    Put32(f, uint32_t(88 + body.size()));
    Put32(f, 5);  // records
    Put16(f, 2);  // handles
    Put16(f, 0);
    Put32(f, 0);
    Put32(f, 0);
    Put32(f, 0);
    for (uint32_t v : {96u, 96u, 25u, 25u}) Put32(f, v);        // device: 96 pixels in 25.4 mm
    f.insert(f.end(), body.begin(), body.end());
    return f;
}

}  // namespace metafixtures
