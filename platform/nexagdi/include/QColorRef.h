// The graphics library's colour object and floating-point rectangle.
#pragma once
#include "wintypes.h"

// A colour with 16-bit components; the 8-bit view is the high byte.
class CColorRef final {
public:
    constexpr CColorRef() noexcept = default;
    // Widens each byte over the full 16-bit range, so GetRed and the other byte getters return
    // exactly the value passed in.
    constexpr CColorRef(BYTE red, BYTE green, BYTE blue, BYTE alpha = 255) noexcept
        : m_red(Widen(red)), m_green(Widen(green)), m_blue(Widen(blue)), m_alpha(Widen(alpha)) {}
    // Stores the components unwidened. Their low bytes show only through GetRGB16, GetAlpha16 and
    // operator==.
    static constexpr CColorRef FromRGB16(WORD red, WORD green, WORD blue, WORD alpha = 65535) noexcept {
        CColorRef c;
        c.m_red = red; c.m_green = green; c.m_blue = blue; c.m_alpha = alpha;
        return c;
    }
    constexpr BYTE GetRed() const noexcept { return static_cast<BYTE>(m_red >> 8); }
    constexpr BYTE GetGreen() const noexcept { return static_cast<BYTE>(m_green >> 8); }
    constexpr BYTE GetBlue() const noexcept { return static_cast<BYTE>(m_blue >> 8); }
    constexpr BYTE GetAlpha() const noexcept { return static_cast<BYTE>(m_alpha >> 8); }
    constexpr void GetRGB(BYTE& red, BYTE& green, BYTE& blue) const noexcept {
        red = GetRed(); green = GetGreen(); blue = GetBlue();
    }
    constexpr void GetRGB16(WORD& red, WORD& green, WORD& blue) const noexcept {
        red = m_red; green = m_green; blue = m_blue;
    }
    constexpr WORD GetAlpha16() const noexcept { return m_alpha; }
    // Alpha is dropped, and red lands in the low byte as in any COLORREF.
    constexpr COLORREF GetColorRef() const noexcept { return RGB(GetRed(), GetGreen(), GetBlue()); }
    // Compares all 16 bits and alpha, so reds 0x8000 and 0x8080 differ although GetRed gives 128
    // for both.
    constexpr bool operator==(const CColorRef&) const noexcept = default;

private:
    // Multiplying by 257 repeats the byte in both halves: 0x12 becomes 0x1212 and 255 becomes
    // 65535.
    static constexpr WORD Widen(BYTE v) noexcept { return static_cast<WORD>(v * 257); }
    // A default colour is opaque black.
    WORD m_red = 0, m_green = 0, m_blue = 0, m_alpha = 65535;
};
static_assert(sizeof(CColorRef) == 8);

// Rectangle of four doubles (left, top, right, bottom), copied whole.
struct SQRECT {
    double left;
    double top;
    double right;
    double bottom;
};
static_assert(sizeof(SQRECT) == 32);
