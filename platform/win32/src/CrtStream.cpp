// Binary-mode integer and UTF-16 stream calls of the run-time.
#include "crtstream.h"

// Writes and reads integers and UTF-16 units one byte at a time, lowest byte first, so the stored
// form does not depend on the machine's byte order. The value 0x12345678 is stored as 78 56 34 12.
int _putw(int value, FILE* stream) {
    const auto bits = static_cast<unsigned>(value);
    for (int shift = 0; shift < 32; shift += 8)
        if (std::putc(int((bits >> shift) & 0xFF), stream) == EOF) return EOF;
    return value;
}

int _getw(FILE* stream) {
    unsigned bits = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const int byte = std::getc(stream);
        // EOF is also what a stored -1 reads as, so callers need feof or ferror to tell them
        // apart.
        if (byte == EOF) return EOF;
        bits |= unsigned(byte) << shift;
    }
    return static_cast<int>(bits);
}

int fputws16(const WCHAR* text, FILE* stream) {
    // The terminator is not written.
    for (; *text; ++text)
        if (std::putc(*text & 0xFF, stream) == EOF || std::putc(*text >> 8, stream) == EOF) return EOF;
    return 0;
}

WCHAR getwc16(FILE* stream) {
    const int low = std::getc(stream);
    if (low == EOF) return WEOF16;
    const int high = std::getc(stream);
    if (high == EOF) return WEOF16;
    return WCHAR(low | (high << 8));
}
