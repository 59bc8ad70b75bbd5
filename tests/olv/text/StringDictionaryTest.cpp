// Tests of dsp/text/StringDictionary.h.

#include "dsp/text/StringDictionary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Texts = std::vector<std::string>;

TEST (StringHelper, DictionaryKeepsFirstKeySpelling)
{
    olv::StringDictionary d (true);
    d.set ("Key", "1");
    // With folding on this matches "Key": only the value changes, and the entry keeps its first
    // spelling and its place before "other".
    d.set ("KEY", "2");
    d.set ("other", "3");
    EXPECT_EQ (d.size(), 2u);
    EXPECT_EQ (d.getAllKeys(), (Texts { "Key", "other" }));
    EXPECT_EQ (d.getAllValues(), (Texts { "2", "3" }));
    EXPECT_TRUE (d.contains ("OTHER"));

    olv::StringDictionary exact (false);
    exact.set ("Key", "1");
    exact.set ("KEY", "2");
    EXPECT_EQ (exact.getAllKeys(), (Texts { "Key", "KEY" }));
    EXPECT_EQ (exact.indexOf ("key"), -1);
}

TEST (StringHelper, DictionaryAddAllUsesItsOwnComparison)
{
    olv::StringDictionary source (false);
    source.set ("a", "1");
    source.set ("A", "2");
    source.set ("b", "3");

    olv::StringDictionary folding (true);
    folding.set ("B", "old");
    // The target's rule decides which keys are equal: "a" comes in with "1", "A" then overwrites
    // that with "2", and "b" replaces "old" under "B".
    folding.addAll (source);
    EXPECT_EQ (folding.getAllKeys(), (Texts { "B", "a" }));
    EXPECT_EQ (folding.getAllValues(), (Texts { "3", "2" }));

    // Source and target are one object here, and the call must neither duplicate entries nor lose
    // any.
    folding.addAll (folding);
    EXPECT_EQ (folding.size(), 2u);
    folding.clear();
    EXPECT_EQ (folding.size(), 0u);
    EXPECT_TRUE (folding.getAllValues().empty());
}
