// Sound Designer II forks made by scripts/make-sd2, read through the
// resource layer as the external reads them.
#include "FerlinReaders.h"
#include "platform/resources/ResourceFork.h"
#include "platform/resources/ResourceManager.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
std::string sd2Path (const char* name) { return std::string (ORVEL_SOURCE_DIR) + "/tests/resources/fixtures/" + name; }

struct Sd2Read
{
    OSErr openError = noErr;
    bool haveStr = false, haveSdml = false, rateOk = false;
    int rate = 0;
    ferlin::MarkerOutput markers;
};

Sd2Read readSd2 (const char* name)
{
    Sd2Read r;
    // Opening a fork makes it the current one, so the previous one is kept for UseResFile below.
    const ResFileRefNum before = CurResFile();
    const ResFileRefNum ref = OpenResForkOfFile (sd2Path (name).c_str());
    if (ref < 0)
    {
        // Read at once, before another Resource Manager call can replace it.
        r.openError = ResError();
        return r;
    }
    // Closing the file releases the resources it still owns. Detaching turns each into a plain
    // handle that outlives CloseResFile, is parsed afterwards and must be disposed of here.
    Handle str = GetResource (rsrc::fourCC ("STR "), 1001);
    if (str != nullptr)
        DetachResource (str);
    Handle sdml = GetResource (rsrc::fourCC ("sdML"), 1000);
    if (sdml != nullptr)
        DetachResource (sdml);
    CloseResFile (ref);
    UseResFile (before);
    // These flags are kept apart from the parse results, so a missing resource can be told from
    // one with bad contents.
    r.haveStr = str != nullptr;
    r.haveSdml = sdml != nullptr;
    if (str != nullptr)
        r.rateOk = ferlin::strSampleRate (reinterpret_cast<const uint8_t*> (*str), size_t (GetHandleSize (str)), r.rate);
    if (sdml != nullptr)
        r.markers = ferlin::sdmlMarkers (reinterpret_cast<const uint8_t*> (*sdml), size_t (GetHandleSize (sdml)));
    DisposeHandle (str);
    DisposeHandle (sdml);
    return r;
}

TEST (FerlinSd2, MarkersAndRateOfBothForkForms)
{
    // scripts/make-sd2: MARKERS = (0, 1, "Start"), (22050, 2, ""), (44100, 3, "Chorus "), rate "44100".
    for (const char* name : { "markers.sd2", "rawfork.sd2" })
    {
        const auto r = readSd2 (name);
        ASSERT_EQ (r.openError, noErr) << name;
        ASSERT_TRUE (r.rateOk && r.haveSdml) << name;
        EXPECT_EQ (r.rate, 44100);
        ASSERT_EQ (r.markers.count, 3);
        EXPECT_EQ (r.markers.markers[0].name, "Start");
        // An empty name is replaced by the marker's id, 2; the trailing space of "Chorus " stays.
        EXPECT_EQ (r.markers.markers[1].name, "2");
        EXPECT_EQ (r.markers.markers[2].name, "Chorus ");
        // 22050 * 1000 / 44100 = 500.
        EXPECT_EQ (ferlin::singleTimeMs (r.markers.markers[1].position, r.rate), 500.0f);
        EXPECT_EQ (ferlin::singleTimeMs (r.markers.markers[2].position, r.rate), 1000.0f);
    }
}

TEST (FerlinSd2, MissingAndHostileForks)
{
    EXPECT_EQ (readSd2 ("nofork.sd2").openError, resFNotFound);
    const auto nosdml = readSd2 ("nosdml.sd2");
    EXPECT_TRUE (nosdml.haveStr);
    EXPECT_FALSE (nosdml.haveSdml);
    EXPECT_FALSE (readSd2 ("rate0.sd2").rateOk);
    EXPECT_FALSE (readSd2 ("rateabc.sd2").rateOk);

    const auto neg = readSd2 ("negname.sd2"); // first record's length is -5
    // A negative length ends the walk at the first record, before a marker is added.
    EXPECT_EQ (neg.markers.count, 0);
    const auto past = readSd2 ("countpast.sd2"); // count 40, two records
    EXPECT_EQ (past.markers.count, 2);
    const auto longName = readSd2 ("longname.sd2"); // 300 characters, then "next"
    ASSERT_EQ (longName.markers.count, 2);
    // The name is cut to 255 characters, yet the walk advances by all 300; otherwise "next" would
    // not be found at the right place.
    EXPECT_EQ (longName.markers.markers[0].name, std::string (255, 'L'));
    EXPECT_EQ (longName.markers.markers[1].name, "next");
    EXPECT_EQ (longName.markers.markers[1].position, 882);
}
}
