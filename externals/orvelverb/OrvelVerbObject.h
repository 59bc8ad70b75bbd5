#pragma once
/** The orvelverb~ Max class: the record of one object and the class's
    entry points. The object owns one Vort::OrvelVerb; it has numsources
    signal inlets (which also take the messages), numspeakers signal outlets
    and the dump outlet at the right. The three counts are fixed once the
    engine is built; every other parameter is an attribute stored here and
    pushed into the engine with the stored values.

    Positions are xyz triples in metres (x right, y front, z up). Everything
    runs on Max's main thread except orvelverb_perform64 (audio thread). */

#include "platform/maxhost/MaxApi.h"

#include <cstdint>

namespace Vort
{
class OrvelVerb;
}

/** Room for 250 positions of three coordinates. */
constexpr long kOrvelVerbMaxCoordinates = 750;
/** Room for the late delays (numinternals of them are used). */
constexpr long kOrvelVerbMaxDelays = 250;

/** The record of an orvelverb~ object (allocated zero-filled by Max). */
struct t_orvelverb
{
    t_pxobject ob;

    // documentation attributes (storage only)
    t_symbol* classdescription;
    t_symbol* classdigest;
    t_symbol* externalversion;
    t_symbol* classseealso;

    int32_t mute;   ///< 0 or 1
    int32_t bypass; ///< 0 or 1
    float automute; ///< seconds

    Vort::OrvelVerb* engine; ///< owned; null until built
    uint8_t built;           ///< set once the engine is built and configured

    uint32_t speakerCoordinateCount; ///< 3 x numspeakers
    uint32_t sourceCoordinateCount;  ///< 3 x numsources
    uint32_t numsources;
    uint32_t numspeakers;
    uint32_t numinternals; ///< also the element count of delays

    float sourcespositions[kOrvelVerbMaxCoordinates];
    float speakerspositions[kOrvelVerbMaxCoordinates];

    float gain; ///< dB
    float tr0;  ///< s
    float trl, trm, trh;
    float fl, fh;   ///< Hz
    float airfreq;  ///< Hz
    int32_t air;      ///< 0 or 1
    int32_t infinite; ///< 0 or 1
    float modaldensity;

    float delays[kOrvelVerbMaxDelays]; ///< ms

    float direct[6]; ///< G0 Gl Gm Gh (dB) fl fh (Hz)
    float room[6];
    float early[6];
    float cluster[6];

    float early_start, early_end, early_distr, early_width, early_shape;
    float cluster_start, cluster_end, cluster_distr;
    float reverb_start;

    void* errorClock; ///< armed by a failed block: hands its error to the main thread
    void* errorQelem; ///< posts that failure on the main thread
};

/** Registers the class "orvelverb~" (what the external's main runs); 0. */
int orvelverb_main();
/** The registered class (null before orvelverb_main). */
t_class* orvelverb_getclass();

// creation, destruction and signal (OrvelVerbObject.cpp)
void* orvelverb_new (t_symbol* s, long ac, t_atom* av);
void orvelverb_free (t_orvelverb* x);
Vort::OrvelVerb* orvelverb_build (t_orvelverb* x);
void orvelverb_dsp64 (t_orvelverb* x, t_object* dsp64, short* count, double samplerate, long maxvectorsize, long flags);
void orvelverb_perform64 (t_orvelverb* x, t_object* dsp64, double** ins, long numins, double** outs, long numouts,
                          long sampleframes, long flags, void* userparam);
void orvelverb_assist (t_orvelverb* x, void* b, long io, long index, char* text);
void orvelverb_clear (t_orvelverb* x);

// messages (OrvelVerbMessages.cpp), setters and internal operations (OrvelVerbSetters.cpp)
void orvelverb_reverb (t_orvelverb* x, t_symbol* s, long ac, t_atom* av);
void orvelverb_source (t_orvelverb* x, t_symbol* s, long ac, t_atom* av);
void orvelverb_speaker (t_orvelverb* x, t_symbol* s, long ac, t_atom* av);
void orvelverb_speakers (t_orvelverb* x, t_symbol* s, long ac, t_atom* av);
void orvelverb_postdspstate (t_orvelverb* x);
t_max_err orvelverb_attrset (t_orvelverb* x, t_object* attr, long ac, t_atom* av);
t_max_err orvelverb_setautomute (t_orvelverb* x, t_object* attr, long ac, t_atom* av);
/** Setter of mute and bypass: Max's own storing, refusing numbers that are not finite. */
t_max_err orvelverb_setswitch (t_orvelverb* x, t_object* attr, long ac, t_atom* av);

void orvelverb_updatereverb (t_orvelverb* x);
void orvelverb_updatestructure (t_orvelverb* x);
void orvelverb_updatesource (t_orvelverb* x, int32_t index);
void orvelverb_updatespeakers (t_orvelverb* x);
void orvelverb_setdelays (t_orvelverb* x, long ac, t_atom* av);

/** Posts a caught exception: library exceptions with libraryFormat
    ("%s" or "exception : %s"), other standard ones with "out of memory : %s",
    anything else "unknown exception". Call inside a catch block. */
void orvelverb_postexception (t_object* x, const char* libraryFormat, bool asBug = false);
