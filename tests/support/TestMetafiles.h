// Small real metafiles for the import tests: a Windows metafile (with or
// without its placeable header) and an enhanced metafile, each a filled
// rectangle without an outline on a 200 x 100 frame at 96 to the inch.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace testmetafiles {

constexpr int kWidth = 200, kHeight = 100, kInch = 96;
// The rectangle's corners inside the frame, and its colour (0x00BBGGRR).
constexpr int kLeft = 40, kTop = 20, kRight = 160, kBottom = 80;
constexpr uint32_t kWmfColour = 0x000000FF;  // red
constexpr uint32_t kEmfColour = 0x00FF0000;  // blue

class CBytes {
public:
    void U16(uint32_t v) {
        m_bytes.push_back(uint8_t(v));
        m_bytes.push_back(uint8_t(v >> 8));
    }
    void U32(uint32_t v) {
        U16(v & 0xFFFF);
        U16(v >> 16);
    }
    void Put32(size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) m_bytes[at + i] = uint8_t(v >> (8 * i));
    }
    size_t Size() const { return m_bytes.size(); }
    std::vector<uint8_t>& Bytes() { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};

// A record of 16-bit words: its size in words, its function, then the words.
inline void WmfRecord(CBytes& b, uint32_t function, std::initializer_list<uint32_t> words) {
    b.U32(uint32_t(3 + words.size()));
    b.U16(function);
    for (uint32_t w : words) b.U16(w);
}

inline std::vector<uint8_t> Wmf() {
    CBytes b;
    b.U16(1);       // in memory
    b.U16(9);       // header words
    b.U16(0x0300);  // version
    b.U32(0);       // size in words, below
    b.U16(2);       // objects
    b.U32(8);       // largest record, in words
    b.U16(0);
    WmfRecord(b, 0x020B, {0, 0});                                            // window origin
    WmfRecord(b, 0x020C, {kHeight, kWidth});                                 // window extent
    WmfRecord(b, 0x02FC, {0, kWmfColour & 0xFFFF, kWmfColour >> 16, 0});     // solid brush
    WmfRecord(b, 0x012D, {0});                                               // select it
    WmfRecord(b, 0x02FA, {5, 0, 0, 0, 0});                                   // null pen
    WmfRecord(b, 0x012D, {1});                                               // select it
    WmfRecord(b, 0x041B, {kBottom, kRight, kTop, kLeft});                    // rectangle
    WmfRecord(b, 0x0000, {});                                                // end
    b.Put32(6, uint32_t(b.Size() / 2));
    return b.Bytes();
}

// The file form: a placeable header (frame 0, 0, 200, 100 at 96 to the inch) first.
inline std::vector<uint8_t> PlaceableWmf() {
    CBytes b;
    const uint16_t words[] = {0xCDD7, 0x9AC6, 0, 0, 0, kWidth, kHeight, kInch, 0, 0};
    uint16_t checksum = 0;
    for (uint16_t w : words) {
        b.U16(w);
        checksum ^= w;
    }
    b.U16(checksum);
    std::vector<uint8_t> bytes = b.Bytes();
    const std::vector<uint8_t> body = Wmf();
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
}

inline std::vector<uint8_t> Emf() {
    CBytes b;
    // The header: bounds in pixels, frame in hundredths of a millimetre.
    b.U32(1);
    b.U32(88);
    for (uint32_t v : {0u, 0u, uint32_t(kWidth - 1), uint32_t(kHeight - 1)}) b.U32(v);
    for (uint32_t v : {0u, 0u, uint32_t(kWidth * 2540 / kInch), uint32_t(kHeight * 2540 / kInch)}) b.U32(v);
    b.U32(0x464D4520);  // " EMF"
    b.U32(0x10000);
    b.U32(0);  // bytes, below
    b.U32(0);  // records, below
    b.U16(2);  // handles
    b.U16(0);
    b.U32(0);  // description
    b.U32(0);
    b.U32(0);  // palette entries
    b.U32(1920);  // device in pixels, and in millimetres at 96 to the inch
    b.U32(1080);
    b.U32(508);
    b.U32(286);
    uint32_t records = 1;
    auto record = [&](uint32_t type, std::initializer_list<uint32_t> values) {
        b.U32(type);
        b.U32(uint32_t(8 + 4 * values.size()));
        for (uint32_t v : values) b.U32(v);
        ++records;
    };
    record(39, {1, 0, kEmfColour, 0});                           // solid brush as object 1
    record(37, {1});                                              // select it
    record(37, {0x80000008});                                     // the stock null pen
    record(43, {kLeft, kTop, kRight, kBottom});                   // rectangle
    record(14, {0, 16, 20});                                      // end
    b.Put32(48, uint32_t(b.Size()));
    b.Put32(52, records);
    return b.Bytes();
}

}  // namespace testmetafiles
