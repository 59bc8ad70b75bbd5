// Creation, destruction, signal set-up, perform and assistance of tessel~.

#include "externals/tessel/TesselObject.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
constexpr double kTwoPi = 6.283185307179586476925286766559;
// The most bytes tessel_assist writes into the caller's text, the end mark included.
constexpr long kAssistBytes = 512;

// Set by tessel_main, which therefore has to run before tessel_new.
t_class* tesselClass = nullptr;

const char* const kInletTexts[] = { "(signal) Vol Input, (Messages) Control", "(signal) Transposition Input",
                                    "(signal) Frequency Shift Input" };

/** A count argument: a long, or a float read as a long; absent, 0 or another atom gives the default. */
long countArgument (long ac, const t_atom* av, long index, long fallback)
{
    if (index >= ac || (av[index].a_type != A_LONG && av[index].a_type != A_FLOAT))
        return fallback;
    const t_atom_long v = atom_getlong (av + index);
    // The limit comes before the cast, so a huge number cannot wrap into a valid count. Negative
    // numbers are kept and meet the range test in tessel_new.
    return v == 0 ? fallback : (v < -1000000 ? -1000000 : (v > 1000000 ? 1000000 : static_cast<long> (v)));
}

void setRate (t_tessel* x, double sampleRateHz)
{
    // A rate that cannot be used leaves the previous rate and limit in force.
    if (! (std::isfinite (sampleRateHz) && sampleRateHz > 0.0))
        return;
    x->sampleRateHz = sampleRateHz;
    // 1 Hz below half the rate: 44100 gives 22049. tessel_list silences partials at or above it.
    x->frequencyLimitHz = sampleRateHz / 2.0 - 1.0;
}

/** An inlet's first sample as a float; a sample that is not finite counts as
    0, one beyond the float range is held at +-1e30. */
float controlSample (const double* in)
{
    // One sample stands for the whole vector, so transposition and shift change in steps of a
    // vector.
    const double v = in[0];
    if (! std::isfinite (v))
        return 0.0f;
    return static_cast<float> (v > 1e30 ? 1e30 : (v < -1e30 ? -1e30 : v));
}

/** Steps an LFO by one vector and returns its value (0 while its depth is 0). */
float stepLfo (t_tessel_lfo& lfo, const float* table, double pointsPerVector)
{
    // The phase also stands still meanwhile, so the LFO goes on from there when a depth is set.
    if (lfo.depth == 0.0f)
        return 0.0f;
    // Advances by n / rate * frequency of the table, so 1 Hz takes one second for a full turn at
    // any vector size. The wrap keeps the index below inside the table.
    lfo.phase = tessel_wrapphase (lfo.frequencyHz * pointsPerVector + lfo.phase);
    return lfo.depth * table[static_cast<int> (lfo.phase)];
}
} // namespace

int tessel_main()
{
    // A_GIMME hands the arguments over unparsed, which lets tessel_new supply the defaults.
    t_class* c = class_new ("tessel~", reinterpret_cast<method> (tessel_new), reinterpret_cast<method> (tessel_free),
                            sizeof (t_tessel), nullptr, A_GIMME, 0);
    class_addmethod (c, reinterpret_cast<method> (tessel_list), "list", A_GIMME, 0);
    class_addmethod (c, reinterpret_cast<method> (tessel_reset), "reset", 0);
    class_addmethod (c, reinterpret_cast<method> (tessel_set_transpo), "set_transpo", A_FLOAT, 0);
    class_addmethod (c, reinterpret_cast<method> (tessel_set_transpo_lfo_f), "set_transpo_lfo_f", A_FLOAT, 0);
    class_addmethod (c, reinterpret_cast<method> (tessel_set_transpo_lfo_depth), "set_transpo_lfo_depth", A_FLOAT, 0);
    class_addmethod (c, reinterpret_cast<method> (tessel_set_shift), "set_shift", A_FLOAT, 0);
    class_addmethod (c, reinterpret_cast<method> (tessel_set_shift_lfo_f), "set_shift_lfo_f", A_FLOAT, 0);
    class_addmethod (c, reinterpret_cast<method> (tessel_set_shift_lfo_depth), "set_shift_lfo_depth", A_FLOAT, 0);
    class_addmethod (c, reinterpret_cast<method> (tessel_reset_transpo_shift), "reset_transpo_shift", 0);
    // A_CANT marks methods that the host calls itself and that cannot be sent as messages.
    class_addmethod (c, reinterpret_cast<method> (tessel_dsp64), "dsp64", A_CANT, 0);
    class_addmethod (c, reinterpret_cast<method> (tessel_assist), "assist", A_CANT, 0);
    // Adds the signal methods that Max needs, so it comes before the class is registered.
    class_dspinit (c);
    class_register (CLASS_BOX, c);
    tesselClass = c;
    post ("tessel~, version %s", "03/2018 (6)");
    return 0;
}

