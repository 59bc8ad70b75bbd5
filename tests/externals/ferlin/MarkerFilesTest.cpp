// AIFF, AIFC and WAVE fixtures against the traffic the script computed.
#include "FerlinReaders.h"
#include "FixtureFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{
using namespace ferlintest;

// Expected ms come from numpy (float32 for AIFF, double for WAVE) and are
// printed with 9 significant digits: compare within 1e-7 relative.
void expectTraffic (const Expected& e, const ferlin::MarkerOutput& out, bool single, int rate, const std::string& what)
{
    EXPECT_EQ (out.count, e.count) << what;
    // ASSERT leaves this helper before the loop can index past the shorter list; the calling test
    // goes on.
    ASSERT_EQ (out.markers.size(), e.pairs.size()) << what;
    for (size_t i = 0; i < e.pairs.size(); ++i)
    {
        EXPECT_EQ (out.markers[i].name, e.pairs[i].name) << what << " #" << i;
        EXPECT_EQ (out.markers[i].position, e.pairs[i].position) << what << " #" << i;
        const double ms = single ? double (ferlin::singleTimeMs (out.markers[i].position, rate))
                                 : ferlin::waveTimeMs (out.markers[i].position, uint32_t (rate));
        // The fixed 1e-12 matters for a marker at 0 ms, where the relative part is zero; at 1000
        // ms the window is 1e-4.
        EXPECT_NEAR (ms, e.pairs[i].ms, 1e-7 * std::fabs (e.pairs[i].ms) + 1e-12) << what << " #" << i;
    }
    EXPECT_EQ (out.errors, e.errors) << what;
}

// The MARK chunk of a FORM file with its header, as the host copies it.
std::vector<uint8_t> markCopy (const std::vector<uint8_t>& file)
{
    // Skips the 12 bytes of FORM, size and form type, then needs a whole 8-byte header for each
    // step.
    for (size_t at = 12; at + 8 <= file.size();)
    {
        const uint32_t size = (uint32_t (file[at + 4]) << 24) | (uint32_t (file[at + 5]) << 16) | (uint32_t (file[at + 6]) << 8) | file[at + 7];
        // Written as a subtraction, which the loop condition keeps from going below zero; at + 8 +
        // size could wrap where size_t has 32 bits.
        if (std::memcmp (&file[at], "MARK", 4) == 0 && size <= file.size() - at - 8)
            return { file.begin() + long (at), file.begin() + long (at + 8 + size) };
        // Chunks are padded to an even length: a size of 27 advances by 8 + 27 + 1 = 36.
        at += 8 + size + (size & 1);
    }
    return {};
}

TEST (FerlinAiff, MarkersOfBothFormsWithAndWithoutPeak)
{
    for (const char* name : { "markers.aif", "markers.aifc" })
        for (bool peak : { false, true })
        {
            // Both peak settings read the same chunk; only the flag and the expected file differ.
            const auto mark = markCopy (readBytes (fixturePath (name)));
            ASSERT_FALSE (mark.empty()) << name;
            const auto e = readExpected (fixturePath (name) + (peak ? ".peak.expected" : ".expected"));
            ASSERT_TRUE (e.found);
            expectTraffic (e, ferlin::aiffMarkers (mark.data(), mark.size(), peak), true, int (e.rate),
                           std::string (name) + (peak ? " peak" : ""));
        }
}

TEST (FerlinAiff, MarkerAt44100Is1000MsAndNoCopySendsZero)
{
    EXPECT_EQ (ferlin::singleTimeMs (44100, 44100), 1000.0f);
    EXPECT_EQ (ferlin::aiffMarkers (nullptr, 0, false).count, 0);
    EXPECT_TRUE (ferlin::aiffMarkers (nullptr, 0, false).markers.empty());
}

class FerlinWave : public testing::TestWithParam<const char*>
{
};

TEST_P (FerlinWave, SendsTheScriptTraffic)
{
    const std::string name = GetParam();
    const auto file = readBytes (fixturePath (name));
    const auto e = readExpected (fixturePath (name) + ".expected");
    ASSERT_TRUE (e.found);
    // Guards the subtraction of 12 on the next line, which drops the RIFF header: the source
    // starts at the first chunk.
    ASSERT_GE (file.size(), 12u);
    ferlin::MemorySource source (file.data() + 12, file.size() - 12);
    ferlin::WaveHeader header;
    std::vector<std::string> errors;
    ferlin::loadWaveHeader (source, header, errors);
    const bool valid = header.haveFmt && ferlin::isValidRate (header.sampleRate);
    // A fixture listed as "invalid" must be refused and the rest accepted; checking before the
    // early return keeps either mistake from passing unseen.
    ASSERT_EQ (valid, e.rate != 0) << name;
    if (! valid)
        return; // the open fails with the rate error
    EXPECT_EQ (long (header.sampleRate), e.rate);
    auto out = ferlin::waveMarkers (header);
    // The expected file has one error list, so errors from loading the header go ahead of those
    // from the markers.
    errors.insert (errors.end(), out.errors.begin(), out.errors.end());
    out.errors = errors;
    expectTraffic (e, out, false, int (header.sampleRate), name);
}

INSTANTIATE_TEST_SUITE_P (Fixtures, FerlinWave,
    testing::Values ("cues.wav", "loops.wav", "unknownlabel.wav", "fewerlabels.wav", "infoonly.wav",
                     "cue40000.wav", "smpl40000.wav", "list40000.wav", "hugesize.wav", "fmt3.wav",
                     "rate0.wav", "nofmt.wav", "truncated.wav", "countpast.wav", "unterminated.wav",
                     "sublong.wav"),
    [] (const testing::TestParamInfo<const char*>& info) {
        // Test names may hold only letters, digits and underscores, hence the cut at the dot:
        // "cue40000.wav" becomes cue40000.
        std::string n = info.param;
        return n.substr (0, n.find ('.'));
    });
}
