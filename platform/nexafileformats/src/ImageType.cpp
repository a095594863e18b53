// Content signatures of the image formats the library knows by their bytes.
#include "ImageType.h"

#include <cstring>
#include <span>

#include "QFile.h"

namespace {

using Head = std::span<const BYTE>;

// Little-endian value at an offset, or 0 when fewer than four bytes remain there. The callers'
// tests fail on 0, so a short head is a mismatch and not an error.
uint32_t Le32(Head h, size_t at) {
    return at + 4 <= h.size() ? uint32_t(h[at]) | uint32_t(h[at + 1]) << 8 | uint32_t(h[at + 2]) << 16 | uint32_t(h[at + 3]) << 24 : 0;
}
// strlen sets the length compared, so a signature holding a zero byte cannot be passed here;
// IsTiff and IsJp2 test those bytes themselves.
bool Starts(Head h, const char* text, size_t at = 0) {
    const size_t n = std::strlen(text);
    return h.size() >= at + n && std::memcmp(h.data() + at, text, n) == 0;
}

// "BM" alone is weak evidence, so the info header's size field, right after the 14-byte file
// header, must also be at least 12.
bool IsBmp(Head h) { return h.size() >= 18 && Starts(h, "BM") && Le32(h, 14) >= 12; }
bool IsGif(Head h) { return Starts(h, "GIF87a") || Starts(h, "GIF89a"); }
bool IsJpeg(Head h) { return h.size() >= 3 && h[0] == 0xFF && h[1] == 0xD8 && h[2] == 0xFF; }
bool IsPng(Head h) { return Starts(h, "\x89PNG\r\n\x1A\n"); }
bool IsTiff(Head h) { return Starts(h, "II*") ? h.size() >= 4 && h[3] == 0 : h.size() >= 4 && Starts(h, "MM") && h[2] == 0 && h[3] == 42; }
// The value is the bytes 20 45 4D 46, " EMF", read in little-endian order.
bool IsEmf(Head h) { return Le32(h, 0) == 1 && Le32(h, 40) == 0x464D4520u; }
bool IsWmf(Head h) {
    if (Le32(h, 0) == 0x9AC6CDD7u) return true;  // placeable header
    if (h.size() < 18) return false;
    const unsigned type = h[0] | h[1] << 8, words = h[2] | h[3] << 8, version = h[4] | h[5] << 8;
    return (type == 1 || type == 2) && words == 9 && (version == 0x0100 || version == 0x0300);
}
// Other RIFF files share the first four bytes; the form name follows the size field, at offset 8.
bool IsWebp(Head h) { return Starts(h, "RIFF") && Starts(h, "WEBP", 8); }
bool IsJp2(Head h) {
    static const BYTE box[12] = {0, 0, 0, 0x0C, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
    const bool boxed = h.size() >= sizeof(box) && std::memcmp(h.data(), box, sizeof(box)) == 0;
    return boxed || (h.size() >= 4 && h[0] == 0xFF && h[1] == 0x4F && h[2] == 0xFF && h[3] == 0x51);
}

struct SSignature {
    bool (*matches)(Head);
    EQiroFileFormats format;
};
// The tests demand different leading bytes, so at most one row matches.
constexpr SSignature kSignatures[] = {
    {IsPng, QFF_PNG}, {IsJpeg, QFF_JPG}, {IsGif, QFF_GIF}, {IsTiff, QFF_TIF}, {IsBmp, QFF_BMP},
    {IsEmf, QFF_EMF}, {IsWmf, QFF_WMF},  {IsWebp, QFF_WEBP}, {IsJp2, QFF_JP2},
};

// Must reach past the farthest field tested, the EMF mark in bytes 40 to 43.
constexpr DWORD kHeadBytes = 64;

}  // namespace

CErrorAutoThrow ImageTypeByQFile(vcQFile* file, EQiroFileFormats* format) {
    if (!file || !format) return QERR::InvalidArgument;
    *format = QFF_NONE;
    if (QiroErrorCode opened = file->Open(vcQFile::modeRead)) return opened;
    BYTE head[kHeadBytes] = {};
    DWORD got = 0;
    const QiroErrorCode read = file->Read(head, kHeadBytes, &got);
    // Closes before either result is looked at, so a failed read does not leave the file open.
    const QiroErrorCode closed = file->Close();
    if (read) return read;
    if (closed) return closed;
    if (got == 0) return QERR::EmptyFile;
    for (const SSignature& s : kSignatures) {
        // Only the bytes really read are passed, so zero padding is not matched. Without a match
        // the call succeeds with QFF_NONE.
        if (s.matches(Head(head, got))) {
            *format = s.format;
            break;
        }
    }
    return CErrorAutoThrow();
}
