// The pixel-format table: one row per EQPixelFormat.
#include "QPixelFormat.h"

namespace {
// Properties of one format. colorBits leaves out alpha and filler, so it is 24 for both 32-bit
// rows, and the difference from bits tells callers how many bits follow the colour.
struct FormatRow {
    BYTE bits, colorBits, channelBits, channels, unused;
    bool alpha, indexed, grey, rgb;
};
// Rows are found by the enum's numeric value, so their order must follow EQPixelFormat, and a new
// format needs its row at the matching place.
constexpr FormatRow kFormats[kQPixelFormatCount] = {
    {0, 0, 0, 0, 0, false, false, false, false},      // 0 unknown
    {1, 1, 1, 1, 2, false, true, false, false},       // 1
    {4, 4, 4, 1, 16, false, true, false, false},      // 2
    {8, 8, 8, 1, 0, false, true, false, false},       // 3
    {16, 8, 8, 2, 0, true, true, false, false},       // 4
    {8, 8, 8, 1, 0, false, false, true, false},       // 5
    {16, 8, 8, 2, 0, true, false, true, false},       // 6
    {24, 24, 8, 3, 0, false, false, false, true},     // 7
    {32, 24, 8, 4, 0, true, false, false, true},      // 8
    {32, 24, 8, 4, 0, false, false, false, true},     // 9: the fourth byte is unused
    {16, 16, 16, 1, 0, false, false, true, false},    // 10
    {32, 16, 16, 2, 0, true, false, true, false},     // 11
    {48, 48, 16, 3, 0, false, false, false, true},    // 12
    {64, 48, 16, 4, 0, true, false, false, true},     // 13
};

const FormatRow& Row(EQPixelFormat f) noexcept {
    // A value outside the enum falls back to row 0, whose zero bits make IsValid false and the
    // other queries return 0 or false.
    int i = static_cast<int>(f);
    return kFormats[(i >= 0 && i < kQPixelFormatCount) ? i : 0];
}
}  // namespace

bool CQPixelFormat::IsValid() const noexcept { return Row(m_format).bits != 0; }
int CQPixelFormat::GetBitsPerPixel() const noexcept { return Row(m_format).bits; }
int CQPixelFormat::GetColorBitsPerPixel() const noexcept { return Row(m_format).colorBits; }
int CQPixelFormat::GetBitsPerChannel() const noexcept { return Row(m_format).channelBits; }
int CQPixelFormat::GetChannelCount() const noexcept { return Row(m_format).channels; }
bool CQPixelFormat::HasAlpha() const noexcept { return Row(m_format).alpha; }
bool CQPixelFormat::IsIndexedColor() const noexcept { return Row(m_format).indexed; }
bool CQPixelFormat::IsGreyscale() const noexcept { return Row(m_format).grey; }
bool CQPixelFormat::IsRGBColor() const noexcept { return Row(m_format).rgb; }
bool CQPixelFormat::Is16bit() const noexcept { return Row(m_format).channelBits == 16; }

int CQPixelFormat::GetMaxPaletteCount() const noexcept {
    const FormatRow& r = Row(m_format);
    if (!r.indexed) return 0;
    // Counts from colorBits rather than bits: indexed colour with alpha has 16 bits per pixel but
    // still 256 entries, and a 4-bit format has 1 << 4 = 16.
    return r.colorBits >= 8 ? 256 : (1 << r.colorBits);
}

size_t CQPixelFormat::GetBytesPerRow(LONG width) const noexcept { return QBytesPerRow(width, GetBitsPerPixel()); }

// Formats without alpha come back unchanged, including the 32-bit one whose fourth byte is only
// filler.
EQPixelFormat CQPixelFormat::WithoutAlpha() const noexcept {
    switch (m_format) {
    case eQPF_8BitIndexedAlpha: return eQPF_8BitIndexed;
    case eQPF_8BitGreyAlpha: return eQPF_8BitGrey;
    case eQPF_32BitRGBA: return eQPF_24BitRGB;
    case eQPF_16BitGreyAlpha: return eQPF_16BitGrey;
    case eQPF_64BitRGBA: return eQPF_48BitRGB;
    default: return m_format;
    }
}
