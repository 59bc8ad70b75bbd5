#pragma once

#include "dsp/ambisonics/Ambisonics.h"
#include "space/hoa/HoaOptimization.h"
#include "space/pan/AmplitudePanning.h"

namespace Vort
{
/** Ambisonic equivalent panning (AEP): the loudspeaker gains that encoding a
    source at order N and decoding it by projection would give, in closed form
    from the angle gamma between the source and each loudspeaker (directions
    only). With L loudspeakers and basic weights g_n:
    2-D SN2D (1/L) sum cos(n gamma), N2D (1/L) (1 + 2 sum_{n>0} cos(n gamma));
    3-D SN3D (1/L) sum P_n(cos gamma), N3D (1/L) sum (2n + 1) P_n(cos gamma);
    every other normalisation gives zeros. The order follows from the output
    count (2-D floor((K - 1) / 2), 3-D floor(sqrt K - 1)). A source or
    loudspeaker at the origin counts as +x. Threads: see
    Vort::AmplitudePanning; no position update allocates. */
class AmbisonicEquivalentPanningAnalytic : public AmplitudePanning
{
public:
    /** The order, the dimension's default normalisation, basic weights, the
        default layout, then every source computed. Allocates. */
    AmbisonicEquivalentPanningAnalytic (unsigned numInputs, unsigned numOutputs, unsigned dimension);
    ~AmbisonicEquivalentPanningAnalytic() override;

    olv::Ambisonics::Normalization getNormalization() const override { return normalization; }
    /** Stores a normalisation valid in the dimension and recomputes every
        source, also when it is unchanged; an invalid one throws olv::Exception
        "invalid normalization for <d>D : <name>", keeping the previous one.
        Takes the engine lock. */
    void setNormalization (const olv::Ambisonics::Normalization& value) override;
    bool isTwoDimensional() const override { return dimension == 2; }
    /** Type, subtype, "normalization : ", "HOA order : ", "dimension : ",
        "optimization : ". */
    void getInfoLines (std::vector<olv::String>& lines) const override;

    unsigned getOrder() const noexcept { return order; }
    unsigned getDimension() const noexcept { return dimension; }

protected:
    /** Every source recomputed for the stored layout. */
    void updateSpeakers (const olv::Point3Array& speakers) override;
    void computeGains (const olv::Point3& position, float* gains, unsigned source) override;

private:
    unsigned dimension;
    unsigned order;
    olv::Ambisonics::Normalization normalization;
    HoaOptimization::Type optimization = HoaOptimization::Type::basic;
    /** g_n for n = 0..N. */
    olv::Vector<float> orderWeights;
};

/** AEP in the horizontal plane. */
class AmbisonicEquivalentPanningAnalytic2D : public AmbisonicEquivalentPanningAnalytic
{
public:
    AmbisonicEquivalentPanningAnalytic2D (unsigned numInputs, unsigned numOutputs)
        : AmbisonicEquivalentPanningAnalytic (numInputs, numOutputs, 2) {}
};

/** AEP over the sphere. */
class AmbisonicEquivalentPanningAnalytic3D : public AmbisonicEquivalentPanningAnalytic
{
public:
    AmbisonicEquivalentPanningAnalytic3D (unsigned numInputs, unsigned numOutputs)
        : AmbisonicEquivalentPanningAnalytic (numInputs, numOutputs, 3) {}
};
} // namespace Vort
