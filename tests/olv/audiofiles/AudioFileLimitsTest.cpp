// Header values out of range, lying sizes and truncated files: each is
// refused with its reason or clamped to what the file holds, before any
// allocation sized by the header.

#include "AudioFileTestSupport.h"

#include "dsp/audiofiles/AiffFileReader.h"
#include "dsp/audiofiles/WavFileReader.h"

#include <gtest/gtest.h>

using namespace audiofiletest;

namespace
{
// Builds small WAV and AIFF files in memory whose headers contradict their contents, and checks
// what the readers make of them. wavWith and aiffWith assemble the chunks, optionally with a false
// size field, and readerFor opens the bytes. A table lists refusals by message and accepted files
// by frame count; other tests cover optional chunks that claim too much, input cut after opening,
// and memory use under a capped address space.
Bytes frames16 (int channels, int n)
{
    Bytes b;
    // Sample number i holds the value i, so in a mono file frame 10 decodes to 10 / 32768. The
    // AIFF cases reuse these little-endian bytes because they check frame counts and not sample
    // values.
    for (int i = 0; i < channels * n; ++i)
        le16 (b, uint16_t (i));
    return b;
}

// A negative dataSizeField writes the real size; another value goes into the header whatever the
// data holds. The 64-bit type keeps the size 0xFFFFFFFF distinct from the default of -1.
Bytes wavWith (const Bytes& fmt, const Bytes& data, int64_t dataSizeField = -1)
{
    Bytes chunks = chunkLE ("fmt ", fmt);
    append (chunks, chunkLE ("data", data, dataSizeField));
    return riff (chunks);
}

// The SSND size also counts the 8 bytes of offset and block size before the samples. A field of 12
// therefore leaves 4 bytes, which is two mono 16-bit frames.
Bytes aiffWith (const Bytes& comm, const Bytes& ssnd, int64_t ssndSizeField = -1)
{
    Bytes chunks = chunkBE ("COMM", comm);
    append (chunks, chunkBE ("SSND", ssnd, ssndSizeField));
    return form (chunks);
}

// Works on a copy, so plainWav can be cut at several places. The size fields keep their old values
// and so promise more than is left.
Bytes truncated (Bytes b, std::size_t size)
{
    b.resize (size);
    return b;
}

struct Case
{
    const char* what;
    Bytes file;
    // Selects the reader class directly; the factory's detection by content or extension takes no
    // part here.
    bool aiff;
    std::string message; // "" when the file is accepted
    int64_t length;      // when accepted
};
} // namespace

