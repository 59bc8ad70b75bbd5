#pragma once

#include "dsp/common/Random.h"
#include "dsp/containers/AudioBuffer.h"
#include "dsp/containers/Vector.h"
#include "dsp/dsp/AudioProcessorWithOscInAudioInterrupt.h"
#include "dsp/dsp/filters/HLShelfParameters.h"
#include "dsp/dsp/multichannel/MultiFadedHLShelf.h"
#include "dsp/geometry/Point3.h"
#include "dsp/geometry/Point3Array.h"
#include "dsp/math/Ramp.h"
#include "dsp/osc/OscBundle.h"
#include "dsp/osc/OscMessage.h"
#include "space/pan/Pan.h"
#include "space/reverb/Cluster.h"
#include "space/reverb/Delgen.h"
#include "space/reverb/Early.h"
#include "space/reverb/Reverb.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

namespace Vort
{
/** The room reverberator: numSources source signals in, numSpeakers
    loudspeaker signals out, numInternals channels in the room stages.

    Each source passes the direct filter and is panned onto the loudspeakers
    with a 1/d^2 distance gain; the same filtered sources, each with a 1/d
    send, are summed into a one-channel room bus that feeds, through the room
    filter, the early, cluster and late stages in series. The early taps are
    weighted, folded onto two channels and panned as a pair of images either
    side of the source set last; the cluster and late outputs are mixed on
    numInternals channels and spread by a diffuse panner. The direct, early,
    cluster and late gains ramp over 100 ms, the distance gains over 30 ms;
    every gain is constant over a block.

    Threads. Structural changes (configure, setSpeakersPositions, clear, the
    rate and block-size hooks, completeTransitions) run under the engine
    lock; the block driver try-locks it and outputs silence for a block it
    cannot get. The other setters run on the main thread, store the parameter
    record at once and hand their values (with delay sets and tap gains
    already computed) to the audio thread through a pending-change record
    that each block picks up at its start with a try-lock, so they never
    silence a block. Called on the audio thread at block start (OSC delivery,
    which already holds the engine lock) they apply directly. Every setter
    leaves the state unchanged when given a value that is not finite. */
class OrvelVerb : public olv::AudioProcessorWithOscInAudioInterrupt
{
public:
    /** The early block: times in ms, width in degrees. */
    struct EarlyParameters
    {
        float start = 22.22f, end = 39.71f, distribution = 0.5f, width = 30.0f, shape = 0.5f;
        olv::HLShelfParameters filter;
    };

    /** The cluster block: times in ms. */
    struct ClusterParameters
    {
        float start = 42.47f, end = 105.64f, distribution = 0.5f;
        olv::HLShelfParameters filter;
    };

    /** The parameter record: what was last set. Gains in dB, times in ms
        unless said otherwise (tr0 in s; trl, trm, trh relative to tr0). */
    struct Parameters
    {
        olv::HLShelfParameters direct, room;
        EarlyParameters early;
        ClusterParameters cluster;
        float tr0 = 1.995f, reverbStart = 95.37f, modalDensity = 0.86f, reverbGain = 0.0f;
        float trl = 1.0f, trm = 1.0f, trh = 0.5f, fl = 250.0f, fh = 8000.0f;
        bool airAbsorption = true;
    };

    /** Builds every member for numInternals (2..16) room channels, with 6
        inputs and outputs until configure; unconfigured, air absorption on.
        Allocates. */
    explicit OrvelVerb (unsigned numInternals);
    ~OrvelVerb() override;

    // ===== main thread: configuration =======================================

    /** True for 1..64 sources, 1..64 loudspeakers, 2..16 internals and a
        loudspeaker count the chosen panner type supports (angular below 3
        loudspeakers, vbap2d from 3). */
    static bool isConfigurationSupported (unsigned numSources, unsigned numSpeakers, unsigned numInternals);

    /** The first successful call fixes the counts, makes the panners, sets the
        default layouts and the source positions; every call then applies the
        rate (Hz) and block size (samples) and clears the state. Later calls
        ignore the counts. Takes the engine lock; allocates. */
    void configure (float sampleRate, unsigned bufferSize, unsigned numSources, unsigned numSpeakers);

    /** Whether configure has made all three panners. */
    bool isConfigured() const;

    // ===== main thread: parameters (each refuses non-finite input) =========

