/*
 * Translates incoming OSC messages into changes of one panner and writes that panner's state back
 * as an OSC bundle. A message passes through the panner's base handling, then the source, speaker
 * and speakers handlers, then the settings, and stops at the first stage that claims it. Positions
 * are read into copies and reach the panner only once the whole message has proved usable. Layout
 * changes are assembled in speakerWork, a scratch array of one point per output, and handed over
 * through setSpeakersPositions.
 */
#include "space/pan/PanOSCReceiver.h"

#include "space/pan/BinauralPanning.h"
#include "space/pan/Pan.h"

#include "dsp/common/Exception.h"
#include "dsp/geometry/Coordinates.h"
#include "dsp/geometry/CoordinatesOsc.h"
#include "dsp/text/StringHelper.h"

#include <string>

namespace Vort
{
namespace
{
/** The most values one position message can carry (a format takes 1 to 3). */
constexpr unsigned kMaxPositionValues = 8;

/** The 1-based index written as the address part text (decimal, no sign, no
    leading zero), or 0 when it is none. */
unsigned parseIndex (const std::string& part) noexcept
{
    // The limit of nine digits keeps the sum below in range: 999999999 fits a 32-bit unsigned, so
    // value cannot overflow. Refusing a leading zero also refuses "0" itself, which leaves 0 free
    // to mean no index.
    if (part.empty() || part.size() > 9 || part[0] == '0')
        return 0;
    unsigned value = 0;
    for (char c : part)
    {
        if (c < '0' || c > '9')
            return 0;
        // "12" runs 0 * 10 + 1 = 1, then 1 * 10 + 2 = 12.
        value = value * 10 + static_cast<unsigned> (c - '0');
    }
    return value;
}

/** Every argument a number: read as floats into values; false otherwise or
    when there are too many. Never allocates. */
bool readNumbers (const olv::OSCMessage& message, float* values, unsigned capacity, unsigned& count) noexcept
{
    // The count is compared with the capacity before anything is written, so values cannot be
    // overrun. A message without arguments succeeds with count 0, and the caller has to judge
    // whether that is enough.
    count = static_cast<unsigned> (message.getNumArguments());
    if (count > capacity)
        return false;
    for (unsigned k = 0; k < count; ++k)
    {
        const auto& a = message[k];
        if (! a.matchesKind ('n'))
            return false;
        values[k] = a.getFloat();
    }
    return true;
}

/** The position of a one-part address naming a format, applied to a copy of
    point; false, point unchanged, when anything does not suit. */
bool readPosition (olv::Point3& point, const std::string& formatName, const olv::OSCMessage& message) noexcept
{
    if (! olv::Coordinates::isFormatName (formatName))
        return false;
    float values[kMaxPositionValues];
    unsigned count = 0;
    if (! readNumbers (message, values, kMaxPositionValues, count))
        return false;
    // The conversion receives the current point as its starting value and writes to the copy, so a
    // refusal leaves the caller's point as it was.
    olv::Point3 result = point;
    if (! olv::Coordinates::fromFormat (result, olv::Coordinates::formatFromString (formatName), values, count))
        return false;
    point = result;
    return true;
}

/** The value of a single non-negative integer argument, in 64 bits. */
int64_t countOf (const olv::OSCArgument& a) noexcept
{
    // Expects an argument already matched as 'u'. Widening to 64 bits lets the callers compare it
    // with an unsigned channel count without wrapping or sign trouble.
    return a.getType() == 'i' ? a.getInt32Value() : a.getInt64Value();
}
} // namespace

// The receiver is a member of Pan and is built while Pan is still under construction; the output
// count comes from Pan's base class, which is complete by then. speakerWork gets its size here,
// and the handlers index it on the assumption that the output count stays the same.
PanOSCReceiver::PanOSCReceiver (Pan& owner)
    : panner (owner),
      speakerWork (owner.getNumOutputs())
{
}

PanOSCReceiver::~PanOSCReceiver() = default;

bool PanOSCReceiver::processOscMessage (const olv::OSCMessage& message, int& origin)
{
    // The addresses common to every endpoint and the "/dsp" addresses, on the
    // panner's own OSC part.
    if (panner.processBaseOscMessage (message, origin))
        return true;

    // A handler's return value says whether the message was its own, and handled says whether it
    // took effect. With 2 inputs, "/source/3/mute" is claimed but not applied: the result is
    // false, and the later handlers are not tried.
    bool handled = false;
    if (processSourceMessage (message, handled))
        return handled;
    if (processSpeakerMessage (message, handled))
        return handled;
    if (processSpeakersMessage (message, handled))
        return handled;
    return processSettingMessage (message);
}

//==============================================================================
// The three position handlers answer true when the message was theirs (the
// search ends there) and set handled when something applied.

bool PanOSCReceiver::processSourceMessage (const olv::OSCMessage& message, bool& handled)
{
    // Shorter addresses are declined rather than claimed, so "/source/number" gets through to
    // processSettingMessage.
    const auto& parts = message.getAddress().getParts();
    if (parts.size() < 3 || parts[0] != "source")
        return false;

    handled = false;
    const unsigned index = parseIndex (parts[1]);
    // Returns true with handled still false: the address belongs to the sources, but its index is
    // unusable or it has extra parts.
    if (index == 0 || index > panner.getNumInputs() || parts.size() != 3)
        return true;

    const unsigned source = index - 1;
    const std::string& last = parts[2];
    if (last == "mute" && message.hasSingleArgument ('b'))
    {
        panner.sourceMuted[source] = message[0].getBool() ? 1 : 0;
        handled = true;
    }
    else if (last == "spread" && message.hasSingleArgument ('n'))
    {
        // An exception for a non-finite spread leaves through processOscMessage, so the message is
        // then not reported as handled.
        panner.setSourceSpread (source, message[0].getFloat());
        handled = true;
    }
    else
    {
        olv::Point3 position = panner.sourcePositions[source];
        if (readPosition (position, last, message))
        {
            // Set before the comparison, so repeating the current position counts as handled
            // although nothing is recomputed.
            handled = true;
            if (! (position == panner.sourcePositions[source]))
            {
                // The new position is stored before updateSource runs, so the array and the
                // argument agree for any code that reads either. false asks for a glide instead of
                // a jump.
                panner.sourcePositions[source] = position;
                panner.updateSource (source, position, false);
            }
        }
    }
    return true;
}

bool PanOSCReceiver::processSpeakerMessage (const olv::OSCMessage& message, bool& handled)
{
    // Three parts are required here too, which leaves "/speaker/number" to the settings.
    // "/speakers/..." does not match, as the first part is compared whole.
    const auto& parts = message.getAddress().getParts();
    if (parts.size() < 3 || parts[0] != "speaker")
        return false;

    handled = false;
    const unsigned index = parseIndex (parts[1]);
    if (index == 0 || index > panner.getNumOutputs() || parts.size() != 3)
        return true;

    olv::Point3 position = panner.speakerPositions[index - 1];
    if (! readPosition (position, parts[2], message))
        return true;

    // setSpeakersPositions wants one point per output, so the whole current layout is copied
    // before one entry is replaced. The copy also clears out points that an earlier message left
    // in speakerWork.
    std::copy (panner.speakerPositions.begin(), panner.speakerPositions.end(), speakerWork.begin());
    speakerWork[index - 1] = position;
    // Unlike a source, a loudspeaker is not compared with its old position, so a repeated message
    // rebuilds the layout again. If the panner rejects the layout, the exception passes on and
    // handled stays false.
    panner.setSpeakersPositions (speakerWork);
    handled = true;
    return true;
}

bool PanOSCReceiver::processSpeakersMessage (const olv::OSCMessage& message, bool& handled)
{
    const auto& parts = message.getAddress().getParts();
    if (parts.empty() || parts[0] != "speakers")
        return false;

    handled = false;
    if (parts.size() != 2 || ! olv::Coordinates::isFormatName (parts[1]))
        return true;
    const auto format = olv::Coordinates::formatFromString (parts[1]);
    const unsigned perPoint = static_cast<unsigned> (olv::Coordinates::getNumValues (format));
    const unsigned count = static_cast<unsigned> (message.getNumArguments());
    // The test for perPoint == 0 has to come before the remainder, which would otherwise divide by
    // zero. With 3 values per point, 24 arguments make 8 points, while 25 are claimed but not
    // applied.
    if (perPoint == 0 || count == 0 || count % perPoint != 0)
        return true;
    // Kinds are checked before the point count, so a message holding a non-number ends quietly and
    // only an all-number message can reach the exception below.
    for (unsigned k = 0; k < count; ++k)
        if (! message[k].matchesKind ('n'))
            return true;

    const unsigned numPoints = count / perPoint;
    // A wrong number of points is reported by an exception instead of a false result: 24 numbers
    // at 3 per point give "8 points for 6 outputs" on a panner with 6 outputs. Past this test, j
    // stays within speakerWork.
    if (numPoints != panner.getNumOutputs())
        OLV_THROW ("cannot set the loudspeaker positions: " + std::to_string (numPoints) + " points for "
                   + std::to_string (panner.getNumOutputs()) + " outputs");

    for (unsigned j = 0; j < numPoints; ++j)
    {
        float values[kMaxPositionValues];
        // Point j starts at argument j * perPoint: with 3 values per point, j = 2 reads arguments
        // 6, 7 and 8.
        for (unsigned v = 0; v < perPoint; ++v)
            values[v] = message[j * perPoint + v].getFloat();
        olv::Point3 point;
        // Each point starts from a default Point3, not from the loudspeaker's current position as
        // in processSpeakerMessage. Leaving here may abandon a partly filled speakerWork, but the
        // panner's own layout is still untouched.
        if (! olv::Coordinates::fromFormat (point, format, values, perPoint))
            return true;
        speakerWork[j] = point;
    }
    panner.setSpeakersPositions (speakerWork);
    handled = true;
    return true;
}

//==============================================================================
bool PanOSCReceiver::processSettingMessage (const olv::OSCMessage& message)
{
    // The channel counts are fixed, so these two messages work only as a check: the current number
    // is accepted and any other throws. getState writes the same message, so its count is accepted
    // again by a panner of equal size.
    if (message.matchesWithType ("/source/number", 'u'))
    {
        if (countOf (message[0]) != static_cast<int64_t> (panner.getNumInputs()))
            OLV_THROW ("cannot change /source/number");
        return true;
    }
    if (message.matchesWithType ("/speaker/number", 'u'))
    {
        if (countOf (message[0]) != static_cast<int64_t> (panner.getNumOutputs()))
            OLV_THROW ("cannot change /speaker/number");
        return true;
    }
    if (message.matchesWithType ("/hrtf", 's') || message.matchesWithType ("/load", 's'))
    {
        // For other panners the load happens within this call, and a confirmation is posted only
        // when loadHrtf returns true. The message counts as handled either way.
        const olv::String& name = message[0].getString();
        // A binaural panner loads on the HRTF loader's thread, never in the
        // block that delivers the message, and posts when it installed.
        if (auto* binaural = dynamic_cast<BinauralPanning*> (&panner))
            binaural->requestHrtf (name);
        else if (panner.loadHrtf (name))
            postMessage ("hrtf loaded from: " + olv::StringHelper::quoted (name));
        return true;
    }
    // The four numbers are passed on in the order received; getState writes them as x, y, z, w.
    if (message.matches ("/listener/orientation") && message.matchesSignature ("nnnn", true))
    {
        panner.setListenerOrientation (olv::Quaternion (message[0].getFloat(), message[1].getFloat(),
                                                        message[2].getFloat(), message[3].getFloat()));
        return true;
    }
    if (message.matchesWithType ("/listener/yaw", 'n'))
    {
        panner.setListenerYaw (message[0].getFloat());
        return true;
    }
    if (message.matchesWithType ("/listener/pitch", 'n'))
    {
        panner.setListenerPitch (message[0].getFloat());
        return true;
    }
    if (message.matchesWithType ("/listener/roll", 'n'))
    {
        panner.setListenerRoll (message[0].getFloat());
        return true;
    }
    if (message.matchesWithType ("/itd/type", 's'))
    {
        panner.setItdType (message[0].getString());
        return true;
    }
    if (message.matchesWithType ("/itd/latencymode", 's'))
    {
        panner.setItdLatencyMode (message[0].getString());
        return true;
    }
    if (message.matchesWithType ("/itd/scaling", 'n'))
    {
        panner.setItdScaling (message[0].getFloat());
        return true;
    }
    if (message.matchesWithType ("/crossfade/duration", 'n'))
    {
        panner.setCrossfadeDuration (message[0].getFloat());
        return true;
    }
    if (message.matchesWithType ("/crossfade/type", 's'))
    {
        // A name outside the table selects linear, and the message still counts as handled.
        panner.setCrossfadeTypeByName (message[0].getString());
        return true;
    }
    // Two addresses lead to one setting, as for the mode below; getState writes only the shorter
    // one.
    if (message.matchesWithType ("/interpolation/time", 'n')
        || message.matchesWithType ("/itd/interpolation/time", 'n'))
    {
        panner.setInterpolationTime (message[0].getFloat());
        return true;
    }
    if (message.matchesWithType ("/interpolation/mode", 's')
        || message.matchesWithType ("/itd/interpolation/mode", 's'))
    {
        panner.setDelayInterpolationModeByName (message[0].getString());
        return true;
    }
    return false;
}

//==============================================================================
olv::OSCBundle PanOSCReceiver::getState() const
{
    olv::OSCBundle state;
    // The DSP entries go first, and the panner's own entries follow in a fixed order.
    state.addBundle (panner.getDspState());

    state.addMessage (olv::OscPatternAddress ("/source/number"), static_cast<int32_t> (panner.getNumInputs()));
    // Addresses count from 1, matching parseIndex: array entry 0 is written as "/source/1".
    for (unsigned i = 0; i < panner.getNumInputs(); ++i)
        state.addMessage (olv::Coordinates::toOscMessage (panner.sourcePositions[i], olv::Coordinates::Format::aed,
                                                          "/source/" + std::to_string (i + 1)));
    for (unsigned i = 0; i < panner.getNumInputs(); ++i)
        state.addMessage (olv::OscPatternAddress ("/source/" + std::to_string (i + 1) + "/mute"),
                          panner.sourceMuted[i] == 1);

    // A binaural panner ends its state here with its HRTF, delay, crossfade and listener settings,
    // and writes no loudspeaker entries.
    if (dynamic_cast<const BinauralPanning*> (&panner) != nullptr)
    {
        state.addMessage (olv::OscPatternAddress ("/hrtf"), panner.getHrtfInfos().getName());
        state.addMessage (olv::OscPatternAddress ("/itd/type"), panner.getItdTypeName());
        state.addMessage (olv::OscPatternAddress ("/itd/scaling"), panner.getItdScaling());
        state.addMessage (olv::OscPatternAddress ("/itd/latencymode"), panner.getItdLatencyModeName());
        state.addMessage (olv::OscPatternAddress ("/interpolation/time"), panner.getInterpolationTime());
        state.addMessage (olv::OscPatternAddress ("/interpolation/mode"), panner.getDelayInterpolationModeName());
        state.addMessage (olv::OscPatternAddress ("/crossfade/duration"), panner.getCrossfadeDuration());
        state.addMessage (olv::OscPatternAddress ("/crossfade/type"), panner.getCrossfadeTypeName());
        const auto& q = panner.getListenerOrientation();
        state.addMessage (olv::OscPatternAddress ("/listener/orientation"), q.x, q.y, q.z, q.w);
        return state;
    }

    const Pan::Type type = panner.getType();
    // These four types end without loudspeaker entries. The other non-binaural types, bformat and
    // the nfchoa pair among them, go on to write their layout.
    if (type == Pan::hoa2d || type == Pan::hoa3d || type == Pan::aep2d || type == Pan::aep3d)
        return state;

    state.addMessage (olv::OscPatternAddress ("/speaker/number"), static_cast<int32_t> (panner.getNumOutputs()));
    for (unsigned j = 0; j < panner.getNumOutputs(); ++j)
        state.addMessage (olv::Coordinates::toOscMessage (panner.speakerPositions[j], olv::Coordinates::Format::aed,
                                                          "/speaker/" + std::to_string (j + 1)));
    return state;
}
} // namespace Vort
