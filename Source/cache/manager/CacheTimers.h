// Timers of the cache manager's long operations. They measure with the
// performance counter and would print their time when destroyed, but
// nothing turns printing on, so they stay silent.
#pragma once
#include <cstdio>
#include "windows.h"

class CHiResolutionTimer {
public:
    CHiResolutionTimer(const char* label, const char* detail) : m_label(label), m_detail(detail) {
        QueryPerformanceFrequency(&m_frequency);
        QueryPerformanceCounter(&m_start);
    }
    virtual ~CHiResolutionTimer() {
        if (!m_print) return;
        char line[256];
        std::snprintf(line, sizeof line, "[LUMPerf] %s (%s): %.3f secs\n", m_label, m_detail, Seconds());
        OutputDebugStringA(line);
    }
    CHiResolutionTimer(const CHiResolutionTimer&) = delete;
    CHiResolutionTimer& operator=(const CHiResolutionTimer&) = delete;

    double Seconds() const {
        LARGE_INTEGER now;
        QueryPerformanceCounter(&now);
        return m_frequency.QuadPart ? double(now.QuadPart - m_start.QuadPart) / double(m_frequency.QuadPart) : 0.0;
    }
    void SetPrint(bool print) { m_print = print; }

private:
    LARGE_INTEGER m_frequency{};
    LARGE_INTEGER m_start{};
    const char* m_label;
    const char* m_detail;
    bool m_print = false;
};

class CElapsedTimer : public CHiResolutionTimer {
public:
    explicit CElapsedTimer(const char* format) : CHiResolutionTimer("", ""), m_format(format) {}

private:
    const char* m_format;
};
