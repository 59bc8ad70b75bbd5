#pragma once

#include "dsp/dsp/filters/Fir.h"
#include "space/hrtf/HrtfLoader.h"
#include "space/pan/Pan.h"

#include <atomic>
#include <memory>
#include <string>

namespace Vort
{
/** The base of the binaural panners: exactly two outputs (0 the left ear,
    1 the right ear), sources turned into head coordinates (relative to the
    listener's position, rotated by its orientation; x to the right ear, y to
    the front, z up), the interaural time difference settings and the head
    radius. A concrete panner computes one source from its head-relative
    position in updateSourceDirection.

    HRTF sets. The panners that take sets load them synchronously through
    loadHrtf (main thread). An OSC "/hrtf" or "/load" message delivered at
    the start of a block goes through requestHrtf instead, which queues the
    name on the shared Vort::HrtfLoader: the set is read on the loader's
    thread and installed there under the engine lock (so no block runs
    meanwhile), then "hrtf loaded from: <name>" is posted; a failure is
    posted as an error and the set in use stays.

    Setters refuse values that are not finite with olv::Exception
    "<what> is not finite", changing nothing.

    Threads: setters and blocks are serialised by the caller (the OSC
    receiver runs at the start of a block); no lock of its own besides the
    engine lock taken by an asynchronous install. */
class BinauralPanning : public Pan, public HrtfLoader::Client
{
public:
    static constexpr float speedOfSound = 343.2f;
    static constexpr float defaultHeadRadius = 0.0875f;

    BinauralPanning (unsigned numInputs, unsigned numOutputs);
    ~BinauralPanning() override;

    /** "left", "right"; "dumpout" below 0 or from numOutputs on. */
    std::string getOutletDescription (int outlet) const override;
    bool isTwoDimensional() const override { return false; }

    /** Stored here and in the ITD models; nothing is recomputed. */
    void setHeadRadius (float metres) override;
    float getHeadRadius() const noexcept { return headRadius; }
    using Pan::setItdType;
    void setItdType (const InterauralTimeDifference::Type& t) override;
    InterauralTimeDifference::Type getItdType() const override { return itd.getType(); }
    void setListenerPosition (const olv::Point3& position) override;
    const olv::Point3& getListenerPosition() const override { return listenerPosition; }
    /** Stores the normalised quaternion. */
    void setListenerOrientation (const olv::Quaternion& orientation) override;
    const olv::Quaternion& getListenerOrientation() const override { return listenerOrientation; }
    using Pan::setItdLatencyMode;
    void setItdLatencyMode (const InterauralTimeDifference::LatencyMode& mode) override;
    InterauralTimeDifference::LatencyMode getItdLatencyMode() const override { return itd.getLatencyMode(); }
    /** Nothing here. */
    virtual void setFirMode (const olv::Fir::Mode& mode);

    /** Source i relative to the listener, in head coordinates. */
    const olv::Point3& getRelativePosition (unsigned i) const noexcept { return relativePositions[i]; }

    /** Queues a load of the name for the panners that take sets (true when
        queued, false after posting the refusal); nothing for the others
        (true). Never allocates on the calling thread. */
    bool requestHrtf (const olv::String& name);

    // HrtfLoader::Client, on the loader's thread.
    void hrtfLoaded (std::unique_ptr<HrtfData> set, HrtfLoader::Kind kind) override;
    void hrtfLoadFailed (const std::string& message, HrtfLoader::Kind kind) override;

protected:
    /** The head-relative position, then updateSourceDirection. */
    void updateSource (unsigned source, const olv::Point3& position, bool immediate) override;
    virtual void updateSourceDirection (unsigned source, const olv::Point3& headRelative, bool immediate,
                                        bool force) = 0;

    /** True for the panners that take HRTF sets (installSet then applies
        the acceptance rule). */
    virtual bool takesHrtfSets() const noexcept { return false; }
    /** Takes ownership of the candidate: false (deleted, nothing changed)
        when refused. Runs under the engine lock. */
    virtual bool installSet (std::unique_ptr<HrtfData> set);
    /** The acceptance rule: binaural architecture, 2 channels, BiquadCells
        or FIR. */
    static bool isAcceptable (const HrtfData& set) noexcept;
    /** The coefficients per ear of a set, 36 when it reports 0. */
    static unsigned coefficientCount (const HrtfData& set) noexcept;
    /** Makes sure the loader's thread exists (constructors, main thread). */
    void prepareLoader();
    /** Drops queued loads and waits for a running one: every panner that
        takes sets calls it first in its destructor. */
    void cancelLoads();

    olv::Point3Array relativePositions;
    olv::Point3 listenerPosition;
    olv::Quaternion listenerOrientation;
    float headRadius = defaultHeadRadius;
    InterauralTimeDifference itd;

private:
    std::atomic<bool> loaderUsed { false };
};
} // namespace Vort
