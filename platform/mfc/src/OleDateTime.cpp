// COleDateTime: dates as days since 30 December 1899, split into civil parts.
#include <cmath>

#include "atlcomtime.h"

namespace {

// Days from 1 March of year 0 (proleptic Gregorian), the civil-calendar trick.
long long DaysFromCivil(int y, int m, int d) {
    // January and February count as months of the previous year, which puts the leap day at the
    // end of the year.
    y -= m <= 2;
    // Rounds down for negative years as well, so the year within the 400-year era stays between 0
    // and 399.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    // Day of the year from 1 March, which is 0; 30 December gives 275 + 29 = 304.
    const unsigned doy = unsigned((153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1);
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;  // days since 1970-01-01
}

// Works out to -25569, the day number of the OLE epoch counted from 1970.
const long long kEpochOffset = DaysFromCivil(1899, 12, 30);

bool ValidDay(int y, int m, int d) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m < 1 || m > 12 || d < 1) return false;
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return d <= days[m - 1] + (m == 2 && leap ? 1 : 0);
}

}  // namespace

// A part out of range leaves the status invalid and computes no date.
COleDateTime::COleDateTime(int year, int month, int day, int hour, int minute, int second) noexcept {
    if (year < 100 || year > 9999 || !ValidDay(year, month, day) || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 ||
        second > 59) {
        m_status = invalid;
        return;
    }
    const double days = double(DaysFromCivil(year, month, day) - kEpochOffset);
    const double fraction = (hour * 3600 + minute * 60 + second) / 86400.0;
    // Days before the epoch count down, the time of day still counts up.
    m_dt = days >= 0 ? days + fraction : days - fraction;
}

void COleDateTime::Split(int& year, int& month, int& day, int& seconds) const noexcept {
    // Truncating undoes the constructor's rule for negative dates: 29 December 1899 06:00 is
    // stored as -1.25, which gives day -1 and 21600 seconds.
    const double whole = std::trunc(m_dt);
    const double fraction = std::fabs(m_dt - whole);
    // Rounding matters because most times of day have no exact binary fraction; cutting off could
    // lose a second.
    seconds = int(std::lround(fraction * 86400.0));
    long long z = (long long)whole + kEpochOffset + 719468;
    // A fraction just below one can round up to 86400, which is midnight of the next day.
    if (seconds >= 86400) {
        seconds -= 86400;
        ++z;
    }
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months counted from March as 0, so 10 and 11 are January and February, and the year goes up
    // by one for them.
    const unsigned mp = (5 * doy + 2) / 153;
    day = int(doy - (153 * mp + 2) / 5 + 1);
    month = int(mp < 10 ? mp + 3 : mp - 9);
    year = int(yoe + era * 400 + (month <= 2));
}

int COleDateTime::GetYear() const noexcept { int y, m, d, s; Split(y, m, d, s); return y; }
int COleDateTime::GetMonth() const noexcept { int y, m, d, s; Split(y, m, d, s); return m; }
int COleDateTime::GetDay() const noexcept { int y, m, d, s; Split(y, m, d, s); return d; }
int COleDateTime::GetHour() const noexcept { int y, m, d, s; Split(y, m, d, s); return s / 3600; }
int COleDateTime::GetMinute() const noexcept { int y, m, d, s; Split(y, m, d, s); return s / 60 % 60; }
int COleDateTime::GetSecond() const noexcept { int y, m, d, s; Split(y, m, d, s); return s % 60; }
