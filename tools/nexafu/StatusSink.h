// The progress line nexafu writes on stderr while the module works: the
// status text and a percentage, redrawn in place on a terminal, else one
// line for every tenth of the way.
#pragma once
#include <string>
#include "QStatusControl.h"
#include "wstr.h"

class CProgressLineSink final : public IQStatusSink {
public:
    CProgressLineSink();
    ~CProgressLineSink();
    CProgressLineSink(const CProgressLineSink&) = delete;
    CProgressLineSink& operator=(const CProgressLineSink&) = delete;

    void OnStatusText(const WCHAR* text) override;
    int OnStatusProgress(LONG position, LONG range) override;

private:
    void Write(int percent);
    bool m_terminal;
    std::string m_text;
    int m_lastTenth = -1;
    bool m_lineOpen = false;
};

// A status control whose progress goes to nexafu's progress line, starting
// with `text`.
struct SProgress {
    CProgressLineSink sink;
    CStatusControl status;
    explicit SProgress(const std::string& text) {
        status.SetSink(&sink);
        status.m_bShowStatus = 1;
        status.SetText(nexa::Utf8ToUtf16(text).c_str());
    }
};
