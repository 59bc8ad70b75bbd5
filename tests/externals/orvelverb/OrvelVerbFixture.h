#pragma once
// A fresh host with the orvelverb~ class registered in this process, so
// that a test reaches the record and the engine of every object it makes.

#include "externals/orvelverb/OrvelVerbObject.h"

#include "tests/externals/AtomsText.h"

#include "max/OrvelMaxSymbols.h"
#include "platform/maxhost/HostCounts.h"
#include "platform/maxhost/HostTest.h"
#include "space/reverb/OrvelVerb.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

class OrvelVerbHostTest : public ::testing::Test
{
protected:
    using Kind = maxhost::test::ConsoleLine::Kind;

    /** The box most tests use: six sources, six loudspeakers, eight lines. */
    static constexpr const char* kBox = "orvelverb~ @numsources 6 @numspeakers 6 @numinternals 8";

    void SetUp() override
    {
        maxhost::test::reset();
        maxhost::test::setConsoleEcho (false);
        maxhost::clearSearchPath();
        maxhost::registerBuiltinClasses();
        orvelverb_main();
        baselineObjects = maxhost::test::liveObjectCount();
        baselineDictionaries = maxhost::test::liveDictionaryCount();
    }

    void TearDown() override { maxhost::test::reset(); }

    /** Creates an object (the test fails when the host refuses it) and clears the records. */
    t_orvelverb* make (const std::string& box = kBox)
    {
        std::string why;
        t_object* x = maxhost::createObject (box, &why);
        EXPECT_NE (x, nullptr) << box << ": " << why;
        if (x == nullptr)
            throw std::runtime_error ("no object for " + box);
        maxhost::test::clearRecords();
        return reinterpret_cast<t_orvelverb*> (x);
    }

    static t_object* ob (t_orvelverb* x) { return &x->ob.z_ob; }
    static Vort::OrvelVerb& engine (t_orvelverb* x) { return *x->engine; }

    static std::vector<std::string> texts (Kind kind) { return maxhost::test::consoleTexts (kind); }
    static std::vector<std::string> errors() { return texts (Kind::Error); }
    static std::vector<std::string> posts() { return texts (Kind::Post); }
    static std::vector<std::string> warnings() { return texts (Kind::Warning); }

    /** The attribute's value as floats. */
    static std::vector<double> numbers (t_orvelverb* x, const char* attr)
    {
        long ac = 0;
        t_atom* av = nullptr;
        std::vector<double> out;
        if (object_attr_getvalueof (ob (x), gensym (attr), &ac, &av) == MAX_ERR_NONE)
            for (long i = 0; i < ac; ++i)
                out.push_back (atom_getfloat (av + i));
        sysmem_freeptr (av);
        return out;
    }

    /** Atoms as the Max window shows them: floats at single precision
        ("%g"), integers, symbols; separated by blanks. */
    static std::string singleText (const std::vector<t_atom>& a)
    {
        return externaltest::singleText (static_cast<long> (a.size()), a.data());
    }

    /** The attribute's value as text, floats at single precision ("<error>" when it cannot be read). */
    static std::string value (t_orvelverb* x, const char* attr)
    {
        long ac = 0;
        t_atom* av = nullptr;
        if (object_attr_getvalueof (ob (x), gensym (attr), &ac, &av) != MAX_ERR_NONE)
            return "<error>";
        std::string text = singleText (std::vector<t_atom> (av, av + ac));
        sysmem_freeptr (av);
        return text;
    }

    /** Parses a message text; the words NaN, inf and -inf become float atoms. */
    static std::vector<t_atom> atoms (const std::string& text) { return externaltest::messageAtoms (text); }

    /** Sends a message given as text (see atoms) to the left inlet. */
    static void send (t_orvelverb* x, const std::string& text)
    {
        externaltest::sendMessageText (ob (x), text);
    }

    /** The engine's state bundle as text lines, nested bundles flattened. */
    static std::vector<std::string> state (t_orvelverb* x) { return engine (x).getState().flattened().toTextLines(); }

    /** The state line of an address ("" when missing). */
    static std::string stateLine (t_orvelverb* x, const std::string& address)
    {
        for (const std::string& line : state (x))
            if (line.compare (0, address.size() + 1, address + " ") == 0 || line == address)
                return line;
        return {};
    }

    /** Notifications of modification sent by the object since the last clearRecords. */
    static int modifications (t_orvelverb* x)
    {
        int n = 0;
        for (const auto& note : maxhost::test::notifications())
            if (note.object == ob (x) && note.message == "modified")
                ++n;
        return n;
    }

    /** Everything the object stores and the engine reports. */
    struct Snapshot
    {
        std::vector<std::string> attributes;
        std::vector<std::string> engineState;
        std::vector<olv::Point3> sources, speakers;
        bool operator== (const Snapshot& o) const
        {
            return attributes == o.attributes && engineState == o.engineState && sources == o.sources
                   && speakers == o.speakers;
        }
    };

    static Snapshot snapshot (t_orvelverb* x)
    {
        Snapshot s;
        for (const char* name : { "mute", "bypass", "automute", "numsources", "sourcespositions", "speakerspositions",
                                  "gain", "modaldensity", "tr0", "air", "airfreq", "infinite", "delays", "direct", "room",
                                  "early", "cluster", "early_start", "early_width", "early_shape", "cluster_end",
                                  "reverb_start" })
            s.attributes.push_back (std::string (name) + " " + value (x, name));
        s.engineState = state (x);
        s.sources.assign (engine (x).getSourcePositions().begin(), engine (x).getSourcePositions().end());
        s.speakers.assign (engine (x).getSpeakersPositions().begin(), engine (x).getSpeakersPositions().end());
        return s;
    }

    size_t baselineObjects = 0;
    size_t baselineDictionaries = 0;
};