void* tessel_new (t_symbol* s, long ac, t_atom* av)
{
    (void) s;
    auto* x = static_cast<t_tessel*> (object_alloc (tesselClass));
    if (x == nullptr)
        return nullptr;
    // A null buffer marks an object that is not set up. object_free calls tessel_free, which
    // relies on this for each refusal below.
    x->buffer = nullptr;
    const long partials = countArgument (ac, av, 0, kTesselDefaultPartials);
    const long outputs = countArgument (ac, av, 1, kTesselDefaultOutputs);
    if (partials < kTesselMinPartials || partials > kTesselMaxPartials)
    {
        object_error (&x->ob.z_ob, "tessel~: number of partials must be between %d and %d",
                      static_cast<int> (kTesselMinPartials), static_cast<int> (kTesselMaxPartials));
        object_free (x);
        return nullptr;
    }
    if (outputs < kTesselMinOutputs || outputs > kTesselMaxOutputs)
    {
        object_error (&x->ob.z_ob, "tessel~: number of outputs must be between %d and %d",
                      static_cast<int> (kTesselMinOutputs), static_cast<int> (kTesselMaxOutputs));
        object_free (x);
        return nullptr;
    }
    x->numPartials = partials;
    x->numOutputs = outputs;
    // One block holds the sine table and then one accumulator of kTesselMaxVector floats per
    // output. Sized for the largest vector, it never has to grow when the signal chain is rebuilt.
    const size_t floats = kTesselTablePoints + static_cast<size_t> (kTesselMaxVector) * static_cast<size_t> (outputs);
    x->buffer = reinterpret_cast<float*> (sysmem_newptr (static_cast<t_ptr_size> (floats * sizeof (float))));
    if (x->buffer == nullptr)
    {
        ouchstring ("Could not allocate memory for tessel~");
        object_free (x);
        return nullptr;
    }

    // Done after the last refusal, so z_dsp_free is needed exactly when buffer is not null.
    z_dsp_setup (&x->ob, 3);
    for (long i = 0; i < outputs; ++i)
        outlet_new (x, "signal");
    // One full period with no extra end point: readers cut the phase down to an index and do not
    // interpolate.
    for (int i = 0; i < kTesselTablePoints; ++i)
        x->buffer[i] = static_cast<float> (std::sin (kTwoPi * i / kTesselTablePoints));
    std::memset (x->buffer + kTesselTablePoints, 0, (floats - kTesselTablePoints) * sizeof (float));
    // Clears the whole array, not just the partials in use.
    for (t_tessel_partial& p : x->partials)
        p = { 0.0f, 0.0f, 0.0 };
    // Values to fall back on if sys_getsr gives no usable rate. The limit of 0 then makes
    // tessel_list silence every partial until tessel_dsp64 brings a valid rate.
    x->sampleRateHz = 44100.0;
    x->frequencyLimitHz = 0.0;
    setRate (x, sys_getsr());
    x->transpositionSemitones = 0.0f;
    x->shiftHz = 0.0f;
    x->transpositionLfo = { kTesselDefaultLfoHz, 0.0f, 0.0 };
    x->shiftLfo = { kTesselDefaultLfoHz, 0.0f, 0.0 };
    x->transpositionConnected = 0;
    x->shiftConnected = 0;
    return x;
}

void tessel_free (t_tessel* x)
{
    if (x->buffer == nullptr)
        return; // refused at creation: never set up
    // Takes the object out of the signal chain before the table that the perform routine reads is
    // released.
    z_dsp_free (&x->ob);
    sysmem_freeptr (x->buffer);
    x->buffer = nullptr;
}

void tessel_dsp64 (t_tessel* x, t_object* dsp64, short* count, double samplerate, long maxvectorsize, long flags)
{
    (void) flags;
    // The accumulators have room for kTesselMaxVector samples each, so with a larger vector no
    // perform routine is added.
    if (maxvectorsize > kTesselMaxVector)
    {
        object_error (&x->ob.z_ob, "tessel~: vector size must be at most %d", static_cast<int> (kTesselMaxVector));
        return;
    }
    setRate (x, samplerate);
    // An inlet without a signal is left out of the sums in tessel_perform64.
    x->transpositionConnected = count[1] > 0 ? 1 : 0;
    x->shiftConnected = count[2] > 0 ? 1 : 0;
    // Without a volume signal the object does not perform at all, so its LFOs and phases stand
    // still.
    if (count[0] > 0)
        dsp_add64 (dsp64, &x->ob.z_ob, reinterpret_cast<t_perfroutine64> (tessel_perform64), 0, nullptr);
}

