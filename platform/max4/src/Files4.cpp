// Max 4 file lookup, the open dialog, sound-file info, the sysfile calls and
// resource forks, on the host's paths.

#include "Layer4.h"

#include "platform/resources/ResourceManager.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include <unistd.h>

// Resolves Max 4 file names to host paths and works on the files behind them. Lookup and the
// dialog both pick a file first, then classify it with soundTypeOf and filter it with allowed, so
// the host's own type filter is left unused. The info, sysfile and resource calls turn a name and
// path number into a full path through fullName, where an empty string means failure. A handle
// holds one open stream from max4_path_opensysfile until max4_sysfile_close, and the calls in
// between share its single read position. Most calls return 0 for success and 1 for failure.
struct max4_sysfile
{
    FILE* file = nullptr;
};

namespace
{
// Packs four characters with the first in the highest byte, so "AIFF" gives 0x41494646 and
// compares directly with be32 of file bytes. The array of five accepts a four-character literal
// plus its terminator. The uint8_t casts keep a character above 0x7F from sign-extending into the
// other bytes.
constexpr t_fourcc code (const char (&c)[5]) noexcept
{
    return (t_fourcc (uint8_t (c[0])) << 24) | (t_fourcc (uint8_t (c[1])) << 16) | (t_fourcc (uint8_t (c[2])) << 8)
           | t_fourcc (uint8_t (c[3]));
}

uint32_t be32 (const uint8_t* p) { return (uint32_t (p[0]) << 24) | (uint32_t (p[1]) << 16) | (uint32_t (p[2]) << 8) | p[3]; }
uint16_t be16 (const uint8_t* p) { return uint16_t ((p[0] << 8) | p[1]); }

// A file that cannot be opened for reading counts as absent.
bool fileExists (const std::string& p)
{
    FILE* f = std::fopen (p.c_str(), "rb");
    if (f != nullptr)
        std::fclose (f);
    return f != nullptr;
}

/** The type of a file: its Finder type, else its magic bytes, else its extension. */
t_fourcc soundTypeOf (const std::string& full)
{
    ResType finder = 0;
    if (GetFinderTypeOfFile (full.c_str(), &finder) == noErr && finder != 0)
        return finder;
    if (FILE* f = std::fopen (full.c_str(), "rb"))
    {
        uint8_t h[12] = {};
        const size_t n = std::fread (h, 1, sizeof h, f);
        std::fclose (f);
        // A file shorter than 12 bytes cannot match, because the form type sits at bytes 8 to 11.
        // Unmatched content falls through to the extension.
        if (n == 12 && be32 (h) == code ("FORM") && (be32 (h + 8) == code ("AIFF") || be32 (h + 8) == code ("AIFC")))
            return be32 (h + 8);
        if (n == 12 && be32 (h) == code ("RIFF") && be32 (h + 8) == code ("WAVE"))
            return code ("WAVE");
    }
    const size_t slash = full.find_last_of ('/');
    const size_t dot = full.find_last_of ('.');
    // A dot before the last slash belongs to a folder: "/a.b/kick" has no extension, while
    // "/a.b/kick.wav" gives "wav".
    std::string ext = dot == std::string::npos || (slash != std::string::npos && dot < slash) ? "" : full.substr (dot + 1);
    for (char& c : ext)
        c = char (std::tolower (uint8_t (c)));
    if (ext == "aif" || ext == "aiff")
        return code ("AIFF");
    if (ext == "aifc")
        return code ("AIFC");
    if (ext == "wav")
        return code ("WAVE");
    if (ext == "sd2")
        return code ("Sd2f");
    return 0;
}

// Without a list, a file passes if its type was recognised, so type 0 is refused. With a list,
// only an exact match passes.
bool allowed (t_fourcc t, const t_fourcc* list, short n)
{
    if (n <= 0 || list == nullptr)
        return t != 0;
    for (short i = 0; i < n; ++i)
        if (list[i] == t)
            return true;
    return false;
}

std::string fullName (const char* name, short path)
{
    char full[MAX_PATH_CHARS];
    if (name == nullptr || path_topathname (path, name, full) != 0)
        return {};
    return full;
}

/** An 80-bit IEEE extended value (big-endian) as a double. */
double extended80 (const uint8_t* p)
{
    // The low 15 bits are the exponent; the top bit is the sign, applied at the end. Infinities
    // and NaNs both come back as NAN, which the caller rejects with isfinite.
    const int exponent = ((p[0] & 0x7F) << 8) | p[1];
    uint64_t mantissa = 0;
    for (int i = 0; i < 8; ++i)
        mantissa = (mantissa << 8) | p[2 + i];
    if (exponent == 0x7FFF)
        return NAN;
    if (exponent == 0 && mantissa == 0)
        return 0.0;
    // The mantissa has an explicit integer bit, so its 64 bits are scaled down by 63 after
    // removing the bias of 16383. For 44100 Hz the exponent is 16398 and the mantissa 44100 *
    // 2^48; the shift is 16398 - 16383 - 63 = -48, which gives 44100.
    const double v = std::ldexp (double (mantissa), exponent - 16383 - 63);
    return (p[0] & 0x80) ? -v : v;
}
} // namespace

