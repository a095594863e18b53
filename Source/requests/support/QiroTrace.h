// The debug tracer. A trace site builds an RTRACE with its function, file,
// level and line and calls it like printf (wide format, %s a wide string);
// at most one line reaches the debugger output, and only while the
// process-wide trace switch is on.
//
//   RTRACE_INFO(u"CThing::Open")(u"opened %s\n", path);
//   RTRACE_ERROR(u"CThing::Open")(u"failed: %d\n", code);
#pragma once
#include "windows.h"

#define RTRACE_LEVEL_INFO u"[LUMx64]\t[INFO]\t\t"
#define RTRACE_LEVEL_ERROR u"[LUMx64]\t[ERROR]\t"
#define RTRACE_LEVEL_DEBUG u"[LUMx64]\t[DEBUG]\t"

class RTRACE {
public:
    RTRACE(LPCWSTR function, LPCWSTR file, LPCWSTR level, INT line) noexcept
        : m_function(function), m_file(file), m_level(level), m_line(line) {}
    virtual ~RTRACE() = default;
    void operator()(LPCWSTR format, ...) const noexcept;

private:
    LPCWSTR m_function;
    LPCWSTR m_file;
    LPCWSTR m_level;
    INT m_line;
};

// Information lines carry no file and line 0; error lines their source.
#define RTRACE_INFO(function) RTRACE((function), nullptr, RTRACE_LEVEL_INFO, 0)
#define RTRACE_ERROR(function) RTRACE((function), u"" __FILE_NAME__, RTRACE_LEVEL_ERROR, __LINE__)
#define RTRACE_DEBUG(function) RTRACE((function), u"" __FILE_NAME__, RTRACE_LEVEL_DEBUG, __LINE__)

// Whether trace lines are written in this process (settles the switch on
// first use, as the first trace line does).
bool IsTraceEnabled() noexcept;
