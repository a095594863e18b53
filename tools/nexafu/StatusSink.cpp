// nexafu's progress line on stderr.
#include "StatusSink.h"
#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include "wstr.h"

// The terminal test is made once, here, and decides for the sink's whole life between redrawing
// and separate lines.
CProgressLineSink::CProgressLineSink() : m_terminal(isatty(STDERR_FILENO) != 0) {}

CProgressLineSink::~CProgressLineSink() {
    // A line drawn in place is ended, so the next output starts on its own.
    if (m_lineOpen) std::fputc('\n', stderr);
}

void CProgressLineSink::OnStatusText(const WCHAR* text) { m_text = text ? nexa::Utf16ToUtf8(text) : std::string(); }

int CProgressLineSink::OnStatusProgress(LONG position, LONG range) {
    // 100LL widens the product before the division. Position 3 of 8 gives 37, 250 of 200 is held
    // at 100, and a range of 0 gives 0.
    const int percent = range > 0 ? int(std::clamp<long long>(100LL * position / range, 0, 100)) : 0;
    if (m_terminal) {
        Write(percent);
    } else if (percent / 10 != m_lastTenth) {
        // 37 and 39 share tenth 3 and print once; the starting -1 lets 0 percent print too.
        m_lastTenth = percent / 10;
        Write(percent);
    }
    return 0;
}

void CProgressLineSink::Write(int percent) {
    const char* label = m_text.empty() ? "working" : m_text.c_str();
    if (m_terminal) {
        std::fprintf(stderr, "\r\033[K%s %3d%%", label, percent);
        m_lineOpen = true;
    } else {
        std::fprintf(stderr, "%s %d%%\n", label, percent);
    }
    std::fflush(stderr);
}
