/*
 * Turns a source direction into a row of ambisonic gains and leaves the mixing of those rows to
 * AmplitudePanning. The constructor derives the order from the output count, sizes the scratch
 * vectors and encodes the stored positions; later updates go through computeGains, which runs the
 * shared encoder and copies its result into the row. Encoder and scratch are shared by the
 * sources, so two computeGains calls must not overlap. A new normalisation recomputes the rows at
 * once, whereas a new encoding mode waits for the next update.
 */
#include "space/pan/HoaPanning.h"

#include "dsp/common/Exception.h"
#include "dsp/math/VectorOps.h"
#include "dsp/text/StringHelper.h"

#include <algorithm>

namespace Vort
{
namespace
{
unsigned orderOf (unsigned numOutputs, unsigned dimension)
{
    // In 3-D, 16 channels give order 3, since (3 + 1)^2 = 16; in 2-D, 7 channels do, since 2 * 3 +
    // 1 = 7. A negative result, for a count that fits no order, becomes 0.
    const std::int32_t order = olv::Ambisonics::getOrderFromNumChannels (numOutputs, (int) dimension);
    return order < 0 ? 0u : (unsigned) order;
}
} // namespace

void checkNormalization (olv::Ambisonics::Normalization value, unsigned dimension)
{
    if (! olv::Ambisonics::isValidNormalization (value, (int) dimension))
        OLV_THROW ("invalid normalization for " + olv::StringHelper::toString (dimension) + "D : "
                   + olv::Ambisonics::normalizationToString (value));
}

void appendHoaInfoLines (std::vector<olv::String>& lines, const olv::String& typeAndSubtype, unsigned order,
                         olv::Ambisonics::Normalization normalization, bool nfc, bool highPass, float radius,
                         HoaEncodingVector::Mode mode)
{
    // The head must end with a line feed, or the order text would join its last line.
    olv::String text = typeAndSubtype;
    text += "order : " + olv::StringHelper::toString (order) + "\n";
    text += "encoding norm : " + olv::Ambisonics::normalizationToString (normalization) + "\n";
    text += "nfc compensation : " + olv::StringHelper::toString (nfc) + "\n";
    text += "nfc high pass : " + olv::StringHelper::toString (highPass) + "\n";
    text += "nfc speakers radius : " + olv::StringHelper::toString (radius) + " m\n";
    text += "computation mode : " + HoaEncodingVector::modeToString (mode) + "\n";
    for (auto& piece : olv::StringHelper::split (text, '\n', true))
        lines.push_back (piece);
}

HOAPanning::HOAPanning (unsigned numInputs, unsigned numOutputs, unsigned dimensionToUse)
    : AmplitudePanning (numInputs, numOutputs),
      dimension (dimensionToUse),
      normalization (olv::Ambisonics::getDefaultNormalization ((int) dimensionToUse)),
      encoder (orderOf (numOutputs, dimensionToUse), (int) dimensionToUse, normalization,
               HoaEncodingVector::Mode::precise)
{
    // Size the scratch (and the encoder's work buffers) once, so that no
    // position update allocates.
    if (usesDoublePrecision())
        encoder.compute (encodedGainsDouble, olv::Point3::unitY());
    else
        encoder.compute (encodedGains, olv::Point3::unitY());

    // Every source starts encoded at its stored position.
    for (unsigned i = 0; i < numInputs; ++i)
        updateSource (i, sourcePositions[i], true);
}

HOAPanning::~HOAPanning() = default;

std::string HOAPanning::getOutletDescription (int i) const
{
    if (i < 0 || i >= (int) getNumOutputs())
        return "dumpout";
    return "output #" + olv::StringHelper::toString (i + 1) + " : "
           + olv::Ambisonics::getChannelName ((unsigned) i, (int) dimension, olv::Ambisonics::ChannelOrdering::ACN,
                                              true);
}

void HOAPanning::setNormalization (const olv::Ambisonics::Normalization& value)
{
    // Checked before anything is locked or stored, so a throw leaves the normalisation and the
    // rows as they were.
    checkNormalization (value, dimension);
    if (value == normalization)
        return;
    ScopedEngineLock lock (*this);
    normalization = value;
    // The encoder must have the new value before the refresh, which recomputes the gains with it.
    encoder.setNormalization (value);
    refreshAllSources();
}

void HOAPanning::setEncodingMode (const olv::String& name)
{
    setEncodingMode (HoaEncodingVector::modeFromString (name));
}

void HOAPanning::setEncodingMode (const HoaEncodingVector::Mode& mode)
{
    ScopedEngineLock lock (*this);
    encoder.setMode (mode);
}

void HOAPanning::getInfoLines (std::vector<olv::String>& lines) const
{
    lines.clear();
    const olv::String head = "panning type : " + getTypeName() + "\npanning subtype : " + getSubTypeName() + "\n";
    appendHoaInfoLines (lines, head, encoder.getOrder(), normalization, false, false, 1.0f, encoder.getMode());
}

void HOAPanning::computeGains (const olv::Point3& position, float* gains, unsigned)
{
    const unsigned n = getNumOutputs();
    // Double precision starts above order 20, which is 41 channels in 2-D and 441 in 3-D. The
    // minimum keeps the copy inside both the row and the encoder's vector; gains beyond the
    // shorter length are not written.
    if (usesDoublePrecision())
    {
        encoder.compute (encodedGainsDouble, position);
        olv::VectorOps::doubleToFloat (gains, encodedGainsDouble.data(),
                                       std::min<uint64_t> (n, encodedGainsDouble.size()));
    }
    else
    {
        encoder.compute (encodedGains, position);
        std::copy_n (encodedGains.begin(), std::min<std::size_t> (n, encodedGains.size()), gains);
    }
}
} // namespace Vort
