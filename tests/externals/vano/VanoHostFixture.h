#pragma once
// A fresh host with the vano~ class registered in this process, so that a
// test reaches the record of every object it makes.

#include "externals/vano/VanoObject.h"

#include "platform/maxhost/HostCounts.h"
#include "platform/maxhost/HostTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

class VanoHostTest : public ::testing::Test
{
public:
    /** One output of the results clock: the four numbers and the lists. */
    struct Result
    {
        double maxLinear = 0, maxDb = 0;
        long sp = -1, peaks = -1;
        std::vector<std::vector<t_atom>> lists; ///< the end list included
    };

protected:
    using Kind = maxhost::test::ConsoleLine::Kind;

    void SetUp() override
    {
        maxhost::test::reset();
        maxhost::test::setConsoleEcho (false);
        maxhost::clearSearchPath();
        vano_main();
    }

    void TearDown() override { maxhost::test::reset(); }

    /** Creates an object (the test fails when the host refuses it); the records are kept. */
    t_vano* make (const std::string& box)
    {
        std::string why;
        t_object* x = maxhost::createObject (box, &why);
        EXPECT_NE (x, nullptr) << box << ": " << why;
        if (x == nullptr)
            throw std::runtime_error ("no object for " + box);
        return reinterpret_cast<t_vano*> (x);
    }

    static t_object* ob (t_vano* x) { return &x->ob.z_ob; }

    /** Every outlet message of the object as "OUTLET selector atoms" (outlets from 1). */
    static std::vector<std::string> traffic (t_vano* x)
    {
        std::vector<std::string> out;
        for (const auto& m : maxhost::test::outletMessages())
            if (m.object == ob (x))
                out.push_back (std::to_string (m.outlet + 1) + " " + m.selector
                               + (m.atoms.empty() ? "" : " " + maxhost::atomsToText (static_cast<long> (m.atoms.size()), m.atoms.data())));
        return out;
    }

    static std::vector<std::string> errors() { return maxhost::test::consoleTexts (Kind::Error); }
    static std::vector<std::string> posts() { return maxhost::test::consoleTexts (Kind::Post); }

    static void send (t_vano* x, const std::string& text) { EXPECT_TRUE (maxhost::sendText (ob (x), 0, text)) << text; }

    /** A sum of cosines at the given bins of an N-point frame, n samples. */
    static std::vector<double> sines (long n, const std::vector<std::pair<double, double>>& binsAndAmplitudes, int N)
    {
        std::vector<double> out (static_cast<size_t> (n), 0.0);
        for (long i = 0; i < n; ++i)
            for (const auto& [bin, a] : binsAndAmplitudes)
                out[static_cast<size_t> (i)] += a * std::cos (2.0 * M_PI * bin * static_cast<double> (i) / N);
        return out;
    }

    /** The results the object sent, in order. */
    static std::vector<Result> results (t_vano* x)
    {
        std::vector<Result> out;
        for (const auto& m : maxhost::test::outletMessages())
        {
            if (m.object != ob (x))
                continue;
            if (m.outlet == 5)
                out.emplace_back(), out.back().maxLinear = atom_getfloat (m.atoms.data());
            else if (out.empty())
                continue;
            else if (m.outlet == 4)
                out.back().maxDb = atom_getfloat (m.atoms.data());
            else if (m.outlet == 2)
                out.back().sp = static_cast<long> (atom_getlong (m.atoms.data()));
            else if (m.outlet == 1)
                out.back().peaks = static_cast<long> (atom_getlong (m.atoms.data()));
            else if (m.outlet == 0)
                out.back().lists.push_back (m.atoms);
        }
        return out;
    }

    /** Plays samples into the signal inlet from the next vector on, the
        chain running (a chain start resets the object to manual mode). */
    static void play (t_vano* x, const std::vector<double>& samples)
    {
        maxhost::test::setSignalInput (ob (x), 0, samples);
        if (! maxhost::isChainRunning())
        {
            ASSERT_TRUE (maxhost::startChain());
        }
    }

    /** Runs whole vectors and then the due clocks and queues. */
    static void runVectors (long count)
    {
        ASSERT_TRUE (maxhost::runVectors (count));
        maxhost::runUntilIdle();
    }
};
