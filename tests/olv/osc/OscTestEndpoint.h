#pragma once

// A test endpoint and a console listener shared by the endpoint and preset
// tests.

#include "dsp/osc/OscInterface.h"

#include <string>
#include <vector>

namespace oscTest
{

/** Records every text posted to it. */
struct Listener : olv::MaxConsoleNotifier::Listener
{
    struct Post
    {
        int level;
        std::string text;
        bool operator== (const Post& o) const { return level == o.level && text == o.text; }
    };

    std::vector<Post> posts;
    std::vector<std::string>* sharedLog = nullptr;
    std::string name;

    void consoleTextPosted (olv::MaxConsoleNotifier&, int& level, const std::string& text) override
    {
        posts.push_back ({ level, text });

        if (sharedLog != nullptr)
            sharedLog->push_back (name + ":" + text);
    }

    std::vector<std::string> texts() const
    {
        std::vector<std::string> t;

        for (const auto& p : posts)
            t.push_back (p.text);

        return t;
    }
};

/** Answers the generic addresses, then "/gain" (any arguments); records
    what its own part handled and refused as "text|origin". */
struct TestEndpoint : olv::OscInterface
{
    olv::OSCBundle state;
    std::vector<std::string> received, refused;
    std::vector<bool> loadingSeen;
    int willLoadCount = 0, didLoadCount = 0;

    bool processOscMessage (const olv::OSCMessage& m, int& origin) override
    {
        if (processGenericOscMessage (m, origin))
            return true;

        const auto entry = m.toText() + "|" + std::to_string (origin);

        if (m.matches ("/gain"))
        {
            received.push_back (entry);
            loadingSeen.push_back (isLoadingPreset());
            return true;
        }

        refused.push_back (entry);
        return false;
    }

    olv::OSCBundle getState() const override           { return state; }
    void willLoadPreset() override                     { ++willLoadCount; }
    void didLoadPreset() override                      { ++didLoadCount; }
};

} // namespace oscTest
