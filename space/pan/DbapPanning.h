#pragma once

#include "space/pan/AmplitudePanning.h"

#include <cstdint>

namespace Vort
{
/** Distance-based amplitude panning (DBAP, Lossius, Baltazar and de la Hogue
    2009): every loudspeaker gets a gain that falls inversely with its
    distance to the source (6 dB per doubling), the row normalised to unit
    power. No assumption about the listener's place is made.

    Spread. With the plain spread b (0..1, from percent) the squared
    distance to each loudspeaker is blended with the squared distance to the
    loudspeakers' centroid, (1 - b) d_k^2 + b d_c^2, so that b = 1 gives
    every loudspeaker 1/sqrt (N). With dbapMode 1 the per-axis spread
    (sx, sy, sz) scales each axis of the distance by (1 - s) instead, over
    x, y and z in both classes. 1e-10 is added to every squared distance, so
    a source on a loudspeaker stays finite.

    Every setter recomputes every source at once. Spreads are clamped to
    0..100 %; non-finite values are refused ("spread is not finite"). */
class DbapPanning : public AmplitudePanning
{
public:
    using SpreadByDirection = Vort::SpreadByDirection;

    /** Allocates. */
    DbapPanning (unsigned numInputs, unsigned numOutputs);
    ~DbapPanning() override;

    /** 1 selects the per-axis spread, any other value the plain spread. */
    void setDbapMode (const int32_t& mode) override;
    /** Percent, clamped to 0..100; recomputes every source. */
    void setSourceSpread (unsigned source, float percent) override;
    /** Percent for every source. */
    void setSpread (float percent) override;
    /** Percent per axis for every source. */
    void setSpreadByDirection (const SpreadByDirection& values) override;
    /** Percent per axis for source i. */
    void setSpreadByDirection (unsigned i, const SpreadByDirection& values) override;

    int32_t getDbapMode() const noexcept { return dbapMode; }
    /** The spread fraction 0..1 of source i. */
    float getSourceBlur (unsigned i) const noexcept { return sourceBlur[i]; }
    /** The per-axis fractions 0..1 of source i. */
    const SpreadByDirection& getSpreadByDirection (unsigned i) const noexcept { return spreadByDirection[i]; }
    const olv::Point3& getCentroid() const noexcept { return centroid; }

protected:
    /** updateSource of every source at its stored position, not immediate. */
    virtual void updateAllSources();
    /** The unit-power inverse-distance gains; the 2-D class measures the plain
        distances over x and y only. Never allocates. */
    void computeDistanceGains (const olv::Point3& position, float* gains, unsigned source, bool planar) const noexcept;

    olv::Point3 centroid;
    int32_t dbapMode = 0;
    olv::Vector<float> sourceBlur;
    olv::Vector<SpreadByDirection> spreadByDirection;

private:
    static float fractionOf (float percent);
};
} // namespace Vort