    /** G0 ramps the direct gain; the rest crossfades the direct filter. */
    void setDirectFilterParameters (const olv::HLShelfParameters&);
    /** All six values to the room filter (its G0 stays in the filter). */
    void setRoomFilterParameters (const olv::HLShelfParameters&);
    /** G0 ramps the early gain; the rest crossfades the early filter. */
    void setEarlyFilterParameters (const olv::HLShelfParameters&);
    /** G0 ramps the cluster gain; the rest crossfades the cluster filter. */
    void setClusterFilterParameters (const olv::HLShelfParameters&);
    /** Early start (ms); early then cluster delays. */
    void setEarlyStart (float ms);
    /** Early end (ms); early then cluster delays. */
    void setEarlyEnd (float ms);
    /** Early distribution (centroid); early then cluster delays. */
    void setEarlyDistribution (float);
    /** Early width (degrees) between the two early images; every source again. */
    void setEarlyWidth (float degrees);
    /** Early shape; the tap gains. */
    void setEarlyShape (float);
    /** Cluster start (ms); cluster then late delays. */
    void setClusterStart (float ms);
    /** Cluster end (ms); cluster then late delays. */
    void setClusterEnd (float ms);
    /** Cluster distribution (centroid); cluster then late delays. */
    void setClusterDistribution (float);
    /** Reverb start (ms); late delays. */
    void setReverbStart (float ms);
    /** Modal density (factor); late delays. */
    void setModalDensity (float);
    /** The reverb gain (dB), then tr0, trl, trm, trh, fl, fh to the late stage. */
    void setReverbParameters (const Vort::Reverb::DecayParameters&, float gainDb);
    /** The reverb gain ramps to 10^(dB/20) over 100 ms. */
    void setReverbGain (float dB);
    /** Stored; the late stage's air filters on or off. */
    void setAirAbsorption (bool);
    /** The late stage's air cutoff (Hz); not in the record. */
    void setAirCutoff (float hz);
    /** The late stage's infinite decay; not in the record. */
    void setInfinite (bool);
    /** Source index (below numSources) at p (metres): direct panner, the
        early pair at +-width/2, the distance gains 1/d^2 and 1/d over 30 ms
        with d held in 0.3..100 m. A point without a finite length
        (Point3::hasFiniteLength) or an index past the sources changes nothing. */
    void setSourcePosition (unsigned index, const olv::Point3&);
    /** numSpeakers points to the direct and early panners. Takes the engine
        lock (structural). */
    void setSpeakersPositions (const olv::Point3Array&);

    /** Finishes every running transition at its target at once: the four gain
        ramps, the distance ramps, the filters' crossfades, the stages' delay
        glides and the late stage's decay glide (pending changes applied
        first). The owner calls it when an object's creation is done, so that
        a new object's first block is not silent and its first 100 ms do not
        fade in. Main thread, engine lock. */
    void completeTransitions();

    // ===== queries (main thread) ============================================

    unsigned getNumInternals() const;
    unsigned getNumSources() const;
    unsigned getNumSpeakers() const;
    /** The record: what was last set. */
    const Parameters& getParameters() const;
    const olv::Point3Array& getSourcePositions() const;
    const olv::Point3Array& getSpeakersPositions() const;
    /** The early tap gains last computed (numInternals values). */
    const olv::Vector<float>& getTapGains() const;
    const Vort::Pan* getDirectPanner() const;
    const Vort::Pan* getEarlyPanner() const;
    const Vort::Pan* getDiffusePanner() const;
    const Vort::Early& getEarly() const;
    const Vort::Cluster& getCluster() const;
    const Vort::Reverb& getReverb() const;

    /** The engine's lean paths (shelves that are a copy skipped, one-sample
        blocks in one pass), on by default; off, every block takes the
        general path (the same samples, for comparisons). */
    void setLeanPathsEnabled (bool on) noexcept
    {
        leanPathsEnabled = on;
        leanShelves = 1;
    }

    /** Destination channel (i mod d) gets source channel (i mod m) x gain for
        i < max(d, m): written while i < min(d, m), added afterwards; over the
        smaller of the two sample counts. */
    static void foldChannels (olv::AudioBuffer<float>& destination, const olv::AudioBuffer<float>& source,
                              float gain);

    // ===== audio thread =====================================================

