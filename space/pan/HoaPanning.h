#pragma once

#include "dsp/ambisonics/Ambisonics.h"
#include "space/hoa/HoaEncodingVector.h"
#include "space/pan/AmplitudePanning.h"

namespace Vort
{
/** Higher-order ambisonic encoder of any order in two or three dimensions:
    each source's row of gains is the real harmonics of its direction (3-D
    ACN; 2-D (0, 0) then the sine before the cosine harmonic of each order) in
    the panner's normalisation, without order weighting. The outputs are
    ambisonic channels; loudspeaker positions play no part.

    Up to order 20 the coefficients are computed in single precision, above
    in double and rounded; both scratch vectors are sized at construction, so
    a position update never allocates. Threads: see Vort::AmplitudePanning. */
class HOAPanning : public AmplitudePanning
{
public:
    /** The order of numOutputs in the dimension (0 when the count is no
        whole channel count), the dimension's default normalisation, precise
        mode; every source is encoded at once at its stored position. Allocates. */
    HOAPanning (unsigned numInputs, unsigned numOutputs, unsigned dimension);
    ~HOAPanning() override;

    /** "output #<i+1> : <channel name with FuMa letter>", or "dumpout"
        outside the outputs. */
    std::string getOutletDescription (int i) const override;
    olv::Ambisonics::Normalization getNormalization() const override { return normalization; }
    /** A changed normalisation valid in the dimension is stored and every
        source recomputed; an equal one changes nothing; an invalid one throws
        olv::Exception "invalid normalization for <d>D : <name>", keeping the
        previous one. Takes the engine lock. */
    void setNormalization (const olv::Ambisonics::Normalization& value) override;
    /** The mode applies from the next position update (existing rows stay).
        Fast mode builds lookup tables the first time (allocates). */
    void setEncodingMode (const olv::String& name) override;
    void setEncodingMode (const HoaEncodingVector::Mode& mode) override;
    bool isTwoDimensional() const override { return dimension == 2; }
    /** Type, subtype, then "order : ", "encoding norm : ",
        "nfc compensation : false", "nfc high pass : false",
        "nfc speakers radius : 1 m", "computation mode : ". */
    void getInfoLines (std::vector<olv::String>& lines) const override;

    unsigned getDimension() const noexcept { return dimension; }
    unsigned getOrder() const noexcept { return encoder.getOrder(); }
    HoaEncodingVector::Mode getEncodingMode() const noexcept { return encoder.getMode(); }
    /** True when the coefficients are computed in double precision (order above 20). */
    bool usesDoublePrecision() const noexcept { return encoder.getOrder() > kLargestFloatOrder; }

    static constexpr unsigned kLargestFloatOrder = 20;

    /** Writes the numOutputs coefficients of a direction (the source index is
        not used); public so that an NFC-HOA chain can spread its order
        signals with them. Never allocates. */
    void computeGains (const olv::Point3& position, float* gains, unsigned source) override;

protected:
    /** Nothing: loudspeaker positions change nothing. */
    void updateSpeakers (const olv::Point3Array&) override {}

private:
    unsigned dimension;
    olv::Ambisonics::Normalization normalization;
    olv::Vector<float> encodedGains;
    olv::Vector<double> encodedGainsDouble;
    HoaEncodingVector encoder;
};

/** The HOA encoder in the horizontal plane. */
class HOA2DPanning : public HOAPanning
{
public:
    HOA2DPanning (unsigned numInputs, unsigned numOutputs) : HOAPanning (numInputs, numOutputs, 2) {}
};

/** The HOA encoder over the sphere. */
class HOA3DPanning : public HOAPanning
{
public:
    HOA3DPanning (unsigned numInputs, unsigned numOutputs) : HOAPanning (numInputs, numOutputs, 3) {}
};

/** The info lines an HOA encoder shows after type and subtype, each text
    ended by a line feed, split at line feeds with empty pieces kept, appended
    to lines. */
void appendHoaInfoLines (std::vector<olv::String>& lines, const olv::String& typeAndSubtype, unsigned order,
                         olv::Ambisonics::Normalization normalization, bool nfc, bool highPass, float radius,
                         HoaEncodingVector::Mode mode);

/** "invalid normalization for <d>D : <name>" unless the normalisation is
    valid in the dimension. */
void checkNormalization (olv::Ambisonics::Normalization value, unsigned dimension);
} // namespace Vort
