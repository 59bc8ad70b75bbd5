// ferlin~: reads the markers of an AIFF, AIFC, WAVE or Sound Designer II file
// and sends them as name-time pairs, the count first.
#include "FerlinReaders.h"

#include "platform/resources/CoreFoundation.h"
#include "platform/resources/ResourceManager.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/max4/Max4Api.h"

namespace
{
// Implements a Max object that opens a sound file and sends its markers on request. An open is
// deferred to ferlin_opendefered, which empties the object, locates the file and lets ferlin_read
// load the raw marker data and the rate. ferlin_search then hands that data to the parser for
// f_type, and ferlin_send puts the result on the outlets. The raw data stays in the object, so a
// later bang parses it again with the current peak and mode settings and without touching the
// file. f_type is set last, after a load succeeds, and it decides whether a bang has anything to
// send.
constexpr t_fourcc fourcc (const char (&c)[5]) noexcept
{
    return (t_fourcc (uint8_t (c[0])) << 24) | (t_fourcc (uint8_t (c[1])) << 16) | (t_fourcc (uint8_t (c[2])) << 8)
           | t_fourcc (uint8_t (c[3]));
}

// Differs from each accepted type and means that nothing is loaded: ferlin_search then stays
// silent instead of reporting a bad type.
constexpr t_fourcc kNoFile = fourcc ("0000");
const t_fourcc kTypes[4] = { fourcc ("AIFF"), fourcc ("AIFC"), fourcc ("WAVE"), fourcc ("Sd2f") };
// Includes the terminating zero, so names of up to 511 characters fit.
constexpr size_t kNameBytes = 512;

// Max handles the object through a t_object pointer, so f_ob has to stay the first field. f_info's
// marker buffer, f_wave, f_str and f_sdml are owned here and released by ferlin_free.
struct t_ferlin
{
    t_object f_ob;
    void* f_list;          // left: name, time pairs
    void* f_count;         // right: the count
    SFInfo f_info;         // AIFF and AIFC: rate and MARK copy
    // 0 or 1, handed to the AIFF parser; the other file types ignore it.
    int f_peak;
    // 1 sends positions as integers, 0 sends times as floats.
    int f_mode;
    // Nonzero sends the markers as soon as a file is loaded. It starts at 0 when the object is
    // created with a file name, and the first bang sets it to 1.
    unsigned char f_outputOnOpen;
    char f_name[kNameBytes];
    short f_path;
    t_fourcc f_type;
    // Open only while ferlin_loadwaveheader runs; null again afterwards.
    t_filehandle f_ref;
    int f_rate;                  // WAVE and SD2
    ferlin::WaveHeader* f_wave;  // the stored chunks of a WAVE file
    Handle f_str;                // 'STR ' 1001
    Handle f_sdml;               // 'sdML' 1000
};

t_messlist* ferlin_class;

/** Reads a WAVE file through the sysfile calls. */
class SysfileSource : public ferlin::ByteSource
{
public:
    // Borrows the file reference; whoever opened it must close it, after this source is done.
    explicit SysfileSource (t_filehandle f) : ref (f) {}

