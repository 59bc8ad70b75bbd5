/*
 * Compares two parameter records member by member and collects the names of the listed members
 * that differ in one string, which becomes the failure text of a gtest assertion result. Filter
 * blocks are compared whole, scalars one at a time, so a failing test shows which parameters
 * changed. A member added to the record goes unnoticed until it is listed here.
 */
#pragma once
// Field-by-field comparison of two engine parameter records, naming the first difference.

#include "space/reverb/OrvelVerb.h"

#include <gtest/gtest.h>

#include <string>

namespace enginetest
{
inline void compareBlock (const char* name, const olv::HLShelfParameters& a, const olv::HLShelfParameters& b,
                          std::string& differences)
{
    if (a != b)
        differences += std::string (name) + " ";
}

inline ::testing::AssertionResult sameRecord (const Vort::OrvelVerb::Parameters& a,
                                              const Vort::OrvelVerb::Parameters& b)
{
    std::string d;
    compareBlock ("direct", a.direct, b.direct, d);
    compareBlock ("room", a.room, b.room, d);
    compareBlock ("early.filter", a.early.filter, b.early.filter, d);
    compareBlock ("cluster.filter", a.cluster.filter, b.cluster.filter, d);
    // Written as a negated equality so that a NaN on either side counts as a difference, even when
    // both are NaN. The comparison is exact, without a tolerance, and +0 equals -0.
    auto field = [&d] (const char* name, float x, float y) { if (! (x == y)) d += std::string (name) + " "; };
    field ("early.start", a.early.start, b.early.start);
    field ("early.end", a.early.end, b.early.end);
    field ("early.distribution", a.early.distribution, b.early.distribution);
    field ("early.width", a.early.width, b.early.width);
    field ("early.shape", a.early.shape, b.early.shape);
    field ("cluster.start", a.cluster.start, b.cluster.start);
    field ("cluster.end", a.cluster.end, b.cluster.end);
    field ("cluster.distribution", a.cluster.distribution, b.cluster.distribution);
    field ("tr0", a.tr0, b.tr0);
    field ("reverbStart", a.reverbStart, b.reverbStart);
    field ("modalDensity", a.modalDensity, b.modalDensity);
    field ("reverbGain", a.reverbGain, b.reverbGain);
    field ("trl", a.trl, b.trl);
    field ("trm", a.trm, b.trm);
    field ("trh", a.trh, b.trh);
    field ("fl", a.fl, b.fl);
    field ("fh", a.fh, b.fh);
    if (a.airAbsorption != b.airAbsorption)
        d += "airAbsorption ";
    // An empty list is the success condition, so each name appended above must be non-empty.
    if (d.empty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "records differ in: " << d;
}
} // namespace enginetest
