/*
 * Pans sources between two loudspeakers by azimuth, under a law that can be switched while
 * running. The name table links the text and number forms of a law: an incoming "/law" message
 * goes through lawFromString to setLawType, and getState writes the law back through lawToString.
 * A changed law recomputes all sources, and computeGains then reads the stored value.
 */
#include "space/pan/StereoPanLaw.h"

#include "dsp/text/StringHelper.h"
#include "space/pan/StereoLaws.h"

namespace Vort
{
namespace
{
// One accepted spelling and the law it selects; several rows may share a law.
struct LawName { const char* name; StereoPanLaw::LawType law; };

// Every accepted name; the first of each law is its written name.
const LawName lawNames[] = {
    { "sin/cos -6 dB", StereoPanLaw::sinCos6dB }, { "sin/cos -6dB", StereoPanLaw::sinCos6dB },
    { "sin -6 dB", StereoPanLaw::sinCos6dB }, { "sin/cos (constant amplitude)", StereoPanLaw::sinCos6dB },
    { "sin/cos -4.5 dB", StereoPanLaw::sinCos4_5dB }, { "sin/cos -4.5dB", StereoPanLaw::sinCos4_5dB },
    { "sin -4.5 dB", StereoPanLaw::sinCos4_5dB },
    { "sin/cos -3 dB", StereoPanLaw::sinCos3dB }, { "sin/cos -3dB", StereoPanLaw::sinCos3dB },
    { "sin -3 dB", StereoPanLaw::sinCos3dB }, { "sin/cos (constant power)", StereoPanLaw::sinCos3dB },
    { "sqrt -6 dB", StereoPanLaw::sqrt6dB }, { "sqrt -6dB", StereoPanLaw::sqrt6dB },
    { "sqrt (constant amplitude)", StereoPanLaw::sqrt6dB }, { "root -6 dB", StereoPanLaw::sqrt6dB },
    { "root -6dB", StereoPanLaw::sqrt6dB }, { "root (constant amplitude)", StereoPanLaw::sqrt6dB },
    { "sqrt -4.5 dB", StereoPanLaw::sqrt4_5dB }, { "sqrt -4.5dB", StereoPanLaw::sqrt4_5dB },
    { "root -4.5 dB", StereoPanLaw::sqrt4_5dB }, { "root -4.5dB", StereoPanLaw::sqrt4_5dB },
    { "sqrt -3 dB", StereoPanLaw::sqrt3dB }, { "sqrt -3dB", StereoPanLaw::sqrt3dB },
    { "sqrt (constant power)", StereoPanLaw::sqrt3dB }, { "root -3 dB", StereoPanLaw::sqrt3dB },
    { "root -3dB", StereoPanLaw::sqrt3dB }, { "root (constant power)", StereoPanLaw::sqrt3dB },
};
} // namespace

StereoPanLaw::StereoPanLaw (unsigned numInputs, unsigned numOutputs) : AmplitudePanning (numInputs, numOutputs)
{
    for (unsigned i = 0; i < numInputs; ++i)
        updateSource (i, sourcePositions[i], true);
}

StereoPanLaw::LawType StereoPanLaw::lawFromString (const olv::String& name)
{
    for (const auto& entry : lawNames)
        if (olv::StringHelper::equals (name, entry.name, true))
            return entry.law;
    return sinCos3dB;
}

olv::String StereoPanLaw::lawToString (LawType law)
{
    // Done before the search, so a row is found for any value: each of the six laws has at least
    // one.
    if (law < sinCos6dB || law > sqrt3dB)
        law = sinCos3dB;
    for (const auto& entry : lawNames)
        if (entry.law == law)
        {
            // Works on a copy, so the table stays as written. sinCos4_5dB gives "sin/cos -4.5 db",
            // which lawFromString still accepts because it ignores case.
            std::string s (entry.name);
            for (char& c : s)
                if (c >= 'A' && c <= 'Z')
                    c = static_cast<char> (c - 'A' + 'a');
            return s;
        }
    return {};
}

void StereoPanLaw::setLawType (LawType law)
{
    ScopedEngineLock lock (*this);
    // Compared under the lock; setting the current law again costs no recomputation.
    if (law == lawType)
        return;
    lawType = law;
    refreshAllSources();
}

void StereoPanLaw::computeGains (const olv::Point3& p, float* g, unsigned)
{
    // Only the azimuth counts, so distance does not change these gains. At 15 degrees q = 45 / 60
    // = 0.75, and law 2 gives sin (22.5 deg) = 0.383 left and sin (67.5 deg) = 0.924 right.
    if (getNumOutputs() >= 2)
        StereoLaws::panLawGains ((int) lawType, StereoLaws::panPosition (p.getAzimuth()), g);
}

bool StereoPanLaw::processOscMessage (const olv::OSCMessage& message, int& origin)
{
    // The common addresses go first; "/law" is tried only when they do not take the message.
    if (processBaseOscMessage (message, origin))
        return true;
    // The type test guarantees a string argument for getString. An unknown name still counts as
    // handled and selects law 2, while "/law" with a number is refused.
    if (message.matchesWithType ("/law", 's'))
    {
        setLawType (lawFromString (message[0].getString()));
        return true;
    }
    return false;
}

olv::OSCBundle StereoPanLaw::getState() const
{
    olv::OSCBundle state;
    state.addBundle (getDspState());
    state.addMessage (olv::OscPatternAddress ("/law"), lawToString (lawType));
    return state;
}
} // namespace Vort
