// The WAVE chunk walk and the WAVE markers; see FerlinReaders.h.
#include "FerlinReaders.h"

#include <cstring>

namespace ferlin
{
namespace
{
// Turns the marker chunks of a WAVE file into named positions. loadWaveHeader walks a ByteSource
// chunk by chunk and keeps the raw cue and smpl bytes, the sample rate and the labels that
// adtlLabels finds. waveMarkers later works from that WaveHeader alone, so the source may be
// closed in between. Multi-byte numbers are built byte by byte, which gives the file's
// little-endian values on any host and needs no alignment. Problems are collected as texts for the
// caller to print.
uint32_t le32 (const uint8_t* p) noexcept
{
    return uint32_t (p[0]) | (uint32_t (p[1]) << 8) | (uint32_t (p[2]) << 16) | (uint32_t (p[3]) << 24);
}

// Compares exactly four bytes, so the trailing space of "cue " or "fmt " counts and id needs four
// readable bytes but no terminator.
bool is (const uint8_t* id, const char* code) noexcept { return std::memcmp (id, code, 4) == 0; }

// Reads a stored chunk of size bytes; false (with its text) when it is over
// the allocator's limit (a whole chunk of at most kMaxChunkBytes) or short.
bool store (ByteSource& source, uint32_t size, size_t limit, std::vector<uint8_t>& into, const char* what,
            std::vector<std::string>& errors)
{
    // Tested before the resize, so a huge size in a damaged header costs no allocation.
    if (size > limit)
    {
        errors.push_back (std::string ("getbytes problem, maybe the header is too long (") + what + ")");
        return false;
    }
    into.resize (size);
    // An empty chunk succeeds without a read, since data() of an empty vector may be null.
    if (size == 0 || source.read (into.data(), size))
        return true;
    errors.push_back (kStrange);
    return false;
}
}

bool MemorySource::read (void* into, size_t n)
{
    // at never exceeds length, so the subtraction cannot wrap, whereas at + n could. A refused
    // read leaves the position where it was.
    if (n > length - at)
        return false;
    std::memcpy (into, bytes + at, n);
    at += n;
    return true;
}

bool MemorySource::skip (uint64_t n)
{
    if (n > length - at)
        return false;
    // The narrowing cast comes after the test: by then n is at most length - at and fits size_t.
    at += size_t (n);
    return true;
}

// Takes the body of a LIST chunk from its type code on, and returns the labels in file order.
// Damage ends the walk quietly, and the labels found before it are still returned.
std::vector<CueLabel> adtlLabels (const uint8_t* list, size_t size)
{
    std::vector<CueLabel> labels;
    if (list == nullptr || size < 4 || ! is (list, "adtl"))
        return labels;
    size_t at = 4;
    while (size - at >= 8)
    {
        const uint8_t* sub = list + at;
        const uint32_t length = le32 (sub + 4);
        // The loop condition leaves at least 8 bytes here, so size - at - 8 cannot go below zero.
        if (length > size - at - 8)
            break; // runs past its LIST
        if (is (sub, "labl"))
        {
            if (length < 4)
                break;
            CueLabel label;
            label.cueId = le32 (sub + 8);
            const char* text = reinterpret_cast<const char*> (sub + 12);
            // The text ends at its first zero or at the end of the sub-chunk, so a missing
            // terminator does not run into the next one.
            label.text.assign (text, strnlen (text, length - 4));
            labels.push_back (std::move (label));
        }
        // Sub-chunks start on even offsets: a length of 9 advances 8 + 9 + 1 = 18 bytes.
        at += 8 + size_t (length);
        if (length % 2 != 0)
            ++at;
        // A final odd sub-chunk without its pad byte puts at one past size, and size - at in the
        // loop condition would then wrap to a huge number.
        if (at > size)
            break;
    }
    return labels;
}

// The source must stand on the first chunk header, past the RIFF preamble. The first cue and smpl
// chunks win and later ones are skipped. Labels of several adtl lists add up, and a later fmt
// replaces the rate.
void loadWaveHeader (ByteSource& source, WaveHeader& header, std::vector<std::string>& errors)
{
    header = WaveHeader();
    for (;;)
    {
        uint8_t chunk[8];
        // The id is read apart from the size so that running out here is a normal end, while an id
        // without its size is reported.
        if (! source.read (chunk, 4))
            break; // end of the file
        if (! source.read (chunk + 4, 4))
        {
            errors.push_back (kStrange);
            break;
        }
        const uint32_t size = le32 (chunk + 4);
        // Checked for every chunk, including skipped ones. What was stored from earlier chunks is
        // kept when the walk stops here.
        if (size > source.remaining())
        {
            errors.push_back (kStrange);
            break;
        }
        bool stop = false;
        if (is (chunk, "cue ") && ! header.haveCue)
        {
            // A failed cue chunk also drops the labels already read, as they would have no cues to
            // refer to. The sample rate and a stored smpl chunk survive.
            if (! store (source, size, kMaxChunkBytes, header.cue, "cue ", errors))
            {
                header.cue.clear();
                header.labels.clear();
                header.haveList = false;
                break;
            }
            header.haveCue = true;
        }
        else if (is (chunk, "LIST") && size >= 4)
        {
            uint8_t type[4];
            if (! source.read (type, 4))
                break;
            if (! is (type, "adtl"))
                stop = ! source.skip (size - 4);
            else
            {
                std::vector<uint8_t> list;
                // The four type bytes are already consumed, so both the size and the limit shrink
                // by 4.
                if (! store (source, size - 4, kMaxChunkBytes - 4, list, "LIST", errors))
                {
                    header.cue.clear();
                    header.haveCue = false;
                    header.labels.clear();
                    header.haveList = false;
                    break;
                }
                // Puts the type code back in front, because adtlLabels expects to find "adtl" at
                // offset 0.
                list.insert (list.begin(), type, type + 4);
                for (auto& label : adtlLabels (list.data(), list.size()))
                    header.labels.push_back (std::move (label));
                header.haveList = true;
            }
        }
        else if (is (chunk, "fmt ") && size >= 8)
        {
            uint8_t fmt[8];
            if (! source.read (fmt, 8))
                break;
            // The rate sits behind the two 16-bit fields for format and channel count.
            header.sampleRate = le32 (fmt + 4);
            header.haveFmt = true;
            stop = ! source.skip (size - 8);
        }
        else if (is (chunk, "smpl") && ! header.haveSmpl)
        {
            if (! store (source, size, kMaxChunkBytes, header.smpl, "smpl", errors))
            {
                header.smpl.clear();
                break;
            }
            header.haveSmpl = true;
        }
        else
            stop = ! source.skip (size);
        if (stop)
            break;
        // Chunks are padded to even length, and the pad byte is not part of size.
        if (size % 2 != 0 && ! source.skip (1))
            break; // a missing last pad byte is the end of the file
    }
    // Cues and labels are of use only as a pair, so either one alone is dropped. The smpl loops do
    // not depend on them.
    if (! (header.haveCue && header.haveList))
    {
        header.haveCue = header.haveList = false;
        header.cue.clear();
        header.labels.clear();
    }
}

// Gives the labelled cues first, then a begin and an end marker for each smpl loop.
MarkerOutput waveMarkers (const WaveHeader& header)
{
    MarkerOutput out;
    struct Loop { uint32_t start, end; };
    std::vector<Loop> loops;
    if (header.haveSmpl && header.smpl.size() >= 36)
    {
        const uint32_t declared = le32 (header.smpl.data() + 28);
        // The loop records of 24 bytes follow a 36-byte head. The declared number is capped by
        // what fits: 84 bytes hold (84 - 36) / 24 = 2 loops even if 5 are declared.
        const size_t fit = (header.smpl.size() - 36) / 24;
        for (size_t i = 0; i < declared && i < fit; ++i)
        {
            const uint8_t* loop = header.smpl.data() + 36 + 24 * i;
            loops.push_back ({ le32 (loop + 8), le32 (loop + 12) });
        }
    }
    const long loopPairs = 2 * long (loops.size());
    if (header.haveCue && header.haveList && header.cue.size() >= 4)
    {
        struct Cue { uint32_t id, position; };
        std::vector<Cue> cues;
        const uint32_t declared = le32 (header.cue.data());
        const size_t fit = (header.cue.size() - 4) / 24;
        for (size_t i = 0; i < declared && i < fit; ++i)
        {
            const uint8_t* point = header.cue.data() + 4 + 24 * i;
            cues.push_back ({ le32 (point), le32 (point + 4) });
        }
        // Counts cue points, labelled or not. Three cues with two matching labels and one loop
        // give a count of 5 but 4 markers.
        out.count = long (cues.size()) + loopPairs;
        if (header.labels.size() < cues.size())
            out.errors.push_back (kInconsistent);
        // Markers come out in label order. Each label looks up its cue by id among all the cues,
        // and the first cue wins when an id is repeated.
        for (size_t i = 0; i < cues.size() && i < header.labels.size(); ++i)
        {
            const CueLabel& label = header.labels[i];
            const Cue* cue = nullptr;
            for (const auto& c : cues)
                if (c.id == label.cueId)
                {
                    cue = &c;
                    break;
                }
            if (cue == nullptr)
            {
                out.errors.push_back (kInconsistent);
                continue;
            }
            out.markers.push_back ({ label.text.empty() ? ntostr (label.cueId) : label.text, int64_t (cue->position) });
        }
    }
    else
        out.count = loopPairs;
    for (const auto& loop : loops)
    {
        out.markers.push_back ({ "beg loop", int64_t (loop.start) });
        out.markers.push_back ({ "end loop", int64_t (loop.end) });
    }
    return out;
}
}
