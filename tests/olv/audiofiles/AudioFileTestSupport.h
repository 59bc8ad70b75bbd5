#pragma once

// Shared helpers of the audio-file reader tests: byte builders for crafted
// headers, the sox fixtures and their float dumps, scratch files.

#include "dsp/audiofiles/AudioFileReader.h"
#include "dsp/files/File.h"
#include "dsp/memory/MemoryInputStream.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace audiofiletest
{
using Bytes = std::vector<uint8_t>;

inline void appendText (Bytes& b, const std::string& s) { b.insert (b.end(), s.begin(), s.end()); }
inline void le16 (Bytes& b, uint32_t v) { b.push_back (uint8_t (v)); b.push_back (uint8_t (v >> 8)); }
inline void le32 (Bytes& b, uint32_t v) { le16 (b, v & 0xFFFF); le16 (b, v >> 16); }
inline void le64 (Bytes& b, uint64_t v) { le32 (b, uint32_t (v)); le32 (b, uint32_t (v >> 32)); }
inline void be16 (Bytes& b, uint32_t v) { b.push_back (uint8_t (v >> 8)); b.push_back (uint8_t (v)); }
inline void be32 (Bytes& b, uint32_t v) { be16 (b, v >> 16); be16 (b, v & 0xFFFF); }
inline void append (Bytes& b, const Bytes& more) { b.insert (b.end(), more.begin(), more.end()); }

/** A RIFF chunk: id, little-endian size, data, pad byte. */
inline Bytes chunkLE (const std::string& id, const Bytes& data, int64_t sizeField = -1)
{
    Bytes b;
    appendText (b, id);
    le32 (b, sizeField < 0 ? uint32_t (data.size()) : uint32_t (sizeField));
    append (b, data);
    if (data.size() % 2)
        b.push_back (0);
    return b;
}

/** An IFF chunk: id, big-endian size, data, pad byte. */
inline Bytes chunkBE (const std::string& id, const Bytes& data, int64_t sizeField = -1)
{
    Bytes b;
    appendText (b, id);
    be32 (b, sizeField < 0 ? uint32_t (data.size()) : uint32_t (sizeField));
    append (b, data);
    if (data.size() % 2)
        b.push_back (0);
    return b;
}

/** A plain "fmt " body. */
inline Bytes fmtBody (uint16_t tag, int channels, uint32_t rate, int bits)
{
    Bytes b;
    le16 (b, tag);
    le16 (b, uint16_t (channels));
    le32 (b, rate);
    le32 (b, rate * uint32_t (channels * bits / 8));
    le16 (b, uint16_t (channels * bits / 8));
    le16 (b, uint16_t (bits));
    return b;
}

/** An extensible "fmt " body with the sub-format GUID given as its 16 bytes. */
inline Bytes extensibleFmtBody (int channels, uint32_t rate, int bits, const Bytes& guid)
{
    Bytes b = fmtBody (0xFFFE, channels, rate, bits);
    le16 (b, 22);
    le16 (b, uint16_t (bits));
    le32 (b, 0);
    append (b, guid);
    return b;
}

/** The 16 stored bytes of a GUID written as in its text form. */
inline Bytes guidBytes (uint32_t a, uint16_t b2, uint16_t c, const Bytes& d)
{
    Bytes b;
    le32 (b, a);
    le16 (b, b2);
    le16 (b, c);
    append (b, d);
    return b;
}

/** A RIFF/WAVE file from chunks. */
inline Bytes riff (const Bytes& chunks, const std::string& id = "RIFF")
{
    Bytes b;
    appendText (b, id);
    le32 (b, uint32_t (4 + chunks.size()));
    appendText (b, "WAVE");
    append (b, chunks);
    return b;
}

/** A FORM file from chunks. */
inline Bytes form (const Bytes& chunks, const std::string& type = "AIFF")
{
    Bytes b;
    appendText (b, "FORM");
    be32 (b, uint32_t (4 + chunks.size()));
    appendText (b, type);
    append (b, chunks);
    return b;
}

/** The 80-bit extended value of a whole rate. */
inline Bytes rate80 (uint32_t rate)
{
    Bytes b (10, 0);
    int exponent = 0x401E;
    uint32_t m = rate;
    while ((m & 0x80000000u) == 0) { m <<= 1; --exponent; }
    b[0] = uint8_t (exponent >> 8);
    b[1] = uint8_t (exponent);
    b[2] = uint8_t (m >> 24); b[3] = uint8_t (m >> 16); b[4] = uint8_t (m >> 8); b[5] = uint8_t (m);
    return b;
}

inline Bytes commBody (int channels, uint32_t frames, int bits, uint32_t rate, const std::string& compression = "")
{
    Bytes b;
    be16 (b, uint16_t (channels));
    be32 (b, frames);
    be16 (b, uint16_t (bits));
    append (b, rate80 (rate));
    if (! compression.empty())
    {
        appendText (b, compression);
        b.push_back (0); // empty counted name
        b.push_back (0);
    }
    return b;
}

inline Bytes ssndBody (const Bytes& samples, uint32_t offset = 0)
{
    Bytes b;
    be32 (b, offset);
    be32 (b, 0);
    b.insert (b.end(), offset, 0xEE);
    append (b, samples);
    return b;
}

/** A reader over bytes kept by the caller. */
template <typename Reader>
std::unique_ptr<Reader> readerFor (const Bytes& bytes, const std::string& name)
{
    return std::make_unique<Reader> (new olv::MemoryInputStream (bytes.data(), bytes.size()), name);
}

inline std::string fixture (const std::string& name)
{
    return std::string (ORVEL_TEST_SOURCE_DIR) + "/fixtures/" + name;
}

/** The float dump sox made of a fixture (interleaved). */
inline std::vector<float> dump (const std::string& name)
{
    std::ifstream in (fixture (name) + ".f32", std::ios::binary);
    std::vector<char> raw ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
    std::vector<float> v (raw.size() / sizeof (float));
    std::memcpy (v.data(), raw.data(), v.size() * sizeof (float));
    return v;
}

/** A folder removed with its files at the end of the test. */
class Scratch
{
public:
    Scratch()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "olv-audiofiles-XXXXXX").string();
        if (char* made = mkdtemp (&pattern[0]))
            folder = made;
    }
    ~Scratch()
    {
        std::error_code ignored;
        std::filesystem::remove_all (folder, ignored);
    }
    std::string path (const std::string& name) const { return folder + "/" + name; }
    std::string write (const std::string& name, const Bytes& bytes) const
    {
        std::ofstream out (path (name), std::ios::binary);
        out.write (reinterpret_cast<const char*> (bytes.data()), std::streamsize (bytes.size()));
        return path (name);
    }

private:
    std::string folder;
};

/** The message of the exception f throws, "" when none. */
template <typename F>
std::string thrownMessage (F&& f)
{
    try
    {
        f();
    }
    catch (const std::exception& e)
    {
        return e.what();
    }
    return "";
}

} // namespace audiofiletest