    /** Picks up the pending changes (try-lock), then delivers the pending OSC
        bundle. */
    void preProcess (float** outputs, float** inputs, unsigned n) override;

    /** One block; inputs and outputs may be the same vectors. Never allocates. */
    void process (float** outputs, float** inputs, unsigned n) override;

    /** "source #" i+1 for a source, else "". */
    std::string getInletDescription (int i) const override;
    /** "speaker #" i+1 for a loudspeaker, else "dumpout". */
    std::string getOutletDescription (int i) const override;

    // ===== OSC ==============================================================

    /** The `/dsp` and generic addresses, the filter blocks, the single values
        of the state (all but the counts), and the counts "/source/number",
        "/speaker/number" and "/numinternals": taken when they equal the
        object's, refused otherwise with "cannot change ADDRESS from N to M".
        Every row of getState reads back. */
    bool processOscMessage (const olv::OSCMessage& message, int& origin) override;
    /** The 27-element state bundle. */
    olv::OSCBundle getState() const override;

protected:
    void sampleRateChanged (float) override;
    void bufferSizeChanged (unsigned) override;
    void clearState() override;

private:
    struct Pending;
    enum GainIndex { directIndex = 0, earlyIndex, clusterIndex, lateIndex };
    enum DecayIndex { tr0Index = 0, trlIndex, trmIndex, trhIndex, flIndex, fhIndex };

    // main thread: setter steps
    void updateEarlyDelays();
    void updateClusterDelays();
    void updateReverbDelays();
    void updateTapGains();
    void applyDirectFilter();
    void applyRoomFilter();
    void applyEarlyFilter();
    void applyClusterFilter();
    void setDecayValue (DecayIndex index, float value);
    bool applyingDirectly() const noexcept;
    template <typename Write, typename Apply>
    void handOver (Write&& write, Apply&& apply);

    // audio side: the changes themselves
    void applyGain (GainIndex index, float linear) noexcept;
    void applyFilter (unsigned index, const olv::HLShelfParameters& p);
    void applyDecay (DecayIndex index, float value);
    void applyAirCutoff (float hz);
    void applyDelays (unsigned stage, const olv::Vector<float>& delaysMs);
    bool applySource (unsigned index, const olv::Point3& p, float directTarget, float roomTarget);
    bool applyEarlyPair (const olv::Point3& left, const olv::Point3& right);
    /** Takes the pending changes when some were posted: the audio thread's
        check of every block is this one read. */
    void applyPending (bool waitForRecord)
    {
        if (pendingDirty.load (std::memory_order_acquire))
            applyPendingChanges (waitForRecord);
    }
    void applyPendingChanges (bool waitForRecord);
    olv::Ramp& gainRamp (GainIndex index) noexcept;
    olv::MultiFadedHLShelf& filterOf (unsigned index) noexcept;

    // audio thread
    void pointWorkChannels() noexcept;
    /** A host block that is not one chunk of a configured engine: in
        chunks, or silence. */
    void processPieces (float** outputs, float** inputs, unsigned n);
    void processChunk (float** outputs, float** inputs, unsigned offset, unsigned n);
    /** processChunk (outputs, inputs, 0, 1), to the bit, while the gains are
        kept and every shelf is a copy. */
    void processSample (float** outputs, float** inputs) noexcept;
    /** True when the gains are kept, the lean paths on and each shelf keeps
        a steady unit gain, then leanShelves is the count read before the
        shelves were asked; otherwise false (leanShelves odd). */
    bool keepLeanShelves() noexcept;
    /** processChunk (outputs, inputs, 0, n) when the block is one chunk of a
        configured engine, otherwise processPieces. */
    void processChunkOrPieces (float** outputs, float** inputs, unsigned n);
    /** A one-sample block whose key changed since the last lean pass: the
        lean pass again if keepLeanShelves holds, otherwise the chunk. */
    void processSampleAskingShelves (float** outputs, float** inputs);
    /** process after the pending changes: the chunk, the lean sample or the pieces. */
    void processTaken (float** outputs, float** inputs, unsigned n);
    /** applyPendingChanges (false), then processTaken. */
    void processAfterPending (float** outputs, float** inputs, unsigned n);
    static void foldChannelPointers (float* const* destination, unsigned d, const float* const* source, unsigned m,
                              float gain, unsigned n) noexcept;