void tessel_perform64 (t_tessel* x, t_object* dsp64, double** ins, long numins, double** outs, long numouts,
                       long sampleframes, long flags, void* userparam)
{
    (void) dsp64, (void) flags, (void) userparam;
    const long n = sampleframes;
    // Guards the three inlet reads, the outlet writes and the size of the accumulators.
    if (numins < 3 || numouts < x->numOutputs || n <= 0 || n > kTesselMaxVector)
        return;

    // 1. Control values of this vector (read before any outlet is written:
    // an inlet may share its buffer with the outlet of the same index).
    float t = x->transpositionSemitones;
    float h = x->shiftHz;
    if (x->transpositionConnected != 0)
        t += controlSample (ins[1]);
    if (x->shiftConnected != 0)
        h += controlSample (ins[2]);
    // 2. A disabled object stands still.
    if (x->ob.z_disabled != 0)
        return;

    // 3. Accumulators.
    const float* table = x->buffer;
    // The accumulators follow the table in the same block, kTesselMaxVector floats apart whatever
    // n is. Only their first n samples are cleared and used.
    float* accumulators = x->buffer + kTesselTablePoints;
    const long outputs = x->numOutputs;
    for (long j = 0; j < outputs; ++j)
        std::memset (accumulators + j * kTesselMaxVector, 0, static_cast<size_t> (n) * sizeof (float));

    // 4. LFOs, stepped once per vector.
    const double pointsPerSecond = kTesselTablePoints / x->sampleRateHz;
    const double pointsPerVector = static_cast<double> (n) * pointsPerSecond;
    // Both LFOs add to the set value and the inlet: semitones here, hertz for the shift.
    t += stepLfo (x->transpositionLfo, table, pointsPerVector);
    h += stepLfo (x->shiftLfo, table, pointsPerVector);

    // 5. Transposition ratio, single precision.
    const float ratio = std::pow (2.0f, t / 12.0f);

    // 6. Partials from the highest number down, round robin over the outputs.
    long sounding = 0;
    // Silent partials are not counted. With two outputs and partials 5, 3 and 2 sounding, 5 goes
    // to the first, 3 to the second and 2 to the first again, so silencing one can move others to
    // another output.
    for (long i = x->numPartials - 1; i >= 0; --i)
    {
        t_tessel_partial& p = x->partials[i];
        const float amplitude = p.amplitude;
        if (amplitude == 0.0f)
            continue;
        float* acc = accumulators + (sounding % outputs) * kTesselMaxVector;
        ++sounding;
        // The ratio is applied before the shift. A negative result is mirrored: 100 Hz at ratio 1
        // with a shift of -150 Hz sounds at 50 Hz. The phase thus only moves upward.
        const double increment = std::fabs ((static_cast<double> (ratio) * p.frequencyHz + h) * pointsPerSecond);
        // Works on a local copy, wrapped before its first use as a table index.
        double phase = tessel_wrapphase (p.phase);
        for (long k = 0; k < n; ++k)
        {
            acc[k] += amplitude * table[static_cast<int> (phase)];
            phase = tessel_wrapphase (phase + increment);
        }
        // Kept so that the next vector continues the wave where this one ends.
        p.phase = phase;
    }

    // 7. Outputs: the volume sample of each index is read before any outlet is written.
    const double* volume = ins[0];
    for (long k = 0; k < n; ++k)
    {
        // A sample that is not finite mutes that one frame. It is read before the inner loop
        // because an outlet may overwrite the same buffer.
        const double v = std::isfinite (volume[k]) ? volume[k] : 0.0;
        for (long j = 0; j < outputs; ++j)
            outs[j][k] = static_cast<double> (accumulators[j * kTesselMaxVector + k]) * v;
    }
}

void tessel_assist (t_tessel* x, void* b, long io, long index, char* text)
{
    (void) b;
    if (text == nullptr)
        return;
    // An unknown inlet or outlet thus leaves an empty text.
    text[0] = '\0';
    // In Max, io 1 asks about an inlet and 2 about an outlet. Indices count from 0, while the
    // outlet text counts from 1.
    if (io == 1 && index >= 0 && index < 3)
        std::snprintf (text, kAssistBytes, "%s", kInletTexts[index]);
    else if (io == 2 && index >= 0 && index < x->numOutputs)
        std::snprintf (text, kAssistBytes, "(signal) Signal Output %ld", index + 1);
}
