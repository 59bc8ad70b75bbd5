// Date and time texts of StringHelper.

#include "dsp/text/StringHelper.h"

#include "dsp/common/Clock.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>

namespace olv {
namespace StringHelper {

namespace {

constexpr int64_t kMsPerDay = 86400000;
/** Times from 2 January 1970 (UTC) up to the end of 2037 are broken down in
    local time; outside, the time zone tables of the C library are not
    trusted and the Julian day number gives universal time. */
constexpr int64_t kLocalFromMs = kMsPerDay;
constexpr int64_t kLocalToMs = 2145916800000; // 2038-01-01 00:00:00 UTC

// Rounds the quotient down instead of toward zero, so times before 1970 land in the right second,
// day and era: -1 ms gives second -1, where plain division gives 0. The divisor b must not be
// zero.
int64_t floorDiv (int64_t a, int64_t b) noexcept
{
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

/** Days since 1970-01-01 of a date of the proleptic Gregorian calendar
    (the Julian day number less 2440588). */
int64_t daysFromCivil (int64_t year, int64_t month, int64_t day) noexcept
{
    // Years are counted from March, so January and February belong to the year before and the leap
    // day comes last, where it shifts no other month's start.
    year -= month <= 2 ? 1 : 0;
    const int64_t era = floorDiv (year, 400);
    const int64_t yearOfEra = year - era * 400;
    const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // An era is 400 years, or 146097 days. For 1970-01-01 the era is 4 and dayOfEra 135080, so
    // 584388 + 135080 - 719468 gives 0.
    return era * 146097 + dayOfEra - 719468;
}

struct BrokenDownTime
{
    int64_t year = 1970;
    int month = 1, day = 1, hours = 0, minutes = 0, seconds = 0;
    int weekday = 4; // 0 = Sunday
};

BrokenDownTime breakDown (int64_t timeMs)
{
    BrokenDownTime b;
    const int64_t secs = floorDiv (timeMs, 1000);
    if (timeMs >= kLocalFromMs && timeMs < kLocalToMs)
    {
        const auto t = static_cast<std::time_t> (secs);
        std::tm local {};
        // When the conversion fails, control falls through to the universal-time arithmetic below,
        // so the fields are filled either way.
        if (localtime_r (&t, &local) != nullptr)
        {
            b.year = local.tm_year + 1900;
            b.month = local.tm_mon + 1;
            b.day = local.tm_mday;
            b.hours = local.tm_hour;
            b.minutes = local.tm_min;
            b.seconds = local.tm_sec;
            b.weekday = local.tm_wday;
            return b;
        }
    }

    const int64_t days = floorDiv (secs, 86400);
    const int64_t secondOfDay = secs - days * 86400;
    b.hours = static_cast<int> (secondOfDay / 3600);
    b.minutes = static_cast<int> (secondOfDay / 60 % 60);
    b.seconds = static_cast<int> (secondOfDay % 60);
    // Day 0 was a Thursday, hence + 4. Adding 7 lifts negative remainders: day -5 gives -1, then
    // 6, a Saturday.
    b.weekday = static_cast<int> (((days + 4) % 7 + 7) % 7);

    // Civil date from the day count (inverse of daysFromCivil).
    const int64_t z = days + 719468;
    const int64_t era = floorDiv (z, 146097);
    const int64_t dayOfEra = z - era * 146097;
    // Taking out the leap days already passed leaves years of 365 days. On the era's last day,
    // 146096 - 100 + 4 - 1 = 145999 gives year 399; without the final term it would be 400.
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t mp = (5 * dayOfYear + 2) / 153;
    b.day = static_cast<int> (dayOfYear - (153 * mp + 2) / 5 + 1);
    b.month = static_cast<int> (mp < 10 ? mp + 3 : mp - 9);
    // Values 10 and 11 of mp are January and February, which belong to the next calendar year.
    b.year = yearOfEra + era * 400 + (b.month <= 2 ? 1 : 0);
    return b;
}

String twoDigits (int v)
{
    char buffer[16];
    std::snprintf (buffer, sizeof (buffer), "%02d", v);
    return buffer;
}

int64_t systemTimeMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds> (system_clock::now().time_since_epoch()).count();
}

} // namespace

int64_t currentTimeInMilliseconds()
{
    static std::atomic<int64_t> offset { 0 };
    static std::atomic<int64_t> lastCounter { -1 };

    const auto counter = static_cast<int64_t> (Clock::milliseconds());
    // The exchange stores this reading and returns the one before. A step back of up to 10 ms, as
    // when calls from two threads interleave, is not taken for a wrap and keeps the offset.
    const int64_t previous = lastCounter.exchange (counter);
    // First call, or the 32-bit counter wrapped: take the offset again.
    if (previous < 0 || counter < previous - 10)
        offset = systemTimeMs() - counter;
    return counter + offset;
}

String formatTime (int64_t timeMs, bool withDate, bool withTime, bool withSeconds,
                   bool withWeekday, bool underscores)
{
    const BrokenDownTime b = breakDown (timeMs);
    String s;
    if (withDate)
    {
        if (withWeekday)
            s += getWeekdayName (timeMs) + (underscores ? "_" : " - ");
        const char* dateSeparator = underscores ? "_" : "/";
        s += twoDigits (b.day) + dateSeparator + twoDigits (b.month) + dateSeparator + toString (static_cast<long long> (b.year));
        if (withTime)
            s += underscores ? "_" : " - ";
    }
    if (withTime)
    {
        // The underscores flag does not reach the time: without seconds the colon stays, as in
        // "05_03_2024_14:07".
        if (withSeconds)
            s += twoDigits (b.hours) + "h" + twoDigits (b.minutes) + "m" + twoDigits (b.seconds) + "s";
        else
            s += twoDigits (b.hours) + ":" + twoDigits (b.minutes);
    }
    return s;
}

String getWeekdayName (int64_t timeMs)
{
    static const char* const names[] = { "Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat" };
    return names[breakDown (timeMs).weekday];
}

int64_t timeFromDate (int year, int month, int day, int hours, int minutes,
                      int seconds, int milliseconds)
{
    if (year >= 1971 && year <= 2037)
    {
        std::tm t {};
        t.tm_year = year - 1900;
        t.tm_mon = month - 1;
        t.tm_mday = day;
        t.tm_hour = hours;
        t.tm_min = minutes;
        t.tm_sec = seconds;
        // A negative value makes mktime work out daylight saving itself; the zero from the
        // initialiser would declare standard time and shift summer dates by an hour in many zones.
        t.tm_isdst = -1;
        const std::time_t secs = std::mktime (&t);
        if (secs == static_cast<std::time_t> (-1))
            return 0;
        return static_cast<int64_t> (secs) * 1000 + milliseconds;
    }

    // Months outside 1-12 carry into the year; days past the month run on.
    const int64_t m0 = static_cast<int64_t> (month) - 1;
    // Flooring keeps m within 1-12, as daysFromCivil needs: month 0 becomes December of the year
    // before, month 14 February of the year after.
    const int64_t y = year + floorDiv (m0, 12);
    const int64_t m = m0 - floorDiv (m0, 12) * 12 + 1;
    const int64_t days = daysFromCivil (y, m, 1) + day - 1;
    return ((days * 24 + hours) * 60 + minutes) * 60000 + static_cast<int64_t> (seconds) * 1000 + milliseconds;
}

} // namespace StringHelper
} // namespace olv
