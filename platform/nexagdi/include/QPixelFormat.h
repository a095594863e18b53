// Pixel formats of the graphics library. Rows are counted from the top;
// colour pixels are blue, green, red (then alpha); a 4-bit byte holds its
// first pixel in the high nibble, a 1-bit byte its first pixel in bit 7.
// Every row is padded to a whole 32-bit word, as in a DIB.
#pragma once
#include "wintypes.h"

enum EQPixelFormat : int32_t {
    eQPF_Unknown = 0,
    eQPF_1Bit = 1,            // indexed, 2 colours
    eQPF_4Bit = 2,            // indexed, 16 colours
    eQPF_8BitIndexed = 3,     // indexed, 256 colours
    eQPF_8BitIndexedAlpha = 4,// index byte then alpha byte
    eQPF_8BitGrey = 5,
    eQPF_8BitGreyAlpha = 6,   // grey byte then alpha byte
    eQPF_24BitRGB = 7,        // blue, green, red
    eQPF_32BitRGBA = 8,       // blue, green, red, alpha
    eQPF_32BitOther = 9,      // blue, green, red, unused
    eQPF_16BitGrey = 10,
    eQPF_16BitGreyAlpha = 11,
    eQPF_48BitRGB = 12,       // 16-bit blue, green, red
    eQPF_64BitRGBA = 13,      // 16-bit blue, green, red, alpha
};
constexpr int kQPixelFormatCount = 14;

// Answers what a pixel format is made of.
class CQPixelFormat final {
public:
    constexpr CQPixelFormat(EQPixelFormat format = eQPF_Unknown) noexcept : m_format(format) {}
    constexpr EQPixelFormat GetFormat() const noexcept { return m_format; }
    bool IsValid() const noexcept;
    int GetBitsPerPixel() const noexcept;
    // Bits per pixel of the colour (or index) bands alone, without alpha.
    int GetColorBitsPerPixel() const noexcept;
    int GetBitsPerChannel() const noexcept;
    int GetChannelCount() const noexcept;  // including alpha
    bool HasAlpha() const noexcept;
    bool IsAlphaChannelPresent() const noexcept { return HasAlpha(); }
    bool IsIndexedColor() const noexcept;
    bool IsGreyscale() const noexcept;
    bool IsRGBColor() const noexcept;
    bool Is16bit() const noexcept;
    int GetMaxPaletteCount() const noexcept;  // 0 for formats without a palette
    // Bytes in one row of the given width, padded to 4 bytes; 0 for a bad width.
    size_t GetBytesPerRow(LONG width) const noexcept;
    // The format without its alpha band (4 -> 3, 6 -> 5, 8 -> 7, 11 -> 10, 13 -> 12).
    EQPixelFormat WithoutAlpha() const noexcept;
    EQPixelFormat GetFlatFormat() const noexcept { return WithoutAlpha(); }

private:
    EQPixelFormat m_format;
};

inline size_t QBytesPerRow(LONG width, int bitsPerPixel) noexcept {
    if (width <= 0 || bitsPerPixel <= 0) return 0;
    return ((static_cast<size_t>(width) * static_cast<size_t>(bitsPerPixel) + 31) / 32) * 4;
}
