#pragma once
// A fresh host with the tessel~ class registered in this process, so that a
// test reaches the record of every object it makes; closed-form sines to
// compare the outlets with.

#include "externals/tessel/TesselObject.h"

#include "platform/maxhost/HostTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

class TesselHost : public ::testing::Test
{
protected:
    using Kind = maxhost::test::ConsoleLine::Kind;

    static constexpr double kSr = 44100.0;
    static constexpr double kTwoPi = 6.283185307179586476925286766559;
    /** Truncating lookup in a 5000-point table: the phase is at most one point
        late, so |error| <= amplitude * 2 pi / 5000; 2e-6 of float slack
        (single-precision table and accumulator). */
    static double truncationBound (double amplitude) { return std::fabs (amplitude) * kTwoPi / 5000.0 + 2e-6; }

    void SetUp() override
    {
        maxhost::test::reset();
        maxhost::test::setConsoleEcho (false);
        maxhost::clearSearchPath();
        maxhost::registerBuiltinClasses();
        // The host calls an external's main once per process and keeps its
        // class; so does the fixture (the version post is kept for its test).
        static bool registered = false;
        if (! registered)
        {
            tessel_main();
            registered = true;
            registrationPosts() = maxhost::test::consoleTexts (Kind::Post);
        }
        maxhost::test::clearRecords();
    }

    /** What the console said when the class was registered. */
    static std::vector<std::string>& registrationPosts()
    {
        static std::vector<std::string> posts;
        return posts;
    }

    void TearDown() override { maxhost::test::reset(); }

    /** Creates an object (the test fails when the host refuses it) and clears the records. */
    t_tessel* make (const std::string& box = "tessel~")
    {
        std::string why;
        t_object* x = maxhost::createObject (box, &why);
        EXPECT_NE (x, nullptr) << box << ": " << why;
        if (x == nullptr)
            throw std::runtime_error ("no object for " + box);
        maxhost::test::clearRecords();
        return reinterpret_cast<t_tessel*> (x);
    }

    static t_object* ob (t_tessel* x) { return &x->ob.z_ob; }
    static std::vector<std::string> errors() { return maxhost::test::consoleTexts (Kind::Error); }

    static void send (t_tessel* x, const std::string& text) { maxhost::sendText (ob (x), 0, text); }

    /** Sends selector with one float atom (may be NaN or infinite). */
    static void sendFloat (t_tessel* x, const char* selector, double value)
    {
        t_atom a;
        atom_setfloat (&a, value);
        maxhost::sendMessage (ob (x), 0, gensym (selector), 1, &a);
    }

    /** A volume of 1 into inlet 1 for `samples` samples, every outlet captured. */
    static void wire (t_tessel* x, long samples)
    {
        maxhost::test::setSignalInput (ob (x), 0, std::vector<double> (static_cast<size_t> (samples), 1.0));
        for (long j = 0; j < x->numOutputs; ++j)
            maxhost::test::captureSignal (ob (x), j);
    }

    static std::vector<double> out (t_tessel* x, long outlet = 0) { return maxhost::test::capturedSignal (ob (x), outlet); }

    /** amplitude * sin(2 pi f (n0 + n) / sr), n = 0..count-1. */
    static std::vector<double> sine (double amplitude, double hz, long count, long n0 = 0)
    {
        std::vector<double> s (static_cast<size_t> (count));
        for (long n = 0; n < count; ++n)
            s[static_cast<size_t> (n)] = amplitude * std::sin (kTwoPi * hz * static_cast<double> (n0 + n) / kSr);
        return s;
    }

    /** Largest |a[from + i] - b[i]|. */
    static double maxError (const std::vector<double>& a, const std::vector<double>& b, size_t from = 0)
    {
        double e = a.size() < from + b.size() ? std::numeric_limits<double>::infinity() : 0.0;
        for (size_t i = 0; i < b.size() && from + i < a.size(); ++i)
            e = std::max (e, std::fabs (a[from + i] - b[i]));
        return e;
    }

    static bool allFinite (const std::vector<double>& a)
    {
        for (double v : a)
            if (! std::isfinite (v))
                return false;
        return true;
    }
};
