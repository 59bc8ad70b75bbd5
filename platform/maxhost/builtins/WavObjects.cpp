// readwav~ and writewav~: WAV files through libsndfile.
//
// readwav~ FILE      loads FILE at creation (its rate must be the host's),
//                    one signal outlet per channel; plays from its first
//                    vector on, then silence.
// writewav~ FILE CH  CH signal inlets (default 1); records while the chain
//                    runs and rewrites FILE (32-bit float WAV) at each stop.
//
// readwav~ reads through libsndfile; writewav~ writes its files itself.

#include "platform/maxhost/Host.h"

#include <sndfile.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
// Needs x86-64 and GCC or Clang because interleaveWide uses their target attribute and CPU
// detection. Elsewhere the macro stays undefined, which #if reads as 0.
#define MAXHOST_WIDE_INTERLEAVE 1
#endif

namespace maxhost
{
namespace
{
constexpr long kMaxChannels = 64;

// Looks for a relative name in the patch folder first and tests it by opening it. With folder /p,
// "a.wav" becomes "/p/a.wav" if that opens; otherwise the name is returned unchanged and resolves
// against the working directory. Empty and absolute names pass straight through.
std::string resolveInput (const std::string& name)
{
    if (name.empty() || name[0] == '/')
        return name;
    const std::string& folder = getPatchFolder();
    if (! folder.empty())
    {
        const std::string inPatch = folder + "/" + name;
        if (std::FILE* f = std::fopen (inPatch.c_str(), "rb"))
        {
            std::fclose (f);
            return inPatch;
        }
    }
    return name;
}

// ---- readwav~ -----------------------------------------------------------------

struct ReadWav
{
    t_pxobject ob;
    long channels;
    // Held by pointer because the host allocates the record as raw memory by size and runs no C++
    // constructors; readwavFree deletes it.
    std::vector<double>* samples; // interleaved
    // Moves on past the end of the file and is not reset when the chain starts again, so playback
    // happens once per object.
    size_t frame;                 // next frame to play
};

t_class* readWavClass = nullptr;

void* readwavNew (t_symbol*, long ac, t_atom* av)
{
    auto* x = static_cast<ReadWav*> (object_alloc (readWavClass));
    if (x == nullptr)
        return nullptr;
    // A number as first argument yields the empty symbol from atom_getsym and so ends in the same
    // error as a missing name.
    const std::string name = ac > 0 ? atom_getsym (av)->s_name : "";
    if (name.empty())
    {
        object_error (&x->ob.z_ob, "missing file name");
        object_free (x);
        return nullptr;
    }
    const std::string path = resolveInput (name);
    SF_INFO info {};
    SNDFILE* f = sf_open (path.c_str(), SFM_READ, &info);
    if (f == nullptr)
    {
        // With no handle to ask, sf_strerror takes a null pointer and reports why the last open
        // failed.
        object_error (&x->ob.z_ob, "cannot open %s: %s", path.c_str(), sf_strerror (nullptr));
        object_free (x);
        return nullptr;
    }
    bool ok = true;
    // The channel limit is tested before the rate, so a file that fails both gets one message. The
    // rate must match exactly, as nothing here resamples.
    if (info.channels < 1 || info.channels > kMaxChannels)
    {
        object_error (&x->ob.z_ob, "%s: %d channels (1 to %ld supported)", path.c_str(), info.channels, kMaxChannels);
        ok = false;
    }
    else if (static_cast<double> (info.samplerate) != sys_getsr())
    {
        object_error (&x->ob.z_ob, "%s has a rate of %d Hz, the host runs at %g Hz", path.c_str(),
                      info.samplerate, sys_getsr());
        ok = false;
    }
    if (ok)
    {
        // The buffer size comes from the file's header, so the allocation can fail; the exception
        // is caught here because it must not travel through the host's C interface.
        try
        {
            x->samples = new std::vector<double> (static_cast<size_t> (info.frames) * static_cast<size_t> (info.channels));
            const sf_count_t got = sf_readf_double (f, x->samples->data(), info.frames);
            // Shrinks the buffer to what was really read. If a stereo file announces 100 frames
            // and 90 arrive, 180 doubles remain and playback goes silent after frame 90; a
            // negative result counts as 0.
            x->samples->resize (static_cast<size_t> (got < 0 ? 0 : got) * static_cast<size_t> (info.channels));
        }
        catch (const std::exception&)
        {
            object_error (&x->ob.z_ob, "%s: not enough memory", path.c_str());
            ok = false;
        }
    }
    // Closed before the result is looked at, so the success path and the failure path both release
    // the handle.
    sf_close (f);
    if (! ok)
    {
        object_free (x);
        return nullptr;
    }
    x->channels = info.channels;
    z_dsp_setup (&x->ob, 0);
    // One outlet per channel keeps numouts equal to channels, which readwavPerform relies on when
    // it indexes a frame by outlet number.
    for (long c = 0; c < x->channels; ++c)
        outlet_new (x, "signal");
    return x;
}

void readwavFree (ReadWav* x)
{
    // Leaves the signal chain before the samples go, since the perform routine reads them.
    // Deleting a null pointer does nothing, which covers objects whose creation failed before
    // loading.
    z_dsp_free (&x->ob);
    delete x->samples;
}

void readwavPerform (t_object* ob, t_object*, double**, long, double** outs, long numouts, long frames, long, void*)
{
    auto* x = reinterpret_cast<ReadWav*> (ob);
    // Length in frames, not in doubles: 6 stored values with 2 channels are 3 frames. The division
    // runs only when samples exist.
    const size_t total = x->samples != nullptr ? x->samples->size() / static_cast<size_t> (x->channels) : 0;
    // Samples are interleaved, so frame 2 of channel 1 in a stereo file is at index 2 * 2 + 1 = 5.
    // Past the last frame each outlet gets 0.
    for (long k = 0; k < frames; ++k, ++x->frame)
        for (long c = 0; c < numouts; ++c)
            outs[c][k] = x->frame < total ? (*x->samples)[x->frame * static_cast<size_t> (x->channels) + static_cast<size_t> (c)] : 0.0;
}

void readwavDsp64 (ReadWav* x, t_object* dsp64, short*, double, long, long)
{
    dsp_add64 (dsp64, &x->ob.z_ob, readwavPerform, 0, nullptr);
}

// ---- writewav~ ----------------------------------------------------------------

struct WriteWav
{
    t_pxobject ob;
    long channels;
    t_symbol* file;
    std::vector<float>* recording; // interleaved; capacity reserved before the chain runs
    // Adds up over the life of the object; writewavDspState reports the total at each stop.
    long long dropped;             // frames that found no reserved room
};

t_class* writeWavClass = nullptr;

void* writewavNew (t_symbol*, long ac, t_atom* av)
{
    auto* x = static_cast<WriteWav*> (object_alloc (writeWavClass));
    if (x == nullptr)
        return nullptr;
    x->file = ac > 0 ? atom_getsym (av) : gensym ("");
    x->channels = ac > 1 ? static_cast<long> (atom_getlong (av + 1)) : 1;
    // CHANNELS must be an integer atom: 2.0 is refused although atom_getlong would turn it into 2.
    // A FILE that is not a symbol arrives here as the empty symbol and is refused as well.
    if (x->file->s_name[0] == '\0' || x->channels < 1 || x->channels > kMaxChannels
        || (ac > 1 && av[1].a_type != A_LONG))
    {
        object_error (&x->ob.z_ob, "arguments: FILE [CHANNELS 1 to %ld]", kMaxChannels);
        object_free (x);
        return nullptr;
    }
    x->recording = new std::vector<float>();
    // One signal inlet per channel, so numins in the perform routine equals channels and the
    // recording keeps that interleave.
    z_dsp_setup (&x->ob, x->channels);
    return x;
}

void writewavFree (WriteWav* x)
{
    z_dsp_free (&x->ob);
    delete x->recording;
}

// Runs on the audio thread and therefore never grows the buffer; it only fills the capacity that
// writewavDsp64 reserved.
void writewavPerform (t_object* ob, t_object*, double** ins, long numins, double**, long, long frames, long, void*)
{
    auto* x = reinterpret_cast<WriteWav*> (ob);
    std::vector<float>& r = *x->recording;
    const size_t need = static_cast<size_t> (frames) * static_cast<size_t> (numins);
    // A vector is stored whole or not at all. With 64 frames and 2 inlets it needs 128 floats; if
    // only 100 are free, all 64 frames count as dropped, and the recording still ends on a frame
    // boundary.
    if (r.size() + need > r.capacity())
    {
        x->dropped += frames;
        return;
    }
    const size_t at = r.size();
    r.resize (at + need); // within the reserved capacity: no allocation
    interleaveAsFloats (r.data() + at, ins, numins, frames);
}

void writewavDsp64 (WriteWav* x, t_object* dsp64, short*, double, long, long)
{
    try
    {
        const long long planned = getPlannedFrames();
        // Reserves room for this run on top of what is already recorded: 48000 mono frames from an
        // earlier run plus 48000 planned need a capacity of 96000. Earlier audio is kept, so later
        // runs append to it.
        x->recording->reserve (x->recording->size() + static_cast<size_t> (planned) * static_cast<size_t> (x->channels));
    }
    catch (const std::exception&)
    {
        // The object still joins the chain afterwards; perform uses whatever capacity there is and
        // counts the rest as dropped.
        object_error (&x->ob.z_ob, "not enough memory to record");
    }
    dsp_add64 (dsp64, &x->ob.z_ob, writewavPerform, 0, nullptr);
}

// Appends the lowest byte first, whatever the byte order of the machine: 18 in 4 bytes becomes 12
// 00 00 00 in hex. Bits above the requested width are cut off.
void putLE (std::vector<unsigned char>& out, uint32_t value, int bytes)
{
    for (int b = 0; b < bytes; ++b)
        out.push_back (static_cast<unsigned char> (value >> (8 * b)));
}

/** Writes a 32-bit float WAV file: WAVE format 3 with the 18-byte fmt chunk
    (extension size 0) that every reader expects of a non-PCM format, a fact
    chunk (frames) and the data; no PEAK or padding chunk. */
bool writeFloatWav (const std::string& path, uint32_t rate, uint32_t channels, const std::vector<float>& samples)
{
    const uint64_t dataBytes = 4ULL * samples.size();
    // 12 bytes for RIFF, size and WAVE, 26 for the fmt chunk, 12 for fact and 8 for the head of
    // the data chunk. Any change to the chunks written below must change this sum too.
    constexpr uint64_t kHeaderBytes = 58;
    // The RIFF size leaves out its own first 8 bytes, hence the subtraction. The sum is done in 64
    // bits so that an oversized recording is noticed before it is cut down to 32.
    if (dataBytes + kHeaderBytes - 8 > 0xffffffffULL)
    {
        errno = EFBIG; // the RIFF sizes are 32-bit
        return false;
    }
    // The caller must pass at least one channel; writewavNew guarantees that.
    const uint32_t frames = static_cast<uint32_t> (samples.size() / channels);
    std::vector<unsigned char> header;
    header.insert (header.end(), { 'R', 'I', 'F', 'F' });
    putLE (header, static_cast<uint32_t> (dataBytes + kHeaderBytes - 8), 4);
    header.insert (header.end(), { 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ' });
    putLE (header, 18, 4);
    putLE (header, 3, 2); // IEEE float
    putLE (header, channels, 2);
    putLE (header, rate, 4);
    // Bytes per second, then bytes per frame in the next field: 48000 Hz in stereo gives 384000
    // and 8.
    putLE (header, rate * channels * 4, 4);
    putLE (header, channels * 4, 2);
    putLE (header, 32, 2);
    putLE (header, 0, 2); // no extension
    header.insert (header.end(), { 'f', 'a', 'c', 't' });
    putLE (header, 4, 4);
    putLE (header, frames, 4);
    header.insert (header.end(), { 'd', 'a', 't', 'a' });
    putLE (header, static_cast<uint32_t> (dataBytes), 4);

    std::FILE* f = std::fopen (path.c_str(), "wb");
    if (f == nullptr)
        return false;
    bool ok = std::fwrite (header.data(), 1, header.size(), f) == header.size();
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // On a little-endian machine the floats already lie in memory as the file wants them, so they
    // go out in one call. An empty recording skips it and leaves a valid file with a header only.
    ok = ok && (samples.empty() || std::fwrite (samples.data(), 4, samples.size(), f) == samples.size());
#else
    std::vector<unsigned char> bytes;
    bytes.reserve (4 * samples.size());
    for (float x : samples)
    {
        uint32_t u;
        // Copies the bit pattern into an integer so that putLE can order its bytes; a cast would
        // convert the number instead.
        std::memcpy (&u, &x, 4);
        putLE (bytes, u, 4);
    }
    ok = ok && (bytes.empty() || std::fwrite (bytes.data(), 1, bytes.size(), f) == bytes.size());
#endif
    // fclose comes first in the expression so that the file is closed even after a failed write.
    // Its result counts, because buffered data may only reach the disk here.
    return std::fclose (f) == 0 && ok;
}

// Writes the whole recording to a temporary sibling, then renames it over FILE.
void writewavDspState (WriteWav* x, long on)
{
    if (on != 0)
        return;
    if (x->dropped > 0)
        object_warn (&x->ob.z_ob, "%lld frames were not recorded (no room reserved)", x->dropped);
    const std::string path = x->file->s_name;
    // Placed beside the target because rename cannot move a file across file systems. Until the
    // rename succeeds, an earlier FILE stays as it was.
    const std::string temp = path + ".part";
    // Rounds to the nearest integer rate, so 44099.9999 becomes 44100 and not 44099.
    const auto rate = static_cast<uint32_t> (sys_getsr() + 0.5);
    // The rename is tried only after a complete write, so a partial file does not replace FILE.
    if (! writeFloatWav (temp, rate, static_cast<uint32_t> (x->channels), *x->recording)
        || std::rename (temp.c_str(), path.c_str()) != 0)
    {
        // Saved before std::remove, which may overwrite errno and so change the reason reported.
        const int why = errno;
        std::remove (temp.c_str());
        object_error (&x->ob.z_ob, "cannot write %s: %s", path.c_str(), std::strerror (why));
    }
}
} // namespace

#if MAXHOST_WIDE_INTERLEAVE
namespace
{
const bool wideInterleave = [] {
    // Needed because this runs during static initialisation, possibly before the runtime has set
    // up its CPU data. The answer is kept in a constant, so the audio thread only reads a flag.
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") != 0;
}();

/** Four frames at a time for one or two channels in AVX registers; returns
    the frames done. */
__attribute__ ((target ("avx2"))) long interleaveWide (float* out, const double* const* ins, long channels,
                                                       long frames)
{
    // Other channel counts fall through both branches and return 0, leaving all frames to the
    // caller's loops. Call this only when wideInterleave is true, since the instructions do not
    // exist on every x86-64 CPU.
    long k = 0;
    if (channels == 1)
        for (; k + 4 <= frames; k += 4)
            _mm_storeu_ps (out + k, _mm256_cvtpd_ps (_mm256_loadu_pd (ins[0] + k)));
    else if (channels == 2)
        for (; k + 4 <= frames; k += 4)
        {
            const __m128 left = _mm256_cvtpd_ps (_mm256_loadu_pd (ins[0] + k));
            const __m128 right = _mm256_cvtpd_ps (_mm256_loadu_pd (ins[1] + k));
            // The low unpack yields L0 R0 L1 R1 and the high one L2 R2 L3 R3, so the two stores
            // put four stereo frames in order.
            _mm_storeu_ps (out + 2 * k, _mm_unpacklo_ps (left, right));
            _mm_storeu_ps (out + 2 * k + 4, _mm_unpackhi_ps (left, right));
        }
    return k;
}
} // namespace
#endif

// Works from the widest step to the narrowest, each going on at the frame k where the last one
// stopped. Seven stereo frames with AVX2 are done as 4, then 2, then 1. The output must have room
// for channels * frames floats; no alignment is needed.
void interleaveAsFloats (float* out, const double* const* ins, long channels, long frames)
{
    long k = 0;
#if MAXHOST_WIDE_INTERLEAVE
    if (wideInterleave)
        k = interleaveWide (out, ins, channels, frames);
#endif
#if defined(__SSE2__)
    // Two frames at a time: the same conversion instruction for each sample
    // as the element loop, without chaining each on the one before.
    if (channels == 1)
        for (; k + 2 <= frames; k += 2)
            _mm_storel_pi (reinterpret_cast<__m64*> (out + k), _mm_cvtpd_ps (_mm_loadu_pd (ins[0] + k)));
    else if (channels == 2)
        for (; k + 2 <= frames; k += 2)
        {
            const __m128d left = _mm_loadu_pd (ins[0] + k);
            const __m128d right = _mm_loadu_pd (ins[1] + k);
            // Each conversion leaves one frame, left then right, in the low half of its register;
            // _mm_movelh_ps then joins the two halves into L0 R0 L1 R1.
            const __m128 first = _mm_cvtpd_ps (_mm_unpacklo_pd (left, right));
            const __m128 second = _mm_cvtpd_ps (_mm_unpackhi_pd (left, right));
            _mm_storeu_ps (out + 2 * k, _mm_movelh_ps (first, second));
        }
#endif
    // Finishes the odd frames left over, and does the whole job for three or more channels or
    // without SSE2.
    for (; k < frames; ++k)
        for (long c = 0; c < channels; ++c)
            out[k * channels + c] = static_cast<float> (ins[c][k]);
}

void registerWavClasses()
{
    readWavClass = class_new ("readwav~", reinterpret_cast<method> (readwavNew),
                              reinterpret_cast<method> (readwavFree), sizeof (ReadWav), nullptr, A_GIMME, 0);
    class_addmethod (readWavClass, reinterpret_cast<method> (readwavDsp64), "dsp64", A_CANT, 0);
    class_dspinit (readWavClass);
    class_register (CLASS_BOX, readWavClass);

    writeWavClass = class_new ("writewav~", reinterpret_cast<method> (writewavNew),
                               reinterpret_cast<method> (writewavFree), sizeof (WriteWav), nullptr, A_GIMME, 0);
    class_addmethod (writeWavClass, reinterpret_cast<method> (writewavDsp64), "dsp64", A_CANT, 0);
    // Through this method the host reports chain starts and stops; without it nothing would be
    // written to disk.
    class_addmethod (writeWavClass, reinterpret_cast<method> (writewavDspState), "dspstate", A_CANT, 0);
    class_dspinit (writeWavClass);
    class_register (CLASS_BOX, writeWavClass);
}
} // namespace maxhost
