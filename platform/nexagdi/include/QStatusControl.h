// Progress and cancel. A status control reports to a sink that the host
// sets, or to its parent's. It is 184 bytes and is copied byte for byte
// into request records, so it owns nothing: the sink and parent are borrowed.
#pragma once
#include <cstddef>
#include "wintypes.h"

class IQStatusSink {
public:
    virtual void OnStatusText(const WCHAR* text) = 0;
    // A non-zero answer means the user cancelled.
    virtual int OnStatusProgress(LONG position, LONG range) = 0;

protected:
    ~IQStatusSink() = default;
};

class CStatusControl {
public:
    CStatusControl() noexcept;
    explicit CStatusControl(CStatusControl* parent) noexcept;

    void SetSink(IQStatusSink* sink) noexcept { m_pSink = sink; }
    IQStatusSink* GetSink() const noexcept;
    CStatusControl* GetParent() const noexcept { return m_pParent; }

    void SetText(const WCHAR* text) noexcept;
    const WCHAR* GetText() const noexcept { return m_szText; }
    void SetProgressRange(LONG range) noexcept;
    LONG GetProgressRange() const noexcept { return m_range; }
    LONG GetProgress() const noexcept { return m_position; }
    // Reports a position; answers non-zero when the user cancelled.
    int SetProgress(LONG position) noexcept;
    void SetSteps(LONG count) noexcept;
    int Step() noexcept;
    // Steps of a longer task, each with a progress bar of its own: the
    // number of steps, the step now running, and progress within it.
    void SetNumberOfSteps(LONG count) noexcept;
    LONG GetNumberOfSteps() const noexcept { return m_stepCount; }
    LONG GetStep() const noexcept { return m_step; }
    // Moves to the next step with its progress at 0.
    void NextStep() noexcept;
    void SetStep(LONG step) noexcept;
    int IncrementProgress(LONG by = 1) noexcept;
    // Back to no steps and no progress; `clearText` also empties the text.
    // A cancel stays set.
    void Reset(bool clearText) noexcept;
    // True once any report was answered with cancel, here or in a parent.
    bool IsCancelled() const noexcept;

    // The fields, in byte order; public so the object stays standard-layout.
    IQStatusSink* m_pSink;      // 0
    CStatusControl* m_pParent;  // 8
    LONG m_range;               // 16
    LONG m_position;            // 20
    LONG m_stepCount;           // 24
    LONG m_step;                // 28
    BYTE m_bCancel;             // 32: set when the user cancelled
    BYTE m_bReserved[2];        // 33
    BYTE m_bShowStatus;         // 35: the host wants progress shown
    LONG m_reserved2;           // 36
    WCHAR m_szText[72];         // 40
};
static_assert(sizeof(CStatusControl) == 184);
static_assert(offsetof(CStatusControl, m_bCancel) == 32);
static_assert(offsetof(CStatusControl, m_bShowStatus) == 35);
static_assert(offsetof(CStatusControl, m_szText) == 40);