    bool read (void* into, size_t n) override
    {
        long count = long (n);
        return sysfile_read (ref, &count, into) == 0;
    }
    bool skip (uint64_t n) override
    {
        // The bound is checked before the move, so a skip past the end fails and leaves the
        // position alone, as in MemorySource.
        return n <= remaining() && sysfile_setpos (ref, SYSFILE_FROMMARK, long (n)) == 0;
    }
    uint64_t remaining() const override
    {
        long size = 0, at = 0;
        // A failed query counts as nothing left. loadWaveHeader then finds any non-empty chunk too
        // long and stops.
        if (sysfile_geteof (ref, &size) != 0 || sysfile_getpos (ref, &at) != 0 || at > size)
            return 0;
        return uint64_t (size - at);
    }

private:
    t_filehandle ref;
};

// Serves both as the free method of the class and as the reset before an open or after a failed
// one. The object lives on in the latter cases, so the fields are cleared to keep a later call
// from releasing the same memory again. f_type is left to the caller.
void ferlin_free (t_ferlin* x)
{
    delete x->f_wave;
    x->f_wave = nullptr;
    // freebytes needs the size of the block, so size and pointer are cleared together.
    if (x->f_info.sf_markersize != 0)
        freebytes (x->f_info.sf_markers, x->f_info.sf_markersize);
    x->f_info.sf_markers = nullptr;
    x->f_info.sf_markersize = 0;
    disposhandle (x->f_str);
    x->f_str = nullptr;
    disposhandle (x->f_sdml);
    x->f_sdml = nullptr;
}

// The count leaves first, so a patch knows how many cues to expect before the pairs arrive. Error
// texts go to the Max window after the last pair.
void ferlin_send (t_ferlin* x, const ferlin::MarkerOutput& out, bool wave, int rate)
{
    outlet_int (x->f_count, out.count);
    for (const ferlin::Marker& m : out.markers)
    {
        t_atom pair[2];
        pair[0].a_type = A_SYM;
        pair[0].a_w.w_sym = gensym (m.name.c_str());
        if (x->f_mode == 1)
        {
            pair[1].a_type = A_LONG;
            pair[1].a_w.w_long = long (m.position);
        }
        else
        {
            pair[1].a_type = A_FLOAT;
            // WAVE times and those of the other formats go through different conversions, which is
            // why the caller passes the wave flag.
            pair[1].a_w.w_float = wave ? float (ferlin::waveTimeMs (m.position, uint32_t (rate)))
                                       : ferlin::singleTimeMs (m.position, rate);
        }
        outlet_list (x->f_list, nullptr, 2, pair);
    }
    for (const std::string& e : out.errors)
        error ("%s", e.c_str());
}

// Uses the rate from sndfile_info, not f_rate, which stays 0 for these types.
void ferlin_aiff (t_ferlin* x)
{
    ferlin_send (x, ferlin::aiffMarkers (reinterpret_cast<const uint8_t*> (x->f_info.sf_markers),
                                         size_t (x->f_info.sf_markersize), x->f_peak != 0),
                 false, int (x->f_info.sf_samplerate));
}

void ferlin_wave (t_ferlin* x)
{
    if (x->f_wave != nullptr)
        ferlin_send (x, ferlin::waveMarkers (*x->f_wave), true, x->f_rate);
}

void ferlin_SDII (t_ferlin* x)
{
    if (x->f_sdml == nullptr || x->f_str == nullptr)
        return;
    // The data is reached through the handle's master pointer, so the handle must stay allocated
    // until the parser returns.
    ferlin_send (x, ferlin::sdmlMarkers (reinterpret_cast<const uint8_t*> (*x->f_sdml), size_t (GetHandleSize (x->f_sdml))),
                 false, x->f_rate);
}

void ferlin_search (t_ferlin* x)
{
    if (x->f_type == fourcc ("AIFF") || x->f_type == fourcc ("AIFC"))
        ferlin_aiff (x);
    else if (x->f_type == fourcc ("Sd2f"))
        ferlin_SDII (x);
    else if (x->f_type == fourcc ("WAVE"))
        ferlin_wave (x);
    else if (x->f_type != kNoFile)
        error ("Bad file type");
}

/** Loads 'STR ' 1001 and 'sdML' 1000 of the file's resource fork, detached;
    0 when both were found. The current resource file is always restored. */
long LoadResources (const char* name, short path, Handle* str, Handle* sdml)
{
    // Opening a resource file makes it the current one for the whole process, so the old one is
    // put back on both ways out.
    const ResFileRefNum saved = CurResFile();
    const short ref = path_openresfile (name, path);
    if (ref < 0)
    {
        UseResFile (saved);
        return resFNotFound;
    }
    // Keeps the first failure. GetResource can return null while ResError still says noErr;
    // resNotFound then stands in, so that a missing resource is not reported as 0.
    OSErr err = noErr;
    *str = GetResource (fourcc ("STR "), 1001);
    // Closing the file would release its resources. Detaching turns this one into a plain handle
    // that outlives the file and belongs to the caller.
    if (*str != nullptr)
        DetachResource (*str);
    else
        err = ResError() != noErr ? ResError() : OSErr (resNotFound);
    *sdml = GetResource (fourcc ("sdML"), 1000);
    // One resource may be missing while the other was loaded. The loaded handle is still passed
    // back, and ferlin_opendefered disposes of it through ferlin_free.
    if (*sdml != nullptr)
        DetachResource (*sdml);
    else if (err == noErr)
        err = ResError() != noErr ? ResError() : OSErr (resNotFound);
    CloseResFile (ref);
    UseResFile (saved);
    return err;
}

// Keeps the file open just for the chunk walk. On failure f_wave may stay allocated, and the
// caller clears it with ferlin_free.
bool ferlin_loadwaveheader (t_ferlin* x)
{
    if (path_opensysfile (x->f_name, x->f_path, &x->f_ref, READ_PERM) != 0)
    {
        error ("File open error - wave - carbon");
        return false;
    }
    std::vector<std::string> errors;
    x->f_wave = new ferlin::WaveHeader;
    // The 12 bytes are the RIFF id, the size and the WAVE id, 4 each. The walk has to begin on the
    // first chunk header behind them.
    if (sysfile_setpos (x->f_ref, SYSFILE_FROMSTART, 12) != 0)
        errors.push_back (ferlin::kStrange);
    else
    {
        SysfileSource source (x->f_ref);
        ferlin::loadWaveHeader (source, *x->f_wave, errors);
    }
    sysfile_close (x->f_ref);
    x->f_ref = nullptr;
    for (const std::string& e : errors)
        error ("%s", e.c_str());
    // This decides success, not the error list: a file with a damaged chunk still opens if its
    // rate was read before the damage.
    if (! x->f_wave->haveFmt || ! ferlin::isValidRate (double (x->f_wave->sampleRate)))
    {
        error ("%s", ferlin::kInvalidRate);
        return false;
    }
    x->f_rate = int (x->f_wave->sampleRate);
    return true;
}

/** Opens a file and reads what its type needs; false on any failure. */
bool ferlin_read (t_ferlin* x, t_fourcc type)
{
    if (type == fourcc ("AIFF") || type == fourcc ("AIFC"))
    {
        if (sndfile_info (x->f_name, x->f_path, &x->f_info) != 0)
        {
            error ("sndfile_info error");
            return false;
        }
        // Checked once at load time, because the rate later converts positions to times.
        if (! ferlin::isValidRate (double (x->f_info.sf_samplerate)))
        {
            error ("%s", ferlin::kInvalidRate);
            return false;
        }
        return true;
    }
    if (type == fourcc ("Sd2f"))
    {
        const long err = LoadResources (x->f_name, x->f_path, &x->f_str, &x->f_sdml);
        if (err != 0)
        {
            error ("error - sdII - carbon load res fork: %ld", err);
            return false;
        }
        int rate = 0;
        // The rate of a Sound Designer II file is text in the 'STR ' resource; the markers in
        // 'sdML' are parsed at send time.
        if (! ferlin::strSampleRate (reinterpret_cast<const uint8_t*> (*x->f_str), size_t (GetHandleSize (x->f_str)), rate))
        {
            error ("%s", ferlin::kInvalidRate);
            return false;
        }
        x->f_rate = rate;
        return true;
    }
    if (type == fourcc ("WAVE"))
        return ferlin_loadwaveheader (x);
    error ("Bad file type");
    return false;
}

// Runs from the deferred queue. A null or empty name brings up the file dialog; any other name is
// looked up by Max.
void ferlin_opendefered (t_ferlin* x, t_symbol* s, short ac, t_atom* av)
{
    (void) ac;
    (void) av;
    // The old file is dropped before the new one is known, so a cancelled dialog or a name not
    // found leaves the object empty.
    ferlin_free (x);
    x->f_type = kNoFile;
    x->f_rate = 0;
    x->f_info = SFInfo {};
    t_fourcc type = 0;
    if (s == nullptr || s->s_name[0] == '\0')
    {
        if (open_dialog (x->f_name, &x->f_path, &type, kTypes, 4) != 0)
            return;
    }
    else
    {
        const size_t n = std::strlen (s->s_name);
        // The test is >= because the terminating zero needs a byte too: 511 characters pass, 512
        // do not.
        if (n >= kNameBytes)
        {
            error ("File not found?");
            return;
        }
        std::memcpy (x->f_name, s->s_name, n + 1);
        if (locatefile_extended (x->f_name, &x->f_path, &type, kTypes, 4) != 0)
        {
            error ("File not found?");
            return;
        }
    }
    // Releases whatever a half-finished load left behind. f_type is still kNoFile, so a later bang
    // sends nothing.
    if (! ferlin_read (x, type))
    {
        ferlin_free (x);
        return;
    }
    x->f_type = type;
    if (x->f_outputOnOpen)
        ferlin_search (x);
}

// defer_low moves the work to the low-priority queue of the main thread, since a message may
// arrive from the scheduler, where file access and dialogs do not belong.
void ferlin_open (t_ferlin* x, t_symbol* s)
{
    defer_low (x, (method) ferlin_opendefered, s, 0, nullptr);
}

// Sends what is loaded now and makes later opens send by themselves, even if nothing was loaded
// yet.
void ferlin_bang (t_ferlin* x)
{
    ferlin_search (x);
    x->f_outputOnOpen = 1;
}

// Stores the setting without sending; it shows at the next bang or open. A refused value keeps the
// old one.
void ferlin_peakMode (t_ferlin* x, long n)
{
    if (n == 0 || n == 1)
        x->f_peak = int (n);
    else
        error ("ferlin: peak accepts only 0 or 1");
}

void ferlin_outputMode (t_ferlin* x, long n)
{
    if (n == 0 || n == 1)
        x->f_mode = int (n);
    else
        error ("ferlin: outputMode accepts only 0 or 1");
}

void ferlin_assist (t_ferlin* x, void* b, long m, long a, char* s)
{
    (void) x;
    (void) b;
    // m is 1 for the inlet and otherwise means an outlet; a numbers them from the left, so 0 is
    // the pair list and 1 the count.
    if (m == 1)
        std::snprintf (s, 256, "%s", a == 0 ? "open Opens File" : "");
    else
        std::snprintf (s, 256, "%s", a == 0 ? "name, time pair" : a == 1 ? "Number of Cues" : "");
}

void* ferlin_new (t_symbol* s)
{
    t_ferlin* x = static_cast<t_ferlin*> (newobject (ferlin_class));
    if (x == nullptr)
        return nullptr;
    // Max adds outlets from right to left, so the count, created first, ends up on the right.
    x->f_count = intout (x);
    x->f_list = listout (x);
    x->f_type = kNoFile;
    if (s != nullptr && s->s_name[0] != '\0')
    {
        x->f_outputOnOpen = 0;
        // Deferred, so the object is complete and returned to Max before its file is opened.
        defer_low (x, (method) ferlin_opendefered, s, 0, nullptr);
    }
    else
        x->f_outputOnOpen = 1;
    return x;
}

void ferlin_banner()
{
    char version[256];
    // version is filled only when the bundle, its version key and the conversion all succeed;
    // until then it must not be printed. The Get calls lend their results, so nothing is released
    // here.
    bool known = false;
    if (CFBundleRef bundle = CFBundleGetBundleWithIdentifier (CFSTR ("org.orvel.ferlin")))
        if (CFTypeRef v = CFBundleGetValueForInfoDictionaryKey (bundle, kCFBundleVersionKey))
            known = CFStringGetCString (static_cast<CFStringRef> (v), version, sizeof version, kCFStringEncodingASCII);
    post ("ferlin~ %s - marker reader - ORVEL", known ? version : "(unknown version!)");
}
} // namespace

// Max calls this when it loads the external. A_DEFSYM makes the file name optional for both
// creation and open.
MAXAPI_EXPORT int main (void)
{
    setup (&ferlin_class, (method) ferlin_new, (method) ferlin_free, short (sizeof (t_ferlin)), nullptr, A_DEFSYM, 0);
    addmess ((method) ferlin_open, "open", A_DEFSYM, 0);
    addbang ((method) ferlin_bang);
    addmess ((method) ferlin_peakMode, "peak", A_LONG, 0);
    addmess ((method) ferlin_outputMode, "mode", A_LONG, 0);
    addmess ((method) ferlin_assist, "assist", A_CANT, 0);
    ferlin_banner();
    return 0;
}
