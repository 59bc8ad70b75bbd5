#pragma once
// The file parsers of ferlin~: markers of an AIFF/AIFC MARK chunk, the chunk
// walk of a WAVE file (cue, LIST adtl labels, smpl loops) and the markers and
// rate of a Sound Designer II file ('sdML' 1000, 'STR ' 1001). Plain C++ over
// bytes and a byte source; no host header. Every file is untrusted: counts
// stop at the first entry that does not fit its chunk, every read is bounded.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ferlin
{
/** A name and a position in sample frames. */
struct Marker
{
    std::string name;
    int64_t position = 0;
};

/** What one send of markers gives: the count (right outlet) first, then the
    pairs, and the error texts to post, in order. The count may exceed the
    pairs (labels naming absent cues). */
struct MarkerOutput
{
    long count = 0;
    std::vector<Marker> markers;
    std::vector<std::string> errors;
};

/** Largest chunk buffer (the size argument of the host allocator is a short). */
constexpr size_t kMaxChunkBytes = 32767;

/** Unsigned decimal digits of n without leading zeros; 0 gives "". */
std::string ntostr (uint32_t n);

//==============================================================================
// AIFF and AIFC

/** The markers of a copy of the MARK chunk (with its 8-byte header, big-
    endian). Unnamed markers are named ntostr (id); with peak set, a name's
    last blank is removed. A null or short copy sends count 0. */
MarkerOutput aiffMarkers (const uint8_t* mark, size_t size, bool peak);

//==============================================================================
// WAVE

/** Sequential reads over a file, for the chunk walk. */
class ByteSource
{
public:
    virtual ~ByteSource() = default;
    /** Reads exactly n bytes; false (nothing consumed meaningfully) on a short read. */
    virtual bool read (void* into, size_t n) = 0;
    /** Moves n bytes forward; false past the end. */
    virtual bool skip (uint64_t n) = 0;
    /** Bytes left from the current position. */
    virtual uint64_t remaining() const = 0;
};

/** A ByteSource over bytes in memory (not owned). */
class MemorySource : public ByteSource
{
public:
    MemorySource (const uint8_t* data, size_t size) : bytes (data), length (size) {}
    bool read (void* into, size_t n) override;
    bool skip (uint64_t n) override;
    uint64_t remaining() const override { return length - at; }

private:
    const uint8_t* bytes;
    size_t length, at = 0;
};

/** A label of a LIST adtl chunk: the cue it names and its text. */
struct CueLabel
{
    uint32_t cueId = 0;
    std::string text;
};

/** What the chunk walk keeps of a WAVE file. */
struct WaveHeader
{
    bool haveCue = false;        ///< first cue chunk stored
    std::vector<uint8_t> cue;    ///< its data
    bool haveList = false;       ///< at least one LIST adtl stored
    std::vector<CueLabel> labels; ///< of every LIST adtl, in file order
    bool haveSmpl = false;       ///< first smpl chunk stored
    std::vector<uint8_t> smpl;   ///< its data
    bool haveFmt = false;        ///< a fmt chunk gave a rate
    uint32_t sampleRate = 0;     ///< Hz, from the last fmt chunk
};

/** Walks the chunks after the 12-byte RIFF header (the source stands after
    it) into header, appending the error texts to post. A chunk past the end
    of the file ends the walk ("WAVE Header looks strange"); a cue, LIST adtl
    or smpl chunk over kMaxChunkBytes fails as an allocation with its text.
    Unless both a cue and a LIST adtl chunk were stored, both are dropped. */
void loadWaveHeader (ByteSource& source, WaveHeader& header, std::vector<std::string>& errors);

/** The labels of one LIST chunk's data (starting with its type): none unless
    the type is "adtl"; labl sub-chunks found by walking the sub-chunks by
    size, each label ending at its sub-chunk or its first zero. */
std::vector<CueLabel> adtlLabels (const uint8_t* list, size_t size);

/** The WAVE markers: labelled cues in label order, then "beg loop" and "end
    loop" for each loop of the smpl chunk. */
MarkerOutput waveMarkers (const WaveHeader& header);

//==============================================================================
// Sound Designer II

/** The markers of an 'sdML' 1000 resource (big-endian); names cut to 255
    characters, the next record still at 20 + the stored length. */
MarkerOutput sdmlMarkers (const uint8_t* sdml, size_t size);

/** The rate of an 'STR ' 1001 resource (a length-prefixed decimal text, read
    with "%f" in the "C" locale and truncated to an int). False when the text
    does not scan, or the rate is not finite and at least 1. */
bool strSampleRate (const uint8_t* str, size_t size, int& rate);

/** True for a rate that times can be computed from: finite and positive. */
bool isValidRate (double rateHz) noexcept;

/** Times in ms as each format computes them: AIFF and SD2 in single
    precision (position / rate x 1000), WAVE in double (position x 1000 / rate). */
float singleTimeMs (int64_t position, int rateHz) noexcept;
double waveTimeMs (int64_t position, uint32_t rateHz) noexcept;

/** The error texts. */
inline constexpr const char* kInconsistent = "Inconsistance in the WAVE header))";
inline constexpr const char* kStrange = "WAVE Header looks strange";
inline constexpr const char* kInvalidRate = "ferlin: invalid sample rate";
}