TEST (AudioFileLimits, CraftedAndTruncatedHeaders)
{
    const std::string wavNo = "file \"x\" is not a valid WAV file";
    const std::string aiffNo = "file \"x\" is not a valid AIFF file";
    Bytes fmtFloat16 = fmtBody (3, 1, 44100, 16);
    // 44 bytes of headers and 40 of samples. Without the last byte, 39 sample bytes remain, which
    // make 9 whole frames of 4 bytes.
    Bytes plainWav = wavWith (fmtBody (1, 2, 44100, 16), frames16 (2, 10));
    // The first chunk follows the 12 bytes of RIFF id, size and WAVE. A cut at 12 + 8 + 10 leaves
    // 10 of the 16 fmt bytes; one at 12 + 8 + 16 + 5 leaves 5 bytes of the chunk header that
    // starts at byte 36.
    const std::size_t fmtStart = 12;

    Bytes negativeSsnd;
    // As a signed number this offset is -16, as an unsigned one nearly 4 GiB; both lie outside the
    // 16-byte chunk.
    be32 (negativeSsnd, 0xFFFFFFF0u);
    be32 (negativeSsnd, 0);
    append (negativeSsnd, frames16 (1, 4));

    // The channel limit is tried from both sides: 1024 passes, 1025 does not. 0xFFFF is reported
    // as -1, so the count is taken as a signed 16-bit value. An accepted length is the smallest of
    // what the header claims, what the chunk size allows and what the file holds: 100 AIFF frames
    // claimed over 8 sample bytes give 4.
    const Case cases[] = {
        { "WAV 0 channels", wavWith (fmtBody (1, 0, 44100, 16), frames16 (1, 4)), false, wavNo + ": unsupported number of channels (0)", 0 },
        { "WAV -1 channels", wavWith (fmtBody (1, 0xFFFF, 44100, 16), frames16 (1, 4)), false, wavNo + ": unsupported number of channels (-1)", 0 },
        { "WAV 1025 channels", wavWith (fmtBody (1, 1025, 44100, 16), frames16 (1, 4)), false, wavNo + ": unsupported number of channels (1025)", 0 },
        { "WAV 1024 channels", wavWith (fmtBody (1, 1024, 44100, 16), frames16 (1024, 2)), false, "", 2 },
        { "WAV 0 bits", wavWith (fmtBody (1, 1, 44100, 0), frames16 (1, 4)), false, wavNo + ": unsupported sample size (0 bits)", 0 },
        { "WAV 12 bits", wavWith (fmtBody (1, 1, 44100, 12), frames16 (1, 4)), false, wavNo + ": unsupported sample size (12 bits)", 0 },
        { "WAV 16-bit float", wavWith (fmtFloat16, frames16 (1, 4)), false, wavNo + ": unsupported sample size (16 bits)", 0 },
        { "WAV 4-bit IMA ADPCM", wavWith (fmtBody (0x11, 1, 44100, 4), frames16 (1, 4)), false, wavNo + ": unsupported WAV encoding (format tag 17)", 0 },
        { "WAV data size beyond the file", wavWith (fmtBody (1, 2, 44100, 16), frames16 (2, 10), 0x7FFFFFF0), false, "", 10 },
        { "WAV data size 0xFFFFFFFF", wavWith (fmtBody (1, 2, 44100, 16), frames16 (2, 10), 0xFFFFFFFF), false, "", 10 },
        { "WAV data cut inside a frame", truncated (plainWav, plainWav.size() - 1), false, "", 9 },
        { "WAV cut inside fmt", truncated (plainWav, fmtStart + 8 + 10), false, wavNo + ": truncated \"fmt \" chunk", 0 },
        { "WAV fmt chunk shorter than its fields", riff (chunkLE ("fmt ", Bytes (10, 1))), false, wavNo + ": truncated \"fmt \" chunk", 0 },
        { "WAV cut inside a chunk header", truncated (plainWav, fmtStart + 8 + 16 + 5), false, wavNo + ": truncated chunk header at byte 36", 0 },
        { "RF64 cut inside ds64", Bytes { 'R', 'F', '6', '4', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'd', 's', '6', '4', 28, 0, 0, 0, 1, 2, 3 }, false, wavNo + ": truncated \"ds64\" chunk", 0 },
        { "AIFF 0 channels", aiffWith (commBody (0, 4, 16, 44100), ssndBody (frames16 (1, 4))), true, aiffNo + ": unsupported number of channels (0)", 0 },
        { "AIFF 2000 channels", aiffWith (commBody (2000, 4, 16, 44100), ssndBody (frames16 (1, 4))), true, aiffNo + ": unsupported number of channels (2000)", 0 },
        { "AIFF 20 bits", aiffWith (commBody (1, 4, 20, 44100), ssndBody (frames16 (1, 4))), true, aiffNo + ": unsupported sample size (20 bits)", 0 },
        { "AIFF 16-bit fl32", aiffWith (commBody (1, 4, 16, 44100, "fl32"), ssndBody (frames16 (1, 4))), true, aiffNo + ": unsupported sample size (16 bits)", 0 },
        { "AIFF frame count 0xFFFFFFFF", aiffWith (commBody (1, 0xFFFFFFFF, 16, 44100), ssndBody (frames16 (1, 4))), true, "", 4 },
        { "AIFF SSND size beyond the file", aiffWith (commBody (1, 100, 16, 44100), ssndBody (frames16 (1, 4)), 0x7FFFFFF0), true, "", 4 },
        { "AIFF SSND smaller than its samples", aiffWith (commBody (1, 4, 16, 44100), ssndBody (frames16 (1, 4)), 12), true, "", 2 },
        { "AIFF negative SSND offset", aiffWith (commBody (1, 4, 16, 44100), negativeSsnd), true, aiffNo + ": SSND offset outside its chunk", 0 },
        { "AIFF SSND chunk of 4 bytes", aiffWith (commBody (1, 4, 16, 44100), Bytes (4, 0)), true, aiffNo + ": SSND offset outside its chunk", 0 },
        { "AIFF COMM of 10 bytes", aiffWith (Bytes (10, 1), ssndBody (frames16 (1, 4))), true, aiffNo + ": truncated \"COMM\" chunk", 0 },
        { "AIFF cut inside COMM", truncated (aiffWith (commBody (1, 4, 16, 44100), ssndBody (frames16 (1, 4))), 12 + 8 + 10), true, aiffNo + ": truncated \"COMM\" chunk", 0 },
        { "AIFF no SSND", form (chunkBE ("COMM", commBody (1, 4, 16, 44100))), true, "", 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::string message;
        // Stays -1 when opening throws, so a file that should have been accepted fails on its
        // length as well as on its message.
        int64_t length = -1;
        try
        {
            std::unique_ptr<olv::AudioFileReader> r;
            if (c.aiff)
                r = readerFor<olv::AiffFileReader> (c.file, "x");
            else
                r = readerFor<olv::WavFileReader> (c.file, "x");
            length = r->getLengthInSamples();
            // Every frame reads, both ways, and nothing past the file is read.
            olv::AudioBuffer<float> b (r->getNumChannels(), std::size_t (length) + 2);
            // The request runs two frames past the end and must still return true. For the AIFF
            // without SSND the length is 0, so both frames lie past the end.
            EXPECT_TRUE (r->read (b, 0, std::size_t (length) + 2, 0));
            // Takes the last channel, the one furthest into each frame, which matters most for the
            // file with 1024 channels.
            EXPECT_TRUE (r->readIntoChannel (b, 0, 0, std::size_t (length) + 2, r->getNumChannels() - 1, 0));
        }
        catch (const std::exception& e)
        {
            message = e.what();
        }
        // For an accepted file the expected message is empty, so an unwanted exception fails here
        // and shows its text.
        EXPECT_EQ (message, c.message);
        if (c.message.empty())
            EXPECT_EQ (length, c.length);
    }
}

TEST (AudioFileLimits, AHeaderSizeIsNeverAnAllocationSize)
{
    // "bext", "axml", "chna" and MARK chunks that claim 4 GiB in a small file.
    Bytes chna;
    // Two 16-bit counts of 1, then room for one 40-byte record, 44 bytes in all.
    le16 (chna, 1);
    le16 (chna, 1);
    chna.resize (44, 0);
    // Byte 6 comes after the counts and the record's 2-byte track index, so it begins the UID
    // text.
    chna[6] = 'U';
    // Hides the namespace's Case within this test.
    struct Case
    {
        const char* id;
        Bytes body;
    };
    const Case cases[] = { { "bext", Bytes (100, 'b') }, { "axml", Bytes (100, 'a') }, { "chna", chna } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        Bytes chunks = chunkLE ("fmt ", fmtBody (1, 1, 44100, 16));
        append (chunks, chunkLE ("data", frames16 (1, 4)));
        // Goes last because its claimed size would cover any chunk placed after it.
        append (chunks, chunkLE (c.id, c.body, 0xFFFFFFF0));
        const Bytes file = riff (chunks);
        auto r = readerFor<olv::WavFileReader> (file, "x");
        EXPECT_EQ (r->getLengthInSamples(), 4);
        if (std::string (c.id) == "axml")
            EXPECT_EQ (r->getAxml(), std::string (100, 'a'));
        if (std::string (c.id) == "chna")
            EXPECT_EQ (r->getChannelAllocation().uids.size(), 1u);
        // The description field of a bext chunk is 256 bytes long, so a body of 100 bytes ends
        // inside it. Both texts must then be empty, not partly filled.
        if (std::string (c.id) == "bext")
        {
            const auto& t = r->getBroadcastTexts();
            EXPECT_EQ (t.getAllValues()[std::size_t (t.indexOf ("bwav description"))], ""); // not all there
            EXPECT_EQ (t.getAllValues()[std::size_t (t.indexOf ("bwav coding history"))], "");
        }
    }

    // A MARK chunk whose count promises more records than it holds.
    Bytes markBody;
    // The count promises 65535 markers, but the body holds one: a 16-bit id, a 32-bit position and
    // a name led by its length byte. That complete record must be kept and the rest given up.
    be16 (markBody, 65535);
    be16 (markBody, 1);
    be32 (markBody, 3);
    markBody.push_back (1);
    markBody.push_back ('m');
    Bytes chunks = chunkBE ("COMM", commBody (1, 4, 16, 44100));
    append (chunks, chunkBE ("MARK", markBody, 0xFFFFFFF0));
    const Bytes file = form (chunks);
    auto r = readerFor<olv::AiffFileReader> (file, "x");
    ASSERT_EQ (r->getMarkers().size(), 1u);
    EXPECT_EQ (r->getMarkers()[0]->name, "m");
}

namespace
{
/** A stream that shrinks after the header was read: a file cut while open. */
class ShrinkingStream : public olv::MemoryInputStream
{
public:
    explicit ShrinkingStream (const Bytes& b) : MemoryInputStream (b.data(), b.size()), full (int64_t (b.size())) {}
    int64_t read (void* buffer, int64_t n) override
    {
        const int64_t left = limit - getPosition();
        // The lower bound of 0 matters once the position is beyond the limit: at position 200 with
        // a limit of 144, left is -56 and the base class is asked for 0 bytes.
        return MemoryInputStream::read (buffer, std::max<int64_t> (0, std::min (n, left)));
    }
    int64_t full;
    // No limit until a test lowers it, so the header is read from the complete file.
    int64_t limit = INT64_MAX;
};
} // namespace

TEST (AudioFileLimits, InputShorterThanWhenOpenedFailsTheRead)
{
    const Bytes file = wavWith (fmtBody (1, 1, 44100, 16), frames16 (1, 100));
    // The stream is handed to the reader and not deleted here; the pointer is kept so that the
    // limit can be lowered after opening.
    auto* stream = new ShrinkingStream (file);
    olv::WavFileReader r (stream, "x");
    ASSERT_EQ (r.getLengthInSamples(), 100);
    // 244 - 100 = 144 bytes stay readable: 44 of headers and 100 of samples.
    stream->limit = stream->full - 100; // the last 50 frames are gone
    olv::AudioBuffer<float> b (1, 100);
    EXPECT_FALSE (r.read (b, 0, 100, 0));
    // The failed read is not all or nothing: frame 10, before the cut at frame 50, still arrives
    // decoded, while frame 99 is zero.
    EXPECT_EQ (b.getChannel (0)[10], 10.0f / 32768.0f);
    EXPECT_EQ (b.getChannel (0)[99], 0.0f);
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// GCC announces its sanitizers with predefined macros and Clang through __has_feature, so both
// forms set the flag. The Clang query needs an #if of its own, since a preprocessor without
// __has_feature could not parse it.
#define OLV_AUDIOFILES_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define OLV_AUDIOFILES_SANITIZED 1
#endif
#endif

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

TEST (AudioFileLimits, HeadersThatClaimGigabytesOpenWithinOneMebibyte)
{
#ifdef OLV_AUDIOFILES_SANITIZED
    GTEST_SKIP() << "the sanitizers reserve address space of their own";
#else
    // Chunks and counts claiming up to 4 GiB, in files of a few hundred bytes.
    std::vector<Bytes> wavs, aiffs;
    // None of these files has a data chunk, and they must open all the same.
    for (const char* id : { "bext", "axml", "chna", "LIST", "junk" })
    {
        Bytes chunks = chunkLE ("fmt ", fmtBody (1, 2, 44100, 16));
        append (chunks, chunkLE (id, Bytes (64, 1), 0xFFFFFFF0));
        wavs.push_back (riff (chunks));
    }
    // A frame here takes 1024 * 4 = 4096 bytes, but the file holds 8 bytes of samples, less than
    // one frame.
    wavs.push_back (wavWith (fmtBody (1, 1024, 44100, 32), frames16 (1, 4), 0xFFFFFFF0));
    // Frame count times frame size comes to about 16 TiB, far more than the 32-bit size field can
    // express.
    aiffs.push_back (aiffWith (commBody (1024, 0xFFFFFFFF, 32, 44100), ssndBody (frames16 (1, 4)), 0xFFFFFFF0));
    Bytes markBody;
    be16 (markBody, 65535);
    Bytes chunks = chunkBE ("COMM", commBody (1, 4, 16, 44100));
    append (chunks, chunkBE ("MARK", markBody, 0xFFFFFFF0));
    aiffs.push_back (form (chunks));
    // Warm up the allocator and the paths once, unlimited.
    for (const auto& w : wavs)
        readerFor<olv::WavFileReader> (w, "x");

    // The cap goes on a child because an ordinary process cannot raise its hard limit again, and
    // the tests that follow would inherit it.
    const pid_t child = fork();
    ASSERT_GE (child, 0);
    if (child == 0)
    {
        // The first number in statm is the total program size in pages. It is read in the child
        // just before the cap is set, so it covers what the fork inherited.
        std::ifstream statm ("/proc/self/statm");
        unsigned long pages = 0;
        statm >> pages;
        // With 50000 pages of 4096 bytes the cap is 204800000 + 1048576 bytes. An allocation sized
        // by a 4 GiB claim then fails.
        const rlim_t limit = rlim_t (pages) * rlim_t (sysconf (_SC_PAGESIZE)) + (1u << 20);
        const rlimit r { limit, limit };
        // Status 3 tells a cap that could not be set from status 1, an exception while opening.
        if (setrlimit (RLIMIT_AS, &r) != 0)
            _exit (3);
        try
        {
            // Each reader is a temporary destroyed at the end of its statement, so memory use does
            // not add up over the files.
            for (const auto& w : wavs)
                readerFor<olv::WavFileReader> (w, "x");
            for (const auto& a : aiffs)
                readerFor<olv::AiffFileReader> (a, "x");
        }
        catch (...)
        {
            _exit (1);
        }
        // _exit skips the exit handlers and stream flushing that the child inherited, which would
        // otherwise run a second time beside the parent's.
        _exit (0);
    }
    int status = 0;
    ASSERT_EQ (waitpid (child, &status, 0), child);
    // A child killed by a signal fails here; its exit status means something only after a normal
    // exit.
    ASSERT_TRUE (WIFEXITED (status));
    EXPECT_EQ (WEXITSTATUS (status), 0);
#endif
}
