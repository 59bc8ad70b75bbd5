// The engine's OSC address space and its state bundle.

#include "space/reverb/OrvelVerb.h"

#include "dsp/osc/OscAddress.h"

#include <cmath>

namespace Vort
{
namespace
{
/** The filter blocks: the message address each begins with, and the block's own address. */
struct FilterBlock
{
    // The one message under the block's address that processOscMessage() acts on; what else
    // arrives under that address ends at ignoredPrefixes, taken without effect.
    const char* messageAddress;
    // getState() puts this in front of the block's own message, so that the state bundle carries
    // one message per filter block.
    const char* blockAddress;
};

// The order is shared with the records array and the switch in processOscMessage() and with the
// blocks array in getState(): direct, room, early, cluster. A row moved here alone would send one
// block's values to another.
constexpr FilterBlock filterBlocks[4] = {
    { "/direct/filter/params", "/direct/filter" },
    { "/room/filter/params", "/room/filter" },
    { "/early/filter/params", "/early/filter" },
    { "/cluster/filter/params", "/cluster/filter" },
};

/** Whether the message's address begins with the whole of prefix (a literal
    address): at least as many parts, the first ones matching. The OSC
    layer's prefix match alone also takes an address shorter than the prefix. */
bool beginsWith (const olv::OSCMessage& message, const char* prefix)
{
    // Each '/' opens one part, so "/direct/filter/params" counts 3. A message addressed
    // "/direct/filter" has 2 parts and fails the length test, whatever the prefix match says.
    size_t parts = 0;
    for (const char* p = prefix; *p != '\0'; ++p)
        parts += *p == '/' ? 1u : 0u;
    return message.getNumAddressParts() >= parts && message.matchesPrefix (prefix);
}

/** The state rows of the counts fixed at creation: sources, loudspeakers, internal channels. */
constexpr const char* structureAddresses[3] = { "/source/number", "/speaker/number", "/numinternals" };

/** Addresses taken and ignored. */
constexpr const char* ignoredPrefixes[] = { "/viewer",         "/direct/filter",  "/room/filter",
                                            "/early/filter",   "/cluster/filter", "/reverb/room/size" };
} // namespace

// Returns true when the message was taken, which includes the ignored addresses. The order of the
// tests matters: "/direct/filter" is an ignored prefix and would swallow "/direct/filter/params"
// if it were looked at first.
bool OrvelVerb::processOscMessage (const olv::OSCMessage& message, int& origin)
{
    if (processBaseOscMessage (message, origin))
        return true;

    // Filter blocks: "/params" with six numbers goes to the block, then its setter.
    for (unsigned b = 0; b < 4; ++b)
    {
        if (! beginsWith (message, filterBlocks[b].messageAddress))
            continue;
        olv::HLShelfParameters* records[4] = { &parameters.direct, &parameters.room, &parameters.early.filter,
                                               &parameters.cluster.filter };
        // A copy is parsed, so a message that the block refuses leaves the parameter record and
        // the running filter as they were.
        olv::HLShelfParameters block = *records[b];
        // Dropping two parts turns "/direct/filter/params" into "/params", the address relative to
        // the block. A refusal returns at once; going on would reach the ignored prefixes and
        // report the bad message as taken.
        if (! block.processOscMessage (message.withoutFirstAddressParts (2)))
            return false;
        switch (b)
        {
            case 0: setDirectFilterParameters (block); break;
            case 1: setRoomFilterParameters (block); break;
            case 2: setEarlyFilterParameters (block); break;
            default: setClusterFilterParameters (block); break;
        }
        return true;
    }

    // Single values: the argument is tested first, then the whole address.
    if (message.hasSingleArgument ('n'))
    {
        const float v = message[0].getFloat();
        using Setter = void (OrvelVerb::*) (float);
        struct Row
        {
            const char* address;
            Setter setter;
        };
        // Each row pairs an address with a setter taking one float. Going through the setters,
        // rather than writing the record here, also recomputes the derived delays and gains and
        // passes them to the stages.
        static const Row rows[] = {
            { "/reverb/gain", &OrvelVerb::setReverbGain },
            { "/reverb/air/cutoff", &OrvelVerb::setAirCutoff },
            { "/early/min", &OrvelVerb::setEarlyStart },
            { "/early/max", &OrvelVerb::setEarlyEnd },
            { "/early/distr", &OrvelVerb::setEarlyDistribution },
            { "/early/width", &OrvelVerb::setEarlyWidth },
            { "/early/shape", &OrvelVerb::setEarlyShape },
            { "/cluster/min", &OrvelVerb::setClusterStart },
            { "/cluster/max", &OrvelVerb::setClusterEnd },
            { "/cluster/distr", &OrvelVerb::setClusterDistribution },
            { "/reverb/min", &OrvelVerb::setReverbStart },
            { "/reverb/density", &OrvelVerb::setModalDensity },
        };
        // The position in this list is cast to DecayIndex below, so the order has to stay that of
        // the enumeration.
        static const char* const decayAddresses[6] = { "/reverb/tr0", "/reverb/trl", "/reverb/trm",
                                                       "/reverb/trh", "/reverb/fl",  "/reverb/fh" };
        for (const Row& row : rows)
            if (message.matches (row.address))
            {
                // The setter would drop such a value silently; testing it here lets the sender see
                // that the message was not taken.
                if (! std::isfinite (v))
                    return false;
                (this->*row.setter) (v);
                return true;
            }
        for (unsigned d = 0; d < 6; ++d)
            if (message.matches (decayAddresses[d]))
            {
                // setDecayValue() stores what it is given without a test of its own, so this check
                // keeps NaN and infinity out of the decay values.
                if (! std::isfinite (v))
                    return false;
                setDecayValue (static_cast<DecayIndex> (d), v);
                return true;
            }

        // The counts are fixed at creation: a state of the same shape passes,
        // another is refused with one error (the rest of it still applies).
        const unsigned counts[3] = { getNumSources(), getNumSpeakers(), numInternals };
        for (unsigned c = 0; c < 3; ++c)
            if (message.matches (structureAddresses[c]))
            {
                // Counts this small are exact as floats, so equality is reliable. With 8 sources,
                // "/source/number 8" passes, while 12 is refused with "cannot change
                // /source/number from 8 to 12".
                if (v == static_cast<float> (counts[c]))
                    return true;
                return refuseWithError (olv::String ("cannot change ") + structureAddresses[c] + " from "
                                        + std::to_string (counts[c]) + " to " + message[0].toText());
            }
    }
    if (message.hasSingleArgument ('b'))
    {
        const bool on = message[0].getBool();
        // Both addresses work the same switch; getState() writes the longer one.
        if (message.matches ("/reverb/air/enable") || message.matches ("/reverb/air"))
        {
            setAirAbsorption (on);
            return true;
        }
        if (message.matches ("/reverb/infinite"))
        {
            setInfinite (on);
            return true;
        }
    }

    // Reached by whatever nothing above took. A known address with the wrong kind of argument,
    // such as "/reverb/gain" with a text, matches no prefix here and so returns false.
    for (const char* prefix : ignoredPrefixes)
        if (beginsWith (message, prefix))
            return true;
    return false;
}

// The rows use the addresses that processOscMessage() reads, so a bundle can be played back into
// an engine with the same counts.
olv::OSCBundle OrvelVerb::getState() const
{
    olv::OSCBundle state;
    // In OSC the time tag 1 means "immediately".
    state.setTimeTag (1);
    state.addBundle (getDspState());
    const olv::HLShelfParameters* blocks[4] = { &parameters.direct, &parameters.room, &parameters.early.filter,
                                                &parameters.cluster.filter };
    for (unsigned b = 0; b < 4; ++b)
        state.addMessage (blocks[b]->toOscMessage().withAddressPrefix (olv::OscAddress (filterBlocks[b].blockAddress)));

    using olv::OscPatternAddress;
    state.addMessage (OscPatternAddress ("/source/number"), static_cast<int32_t> (getNumSources()));
    state.addMessage (OscPatternAddress ("/speaker/number"), static_cast<int32_t> (getNumSpeakers()));
    state.addMessage (OscPatternAddress ("/numinternals"), static_cast<int32_t> (numInternals));
    // Times and shapes are reported as they were set, not as limited for the delay sets. The
    // limits apply to derived values alone, so playing a state back row by row ends at the same
    // record, whatever the intermediate steps gave.
    state.addMessage (OscPatternAddress ("/early/min"), parameters.early.start);
    state.addMessage (OscPatternAddress ("/early/max"), parameters.early.end);
    state.addMessage (OscPatternAddress ("/early/distr"), parameters.early.distribution);
    state.addMessage (OscPatternAddress ("/early/width"), parameters.early.width);
    state.addMessage (OscPatternAddress ("/early/shape"), parameters.early.shape);
    state.addMessage (OscPatternAddress ("/cluster/min"), parameters.cluster.start);
    state.addMessage (OscPatternAddress ("/cluster/max"), parameters.cluster.end);
    state.addMessage (OscPatternAddress ("/cluster/distr"), parameters.cluster.distribution);
    state.addMessage (OscPatternAddress ("/reverb/gain"), parameters.reverbGain);
    state.addMessage (OscPatternAddress ("/reverb/tr0"), parameters.tr0);
    state.addMessage (OscPatternAddress ("/reverb/trl"), parameters.trl);
    state.addMessage (OscPatternAddress ("/reverb/trm"), parameters.trm);
    state.addMessage (OscPatternAddress ("/reverb/trh"), parameters.trh);
    state.addMessage (OscPatternAddress ("/reverb/fl"), parameters.fl);
    state.addMessage (OscPatternAddress ("/reverb/fh"), parameters.fh);
    state.addMessage (OscPatternAddress ("/reverb/min"), parameters.reverbStart);
    state.addMessage (OscPatternAddress ("/reverb/density"), parameters.modalDensity);
    state.addMessage (OscPatternAddress ("/reverb/air/enable"), parameters.airAbsorption);
    // Not the requested value but the one the reverb reported after taking it, so a cutoff still
    // waiting for the audio thread does not show yet.
    state.addMessage (OscPatternAddress ("/reverb/air/cutoff"), reportedAirCutoff.load());
    return state;
}

} // namespace Vort
