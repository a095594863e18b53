// COleDateTime: a point in time as days since 30 December 1899 (the
// fraction is the time of day), with a validity status.
#pragma once
#include "wintypes.h"

typedef double DATE;

class COleDateTime {
public:
    enum DateTimeStatus { error = -1, valid = 0, invalid = 1, null = 2 };

    COleDateTime() noexcept = default;
    explicit COleDateTime(DATE value) noexcept : m_dt(value) {}
    // An impossible date leaves the object invalid.
    COleDateTime(int year, int month, int day, int hour, int minute, int second) noexcept;

    int GetYear() const noexcept;
    int GetMonth() const noexcept;
    int GetDay() const noexcept;
    int GetHour() const noexcept;
    int GetMinute() const noexcept;
    int GetSecond() const noexcept;
    DateTimeStatus GetStatus() const noexcept { return m_status; }

    DATE m_dt = 0;
    DateTimeStatus m_status = valid;

private:
    void Split(int& year, int& month, int& day, int& seconds) const noexcept;
};