extern "C" {

// Rewrites name in place and sets the outputs only on success; on failure the caller's values stay
// as they were.
short max4_locatefile_extended (char* name, short* outvol, t_fourcc* outtype, const t_fourcc* typelist, short numtypes)
{
    if (name == nullptr || name[0] == '\0')
        return 1;
    const std::string wanted = name;
    const std::vector<std::string> candidates = maxhost::fileCandidates (wanted);
    for (const std::string& c : candidates)
    {
        // The extra 1 is the terminator. This test is what bounds the copy into found below.
        if (c.size() + 1 > MAX_PATH_CHARS || ! fileExists (c))
            continue;
        const t_fourcc type = soundTypeOf (c);
        // A wrong type moves on to the next candidate instead of ending the search: with a list of
        // AIFF only, a text file in the patch folder does not hide an AIFF of the same name in a
        // later folder.
        if (! allowed (type, typelist, numtypes))
            continue;
        char found[MAX_PATH_CHARS];
        std::memcpy (found, c.c_str(), c.size() + 1);
        short vol = 0;
        t_fourcc ignored = 0;
        if (locatefile_extended (found, &vol, &ignored, nullptr, 0) != 0)
            continue;
        std::memcpy (name, found, std::strlen (found) + 1); // the bare name, never longer than given
        if (outvol != nullptr)
            *outvol = vol;
        if (outtype != nullptr)
            *outtype = type;
        return 0;
    }
    return 1;
}

// A cancelled dialog and a file of an unwanted type both return 1 with the outputs untouched. The
// caller's name buffer must hold the chosen name and its terminator.
short max4_open_dialog (char* name, short* volptr, t_fourcc* typeptr, const t_fourcc* types, short ntypes)
{
    if (name == nullptr)
        return 1;
    char chosen[MAX_FILENAME_CHARS];
    short vol = 0;
    t_fourcc ignored = 0;
    if (open_dialog (chosen, &vol, &ignored, nullptr, 0) != 0)
        return 1;
    const t_fourcc type = soundTypeOf (fullName (chosen, vol));
    if (! allowed (type, types, ntypes))
        return 1;
    std::memcpy (name, chosen, std::strlen (chosen) + 1);
    if (volptr != nullptr)
        *volptr = vol;
    if (typeptr != nullptr)
        *typeptr = type;
    return 0;
}

short max4_sndfile_info (const char* name, short path, max4_sfinfo* info)
{
    if (info == nullptr)
        return 1;
    *info = max4_sfinfo {};
    const std::string full = fullName (name, path);
    FILE* f = full.empty() ? nullptr : std::fopen (full.c_str(), "rb");
    if (f == nullptr)
        return 1;
    std::vector<uint8_t> bytes;
    uint8_t block[65536];
    // Reading stops at 64 MiB, which is 1024 full blocks; the block read when the limit is reached
    // is dropped. Chunks beyond that point are not seen.
    for (size_t n; (n = std::fread (block, 1, sizeof block, f)) > 0 && bytes.size() < (size_t (64) << 20);)
        bytes.insert (bytes.end(), block, block + n);
    std::fclose (f);
    if (bytes.size() < 12 || be32 (bytes.data()) != code ("FORM"))
        return 1;
    const uint32_t form = be32 (bytes.data() + 8);
    if (form != code ("AIFF") && form != code ("AIFC"))
        return 1;
    bool haveComm = false;
    const uint8_t* mark = nullptr;
    size_t markBytes = 0;
    for (size_t at = 12; bytes.size() - at >= 8;)
    {
        const uint32_t id = be32 (&bytes[at]);
        const uint64_t size = be32 (&bytes[at + 4]);
        if (size > bytes.size() - at - 8)
            break; // runs past the end of the file
        const uint8_t* data = &bytes[at + 8];
        // Channels (2 bytes), frames (4), sample bits (2) and the 80-bit rate (10) make the 18
        // bytes needed. AIFC may append more, which is ignored. A later COMM overwrites an earlier
        // one, whereas the first MARK is kept.
        if (id == code ("COMM") && size >= 18)
        {
            info->sf_chans = short (be16 (data));
            info->sf_frames = long (be32 (data + 2));
            info->sf_samplebits = short (be16 (data + 6));
            const double rate = extended80 (data + 8);
            // The upper bound keeps the rounded rate within a 32-bit signed range.
            if (! std::isfinite (rate) || rate < 1.0 || rate > 2147483647.0)
                return *info = max4_sfinfo {}, 1;
            info->sf_samplerate = long (std::lround (rate));
            haveComm = true;
        }
        else if (id == code ("MARK") && mark == nullptr)
        {
            // Steps back over the id and size, so the markers are handed out with their 8-byte
            // chunk header. The pointer refers into bytes, which must not grow before the copy.
            mark = data - 8;
            markBytes = size_t (size) + 8;
        }
        at += 8 + size + (size & 1);
    }
    // The comma expression clears the record and then returns 1, so a failure never leaves
    // half-filled fields.
    if (! haveComm)
        return *info = max4_sfinfo {}, 1;
    info->sf_type = form;
    if (mark != nullptr)
    {
        // Both max4_getbytes and sf_markersize take a short. Larger marker data fails the whole
        // call.
        if (markBytes > 32767)
            return *info = max4_sfinfo {}, 1;
        // The block passes to the caller, as nothing here frees it.
        info->sf_markers = max4_getbytes (short (markBytes));
        if (info->sf_markers == nullptr)
            return *info = max4_sfinfo {}, 1;
        std::memcpy (info->sf_markers, mark, markBytes);
        info->sf_markersize = short (markBytes);
    }
    return 0;
}

short max4_path_opensysfile (const char* name, short path, max4_filehandle* ref, short perm)
{
    if (ref == nullptr)
        return 1;
    *ref = nullptr;
    // Only reading is supported; any other permission fails with *ref already NULL.
    const std::string full = fullName (name, path);
    if (full.empty() || perm != READ_PERM)
        return 1;
    FILE* f = std::fopen (full.c_str(), "rb");
    if (f == nullptr)
        return 1;
    *ref = new max4_sysfile { f };
    return 0;
}

short max4_sysfile_setpos (max4_filehandle ref, short mode, long offset)
{
    if (ref == nullptr)
        return 1;
    long size = 0, now = 0;
    if (max4_sysfile_geteof (ref, &size) != 0 || max4_sysfile_getpos (ref, &now) != 0)
        return 1;
    long long to = 0;
    switch (mode)
    {
        case SYSFILE_FROMSTART: to = offset; break;
        case SYSFILE_ATMARK:
        case SYSFILE_FROMMARK: to = (long long) now + offset; break;
        case SYSFILE_FROMLEOF: to = (long long) size + offset; break;
        default: return 1;
    }
    // The end itself is a valid position. In a 100-byte file, -10 from the end gives 90, while 70
    // from a mark at 40 gives 110 and is refused without moving.
    if (to < 0 || to > size)
        return 1;
    return std::fseek (ref->file, long (to), SEEK_SET) == 0 ? 0 : 1;
}

short max4_sysfile_read (max4_filehandle ref, long* count, void* buffer)
{
    if (ref == nullptr || count == nullptr || *count < 0 || (buffer == nullptr && *count > 0))
        return 1;
    const size_t want = size_t (*count);
    const size_t got = want == 0 ? 0 : std::fread (buffer, 1, want, ref->file);
    *count = long (got);
    // A short read returns 1 but still delivers data: asking for 100 bytes with 30 left sets
    // *count to 30. A zero count succeeds without touching the stream.
    return got == want ? 0 : 1;
}

short max4_sysfile_geteof (max4_filehandle ref, long* size)
{
    if (ref == nullptr || size == nullptr)
        return 1;
    // The size is found by seeking to the end, so the position is saved first and restored
    // afterwards; max4_sysfile_setpos relies on this when it reads the position next.
    const long here = std::ftell (ref->file);
    if (here < 0 || std::fseek (ref->file, 0, SEEK_END) != 0)
        return 1;
    *size = std::ftell (ref->file);
    return std::fseek (ref->file, here, SEEK_SET) == 0 && *size >= 0 ? 0 : 1;
}

short max4_sysfile_getpos (max4_filehandle ref, long* pos)
{
    if (ref == nullptr || pos == nullptr)
        return 1;
    *pos = std::ftell (ref->file);
    return *pos >= 0 ? 0 : 1;
}

// The handle is deleted here and must not be used again.
short max4_sysfile_close (max4_filehandle ref)
{
    if (ref == nullptr)
        return 1;
    std::fclose (ref->file);
    delete ref;
    return 0;
}

short max4_path_openresfile (const char* name, short path)
{
    const std::string full = fullName (name, path);
    // Failure to build a path gives -1 here, not 1, since the result is a reference number.
    return full.empty() ? short (-1) : short (OpenResForkOfFile (full.c_str()));
}

void max4_disposhandle (char** h)
{
    DisposeHandle (h);
}

void max4_ptoccpy (char* dst, const unsigned char* src)
{
    if (dst == nullptr)
        return;
    // The length byte is read before the move because dst and src may be the same buffer. The
    // bytes 3, a, b, c become "abc" with its terminator in the same four bytes. dst needs up to
    // 256 bytes.
    const size_t n = src == nullptr ? 0 : src[0];
    if (n > 0)
        std::memmove (dst, src + 1, n);
    dst[n] = '\0';
}

} // extern "C"
