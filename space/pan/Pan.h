#pragma once

#include "dsp/ambisonics/Ambisonics.h"
#include "dsp/containers/Vector.h"
#include "dsp/dsp/AudioProcessorWithOscInAudioInterrupt.h"
#include "dsp/dsp/delays/Delay.h"
#include "dsp/dsp/filters/Crossfade.h"
#include "dsp/geometry/Point3.h"
#include "dsp/geometry/Point3Array.h"
#include "dsp/geometry/Quaternion.h"
#include "space/hoa/HoaEncodingVector.h"
#include "space/hrtf/HrtfData.h"
#include "space/hrtf/HrtfInfos.h"
#include "space/pan/InterauralTimeDifference.h"
#include "space/pan/PanOSCReceiver.h"
#include "space/pan/SpreadByDirection.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Vort
{
/** The interface of every panner: an audio processor that renders numInputs
    source signals onto numOutputs outputs (loudspeaker feeds, the two ears of
    a listener, or ambisonic channels) from per-source positions and the
    loudspeaker layout. Positions are metres, x right, y front, z up; angles
    at this interface are degrees.

    A position or layout change is turned into gains, filters or delays at once
    (updateSource, updateSpeakers); the per-block operations only play back
    what was prepared. Two per-block forms: process replaces the outputs,
    processAccumulate adds into outputs that the owner has cleared.

    Operations that a panner family does not use keep the behaviour of this
    class: setters do nothing, getters give fixed defaults.

    Threads. The setters that change a row or a table (source positions,
    layout, spread, interpolation time) check their arguments first, then take
    the engine lock, which the block driver try-locks (silencing a block it
    cannot get). An owner that runs processAccumulate itself holds its own
    lock around both. After construction neither updateSource, updateSpeakers
    nor the block paths allocate. */
class Pan : public olv::AudioProcessorWithOscInAudioInterrupt
{
public:
    /** The panning types. */
    enum Type : int32_t
    {
        binaural = 0, xy, ms, ab, stereopan, surround, panr, angular, vbap2d, vbip2d, vbap, vbip, dbap, dbap3d,
        bformat, hoa2d, hoa3d, vdbap, nfchoa2d, nfchoa3d, spcap, knn, subwoofers, aep2d, aep3d, null
    };

    /** The variants of a type. */
    enum SubType : int32_t
    {
        direct = 0, early, diffuse, nearfield, sphericalheadmodel, snowmanmodel, continuous
    };

    /** Every source at (0, 1, 0), every loudspeaker at the origin, no source
        muted, type null, subtype direct. Allocates. */
    Pan (unsigned numInputs, unsigned numOutputs);
    ~Pan() override;

    //==================================================================
    // audio thread

    /** Adds the panned sources into out (numOutputs channels of n samples);
        never clears it. */
    virtual void processAccumulate (float** out, float** in, unsigned n) = 0;

    //==================================================================
    // main thread (or the audio thread through the OSC receiver)

    /** Time over which changes are smoothed, ms. */
    virtual void setInterpolationTime (float ms);
    virtual float getInterpolationTime() const { return 0.0f; }
    /** Fractional-delay interpolation of the panner's delays. */
    virtual void setDelayInterpolationMode (const olv::Delay::InterpolationMode& mode);
    virtual olv::Delay::InterpolationMode getDelayInterpolationMode() const { return olv::Delay::allpass; }
    /** DBAP panners only. */
    virtual void setDbapMode (const int32_t& mode);
    /** Spread of one source, percent 0..100. Throws olv::Exception "spread is
        not finite" for NaN or infinity. */
    virtual void setSourceSpread (unsigned source, float percent);
    /** Spread of every source (DBAP). */
    virtual void setSpread (float percent);
    /** Every entry (DBAP). */
    virtual void setSpreadByDirection (const SpreadByDirection& values);
    /** Entry i (DBAP). */
    virtual void setSpreadByDirection (unsigned i, const SpreadByDirection& values);
    /** True for every panner of the amplitude branch. */
    virtual bool isAmplitudePanning() const { return false; }
    virtual olv::Ambisonics::Normalization getNormalization() const { return olv::Ambisonics::Normalization::SN3D; }
    virtual void setNormalization (const olv::Ambisonics::Normalization& normalization);
    /** NFC-HOA panners only. */
    virtual void setNfcStagesActive (bool active);
    /** NFC-HOA panners only; metres. */
    virtual void setNfcReferenceRadius (float metres);
    /** "precise" or "fast". */
    virtual void setEncodingMode (const olv::String& name);
    virtual void setEncodingMode (const HoaEncodingVector::Mode& mode);
    /** Loads and installs an HRTF set; false when the panner takes none. */
    virtual bool loadHrtf (const olv::String& nameOrPath);
    /** Installs a copy of a set; false when the panner takes none. */
    virtual bool setHrtf (const HrtfData& set);
    /** Percent. */
    virtual void setItdScaling (float percent);
    virtual float getItdScaling() const { return 100.0f; }
    /** The infos of the installed set; the shared default infos here. */
    virtual const HrtfInfos& getHrtfInfos() const { return HrtfInfos::getDefault(); }
    /** Metres. */
    virtual void setHeadRadius (float metres);
    /** Metres; snowman model only. */
    virtual void setTorsoRadius (float metres);
    /** Metres; snowman model only. */
    virtual void setNeckHeight (float metres);
    /** Parses the name, then calls the enumeration form. */
    void setItdType (const olv::String& name);
    virtual void setItdType (const InterauralTimeDifference::Type& type);
    virtual InterauralTimeDifference::Type getItdType() const { return InterauralTimeDifference::measurement; }
    virtual void setListenerPosition (const olv::Point3& position);
    /** The shared origin here. */
    virtual const olv::Point3& getListenerPosition() const { return olv::Point3::zero(); }
    virtual void setListenerOrientation (const olv::Quaternion& orientation);
    /** The shared identity here. */
    virtual const olv::Quaternion& getListenerOrientation() const { return olv::Quaternion::identity(); }
    /** Parses the name, then calls the enumeration form. */
    void setItdLatencyMode (const olv::String& name);
    virtual void setItdLatencyMode (const InterauralTimeDifference::LatencyMode& mode);
    virtual InterauralTimeDifference::LatencyMode getItdLatencyMode() const
    {
        return InterauralTimeDifference::fixedlatency;
    }
    /** Crossfade time of filter changes, ms. */
    virtual void setCrossfadeDuration (float ms);
    virtual float getCrossfadeDuration() const { return 0.0f; }
    /** Shape of filter crossfades. */
    virtual void setCrossfadeType (const olv::Crossfade::Type& type);
    virtual olv::Crossfade::Type getCrossfadeType() const { return olv::Crossfade::linear; }
    /** KNN panner only. */
    virtual void setSourceNeighbourCount (unsigned source, unsigned k);
    /** Whether the panner works in the horizontal plane only. */
    virtual bool isTwoDimensional() const = 0;
    /** Empties the list, then "panning type : " and "panning subtype : "
        with the names. */
    virtual void getInfoLines (std::vector<olv::String>& lines) const;

    //==================================================================
    /** Stores the position and calls updateSource, unless it equals the stored
        one exactly and force is false. immediate asks for a jump instead of a
        glide. Throws olv::Exception "source position is not finite", changing
        nothing, for a position without a finite length (see
        Point3::hasFiniteLength). Takes the engine lock. */
    void setSourcePosition (unsigned source, const olv::Point3& position, bool immediate, bool force);
    /** The same, not immediate. */
    void setSourcePosition (unsigned source, const olv::Point3& position, bool force)
    {
        setSourcePosition (source, position, false, force);
    }
    /** Copies the layout and always calls updateSpeakers, which may throw the
        panner's rejection. Refuses, storing nothing, a layout whose size is not
        numOutputs ("cannot set the loudspeaker positions: P points for N
        outputs") or holding a non-finite coordinate ("loudspeaker position is
        not finite"). Takes the engine lock. */
    void setSpeakersPositions (const olv::Point3Array& speakers);
    /** updateSource for every source at its stored position, not immediate. */
    void refreshAllSources();

    /** Replace one angle (degrees) of the listener orientation, keeping the
        other two. */
    void setListenerYaw (float degrees);
    void setListenerPitch (float degrees);
    void setListenerRoll (float degrees);

    const olv::Point3Array& getSourcePositions() const noexcept { return sourcePositions; }
    const olv::Point3Array& getSpeakersPositions() const noexcept { return speakerPositions; }
    /** 1 when source i is muted. */
    bool isSourceMuted (unsigned i) const noexcept { return sourceMuted[i] != 0; }
    /** Mutes or unmutes source i (the OSC receiver's "/source/i/mute"). */
    void setSourceMuted (unsigned i, bool muted) noexcept { sourceMuted[i] = muted ? 1 : 0; }
    const Type& getType() const noexcept { return type; }
    const SubType& getSubType() const noexcept { return subType; }
    olv::String getTypeName() const { return typeToString (type); }
    olv::String getSubTypeName() const { return subTypeToString (subType); }
    /** Converts the name (linear outside the table) and calls setCrossfadeType. */
    void setCrossfadeTypeByName (const olv::String& name);
    /** Converts the name (linear outside the table) and calls setDelayInterpolationMode. */
    void setDelayInterpolationModeByName (const olv::String& name);
    olv::String getCrossfadeTypeName() const { return olv::Crossfade::toString (getCrossfadeType()); }
    olv::String getDelayInterpolationModeName() const
    {
        return olv::Delay::interpolationModeToString (getDelayInterpolationMode());
    }
    olv::String getItdTypeName() const { return InterauralTimeDifference::typeToString (getItdType()); }
    olv::String getItdLatencyModeName() const
    {
        return InterauralTimeDifference::latencyModeToString (getItdLatencyMode());
    }

    /** The written names ("null" outside the tables). */
    static olv::String typeToString (const Type& value);
    static olv::String subTypeToString (const SubType& value);

    /** A new panner of that type and variant for the counts; the caller owns
        it. Counts the kind cannot serve give a NullPanning (type null, subtype
        direct); never null. A constructor's exception reaches the caller. */
    static Pan* createPanner (unsigned numInputs, unsigned numOutputs, const Type& type, const SubType& subType);
    /** Whether a panner of that type can serve n outputs. */
    static bool isNumberOfSpeakersSupported (const Type& type, unsigned n);
    /** The type of an accepted name, case ignored; null otherwise. */
    static Type typeFromString (const olv::String& name);
    /** The variant of an accepted name, case ignored; direct otherwise. */
    static SubType subTypeFromString (const olv::String& name);

    //==================================================================
    // OSC: handed to the receiver
    bool processOscMessage (const olv::OSCMessage& message, int& origin) override;
    olv::OSCBundle getState() const override;
    void willLoadPreset() override {}
    void didLoadPreset() override {}

protected:
    /** Recompute one source for a new position. */
    virtual void updateSource (unsigned source, const olv::Point3& position, bool immediate) = 0;
    /** The layout changed; rebuild what depends on it and recompute every
        source. May throw olv::Exception for a layout the panner cannot use. */
    virtual void updateSpeakers (const olv::Point3Array& speakers);

    /** Throws olv::Exception "<what> is not finite" unless value is finite. */
    static void checkFinite (float value, const char* what);

    olv::Point3Array sourcePositions;
    olv::Point3Array speakerPositions;
    olv::Vector<int16_t> sourceMuted;
    Type type = null;
    SubType subType = direct;
    PanOSCReceiver oscReceiver;

    friend class PanOSCReceiver;

private:
    /** The name dictionaries (lower-case keys), built once on first use. */
    static const std::map<std::string, Type>& typeDictionary();
    static const std::map<std::string, SubType>& subTypeDictionary();
};
} // namespace Vort
