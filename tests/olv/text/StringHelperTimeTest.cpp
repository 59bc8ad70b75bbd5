// Tests of the date texts of dsp/text/StringHelper.h against
// fixtures/time-cases.csv (Python datetime + zoneinfo, see the script there),
// under TZ=UTC and TZ=Europe/Paris.

#include "dsp/text/StringHelper.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>

namespace SH = olv::StringHelper;

namespace {

/** Sets TZ while it lives. */
class TimeZone
{
public:
    explicit TimeZone (const char* zone)
    {
        if (const char* old = std::getenv ("TZ"))
        {
            // The flag tells an unset TZ from an empty one, so the destructor can remove the
            // variable again. The value is copied because setenv may invalidate the pointer from
            // getenv.
            hadOld = true;
            previous = old;
        }
        setenv ("TZ", zone, 1);
        // The C library caches the zone, and some conversions do not reread TZ by themselves, so
        // tzset has to follow each change.
        tzset();
    }
    ~TimeZone()
    {
        if (hadOld)
            setenv ("TZ", previous.c_str(), 1);
        else
            unsetenv ("TZ");
        tzset();
    }

private:
    bool hadOld = false;
    std::string previous;
};

struct Row
{
    std::string kind, tz, arguments, expected;
};

// Drops the first line and splits the others at their first three commas, so the expected text may
// contain commas itself. A file that cannot be opened gives an empty list, which the caller has to
// check for.
std::vector<Row> readRows()
{
    std::vector<Row> rows;
    std::ifstream in (ORVEL_TEST_SOURCE_DIR "/fixtures/time-cases.csv");
    std::string line;
    std::getline (in, line);
    while (std::getline (in, line))
    {
        std::istringstream s (line);
        Row r;
        std::getline (s, r.kind, ',');
        std::getline (s, r.tz, ',');
        std::getline (s, r.arguments, ',');
        std::getline (s, r.expected);
        rows.push_back (r);
    }
    return rows;
}

} // namespace

TEST (StringHelper, DateTextsMatchPythonInBothZones)
{
    const auto rows = readRows();
    ASSERT_FALSE (rows.empty());
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.kind + " " + r.tz + " " + r.arguments);
        // Lives for one row only, so the previous zone is back before the next row sets its own.
        const TimeZone zone (r.tz.c_str());
        if (r.kind == "format")
        {
            const int64_t ms = std::stoll (r.arguments);
            EXPECT_EQ (SH::formatTime (ms, true, true, true, true, false), r.expected);
            // The weekday flag is on in the call above, so the expected text begins with the
            // three-letter day name that is compared here.
            EXPECT_EQ (SH::getWeekdayName (ms), r.expected.substr (0, 3));
        }
        else
        {
            // Rows of another kind go the opposite way, from a local date to milliseconds: seven
            // numbers separated by spaces, in the order timeFromDate takes them.
            std::istringstream a (r.arguments);
            int y, mo, d, h, mi, s, ms;
            a >> y >> mo >> d >> h >> mi >> s >> ms;
            EXPECT_EQ (SH::timeFromDate (y, mo, d, h, mi, s, ms), std::stoll (r.expected));
        }
    }
}

TEST (StringHelper, DateTextForms)
{
    const TimeZone zone ("UTC");
    // 2024-03-05 14:07:09 UTC, a Tuesday.
    const int64_t t = 1709647629000;
    struct Case { const char* name; bool date, time, seconds, weekday, underscores; const char* expected; };
    // The seconds flag also picks the style, 14h07m09s with it and 14:07 without. The weekday
    // appears only beside a date, so "time alone" asks for it and gets none.
    const Case cases[] = {
        { "MAT header form", true, true, true, false, false, "05/03/2024 - 14h07m09s" },
        { "everything with underscores", true, true, true, true, true, "Tue_05_03_2024_14h07m09s" },
        { "minutes only", true, true, false, false, false, "05/03/2024 - 14:07" },
        { "date alone", true, false, false, true, false, "Tue - 05/03/2024" },
        { "time alone", false, true, true, true, false, "14h07m09s" },
        { "nothing", false, false, false, false, false, "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (SH::formatTime (t, c.date, c.time, c.seconds, c.weekday, c.underscores), c.expected);
    }
}

TEST (StringHelper, CurrentTimeFollowsTheSystemClock)
{
    using namespace std::chrono;
    const int64_t before = duration_cast<milliseconds> (system_clock::now().time_since_epoch()).count();
    const int64_t now = SH::currentTimeInMilliseconds();
    const int64_t again = SH::currentTimeInMilliseconds();
    const int64_t after = duration_cast<milliseconds> (system_clock::now().time_since_epoch()).count();
    // The 50 ms of slack lets the library's clock differ slightly from system_clock, but its own
    // two readings may not run backwards.
    EXPECT_GE (now, before - 50);
    EXPECT_LE (again, after + 50);
    EXPECT_GE (again, now);
}