    unsigned numInternals;
    Parameters parameters;
    Early early;
    Cluster cluster;
    Reverb reverb;
    std::unique_ptr<Pan> directPanner, earlyPanner, diffusePanner;
    /** Every change of the four shelves below adds 2 (alsoCountChangesOn). */
    std::atomic<std::uint32_t> shelfChanges { 0 };
    /** shelfChanges when a one-sample block last found the gains kept, the
        lean paths on and the four shelves keeping a steady unit gain (each
        hasKeptSteadyUnitGain); odd (never a count) at first and whenever
        the gains are no longer kept (dropKeptGains) or the lean paths are
        switched. Audio thread. */
    std::uint32_t leanShelves = 1;
    olv::MultiFadedHLShelf directFilter, roomFilter, earlyFilter, clusterFilter;
    olv::Ramp directGain, earlyGain, clusterGain, reverbGain;
    olv::AudioBuffer<float> filteredSources, roomBus, earlyPair, mix, earlyTaps, clusterOutput, lateOutput;
    Delgen earlyDelgen, clusterDelgen, reverbDelgen;
    bool configured = false;
    bool leanPathsEnabled = true;
    olv::Vector<olv::Ramp> directDistanceGains, roomDistanceGains;
    olv::Point3Array sourcePositions, speakerPositions;
    olv::Vector<float> tapGains;       // main side: what the last update computed
    olv::Vector<float> earlyDelaysMs;  // main side: the early delays last computed
    olv::CRandom random { 0 };

    // audio side
    olv::Vector<float> audioTapGains;
    olv::Vector<float> appliedEarlyDelays, appliedClusterDelays, appliedReverbDelays; // ms, as handed to the stages
    olv::HLShelfParameters appliedFilters[4];
    olv::Point3 appliedPair[2];
    olv::Vector<float*> inputTable, outputTable;
    olv::Vector<const float*> tapViews; ///< the early taps as the block's stages read them
    /** The work buffers' channel tables and their common length, pointed
        again after every reshape (pointWorkChannels). */
    struct WorkChannels
    {
        float** sources = nullptr;
        float** room = nullptr;
        float** taps = nullptr;
        float** clustered = nullptr;
        float** late = nullptr;
        float** pair = nullptr;
        float** mixed = nullptr;
        unsigned samples = 0;
        /** The longest chunk: the room bus's length, at least 1. */
        unsigned chunk = 1;
    } work;
    /** The block gains while every gain ramp rests on its target: the
        products processChunk takes, computed once (kept while valid; any
        change to a ramp, the rate or the layout clears valid). Valid only
        after a chunk of a configured engine, with its counts: configure
        clears it, and so does a count changed behind its back (the base
        sets the rate again, sampleRateChanged). */
    struct KeptGains
    {
        static constexpr unsigned capacity = 64; ///< the most sources
        bool valid = false;
        float early = 0.0f, cluster = 0.0f, late = 0.0f; ///< Ge, Gc, Gr (Gd is in directs)
        float sends[capacity];   ///< the room sends
        float directs[capacity]; ///< each source's direct distance gain times Gd
        /** Gc four times, then Gr four times, for the lanes of the lean
            pass's mix (filled when the lean pass's key is set). */
        alignas (16) float mixLanes[8];
    } kept;
    /** The kept gains no longer hold (a ramp, the rate or the layout
        changes): kept.valid and the lean pass's key cleared. */
    void dropKeptGains() noexcept
    {
        kept.valid = false;
        leanShelves = 1;
    }
    /** True when every gain ramp rests on its target, to the bit. */
    bool gainRampsAtRest() const noexcept;
    /** The block's gains from the ramps (each stepped by the block) into
        kept, valid afterwards when every ramp rests on its target. */
    void takeGains (unsigned numSources, unsigned n) noexcept;
    float internalScale = 1.0f;         ///< sqrt (1 / numInternals)
    float sourceScale = 1.0f;           ///< sqrt (numSources), from configure
    std::atomic<float> reportedAirCutoff { 0.0f };

    std::unique_ptr<Pending> pending;
    mutable std::mutex pendingMutex;
    /** Set by every hand-over, cleared once the audio thread took everything. */
    std::atomic<bool> pendingDirty { false };
};

} // namespace Vort
