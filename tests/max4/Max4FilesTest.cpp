// The Max 4 file calls: file types by Finder info, magic bytes and extension,
// sndfile_info's COMM rate and MARK copy, the sysfile calls and ptoccpy.

#include "platform/maxhost/HostTest.h"
#include "platform/maxhost/MaxApi.h"
#define MAX4_NO_SHORT_NAMES
#include "platform/max4/Max4Api.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

// Packs four letters with the first in the top byte, so "AIFF" becomes 0x41494646. The array size
// of 5 admits only four letters plus the terminator, and the uint8_t casts stop a negative char
// from spilling into the higher bytes.
constexpr t_fourcc code (const char (&c)[5])
{
    return (t_fourcc (uint8_t (c[0])) << 24) | (t_fourcc (uint8_t (c[1])) << 16) | (t_fourcc (uint8_t (c[2])) << 8)
           | t_fourcc (uint8_t (c[3]));
}
const t_fourcc kTypes[4] = { code ("AIFF"), code ("AIFC"), code ("WAVE"), code ("Sd2f") };

using Bytes = std::vector<uint8_t>;

// Writes the highest byte first, the order AIFF uses for its sizes: 18 becomes 00 00 00 12.
void put32 (Bytes& b, uint32_t v)
{
    for (int s = 24; s >= 0; s -= 8)
        b.push_back (uint8_t (v >> s));
}
// Appends the letters without the terminating zero, since chunk names are exactly four bytes.
void putText (Bytes& b, const char* t) { b.insert (b.end(), t, t + std::strlen (t)); }

/** An AIFF file: COMM with the given 10 rate bytes, then an optional MARK of markBytes data bytes. */
Bytes aiff (const Bytes& rate80, size_t markBytes, bool withMark)
{
    Bytes chunks;
    putText (chunks, "COMM");
    // 8 bytes of fixed fields plus the 10 rate bytes. rate80 must hold exactly 10 bytes or this
    // size is wrong.
    put32 (chunks, 18);
    const uint8_t comm[8] = { 0, 1, 0, 0, 0, 100, 0, 16 }; // 1 channel, 100 frames, 16 bits
    chunks.insert (chunks.end(), comm, comm + 8);
    chunks.insert (chunks.end(), rate80.begin(), rate80.end());
    if (withMark)
    {
        putText (chunks, "MARK");
        put32 (chunks, uint32_t (markBytes));
        for (size_t i = 0; i < markBytes; ++i)
            chunks.push_back (uint8_t (i));
        // Chunks start at even offsets, so odd data gets a pad byte that the size field above does
        // not count.
        if (markBytes & 1)
            chunks.push_back (0);
    }
    Bytes file;
    putText (file, "FORM");
    // The FORM size counts the word "AIFF" and the chunks, but not its own 8 header bytes. With a
    // 10-byte MARK the chunks take 26 + 18 = 44 bytes, so the field says 48 and the file is 56
    // bytes long.
    put32 (file, uint32_t (chunks.size() + 4));
    putText (file, "AIFF");
    file.insert (file.end(), chunks.begin(), chunks.end());
    return file;
}

// 48000 Hz as an 80-bit extended value: exponent 16383 + 15, mantissa 0xBB80 << 48.
const Bytes k48000 = { 0x40, 0x0E, 0xBB, 0x80, 0, 0, 0, 0, 0, 0 };

class Max4Files : public ::testing::Test
{
protected:
    void SetUp() override
    {
        maxhost::test::reset();
        maxhost::test::setConsoleEcho (false);
        // A writable array, because mkdtemp replaces the X letters in place with the name it made.
        char pattern[] = "/tmp/max4files-XXXXXX";
        ASSERT_NE (::mkdtemp (pattern), nullptr);
        dir = pattern;
        // Clearing first leaves the temporary folder as the only search path, so a file that a
        // test did not write is not found.
        maxhost::clearSearchPath();
        maxhost::addSearchPath (dir);
    }
    void TearDown() override
    {
        maxhost::test::reset();
        fs::remove_all (dir);
    }

    void write (const std::string& name, const Bytes& b)
    {
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete before the host opens it.
        std::ofstream (dir + "/" + name, std::ios::binary).write (reinterpret_cast<const char*> (b.data()), std::streamsize (b.size()));
    }

    /** locatefile_extended with the four sound types: the type, or 0 when not found. */
    t_fourcc locate (const std::string& name, std::string* bare = nullptr, short* vol = nullptr)
    {
        // The call rewrites the name in place: a full path goes in, the bare name comes out. That
        // needs a writable copy, and the text must fit 512 bytes.
        char buffer[512];
        std::strcpy (buffer, name.c_str());
        short path = 0;
        t_fourcc type = 0;
        if (max4_locatefile_extended (buffer, &path, &type, kTypes, 4) != 0)
            return 0;
        if (bare != nullptr)
            *bare = buffer;
        if (vol != nullptr)
            *vol = path;
        return type;
    }

    std::string dir;
};

TEST_F (Max4Files, TypeFromFinderInfoThenMagicThenExtension)
{
    Bytes riff;
    putText (riff, "RIFF");
    // The size counts only the four letters of "WAVE", which makes this 12-byte header the whole
    // file.
    put32 (riff, 4);
    putText (riff, "WAVE");
    Bytes aifc;
    putText (aifc, "FORM");
    put32 (aifc, 4);
    putText (aifc, "AIFC");
    write ("riff.bin", riff);
    write ("aifc.wav", aifc); // the magic wins over the extension
    // Sixteen zero bytes carry no magic, so for this file and the next only the extension can
    // decide.
    write ("plain.sd2", Bytes (16, 0));
    write ("plain.aifc", Bytes (16, 0));
    write ("notes.txt", Bytes (16, 'x'));
    write ("finder.wav", riff); // the Finder type of its AppleDouble sibling wins
    // An AppleDouble sibling is found by name: "._" followed by the name of the data file. Content
    // and extension of finder.wav both say WAVE, so the Sd2f expected below can come only from
    // this sibling.
    fs::copy_file (std::string (ORVEL_SOURCE_DIR) + "/tests/resources/fixtures/._markers.sd2", dir + "/._finder.wav");

    EXPECT_EQ (locate ("riff.bin"), code ("WAVE"));
    EXPECT_EQ (locate ("aifc.wav"), code ("AIFC"));
    EXPECT_EQ (locate ("plain.sd2"), code ("Sd2f"));
    EXPECT_EQ (locate ("plain.aifc"), code ("AIFC"));
    EXPECT_EQ (locate ("finder.wav"), code ("Sd2f"));
    // Found on disk but of none of the four types, which gives the same 0 as the absent file
    // below.
    EXPECT_EQ (locate ("notes.txt"), 0u);
    EXPECT_EQ (locate ("absent.wav"), 0u);
    std::string bare;
    // A full path is split into a folder number and a bare name.
    EXPECT_EQ (locate (dir + "/riff.bin", &bare), code ("WAVE"));
    EXPECT_EQ (bare, "riff.bin");

    // The scripted dialog keeps the four types too.
    char name[512] = "";
    short vol = 0;
    t_fourcc type = 0;
    // Replies are queued before the call that consumes them. This file exists, so the refusal
    // comes from the type list.
    maxhost::pushDialogReply (dir + "/notes.txt");
    EXPECT_NE (max4_open_dialog (name, &vol, &type, kTypes, 4), 0);
    maxhost::pushDialogReply (dir + "/riff.bin");
    ASSERT_EQ (max4_open_dialog (name, &vol, &type, kTypes, 4), 0);
    EXPECT_STREQ (name, "riff.bin");
    EXPECT_EQ (type, code ("WAVE"));
    maxhost::pushDialogCancel();
    EXPECT_NE (max4_open_dialog (name, &vol, &type, kTypes, 4), 0);
}

TEST_F (Max4Files, SndfileInfoReadsTheRateAndCopiesTheMark)
{
    write ("ok.aif", aiff (k48000, 10, true));
    write ("big.aif", aiff (k48000, 40000, true)); // the copy would not fit getbytes
    // 32759 data bytes plus the 8 header bytes make a copy of 32767, the largest size accepted
    // here. Since 32759 is odd, this file also carries a pad byte, which the copy leaves out.
    write ("limit.aif", aiff (k48000, 32767 - 8, true));
    write ("nomark.aif", aiff (k48000, 0, false));
    Bytes cut = aiff (k48000, 10, true);
    // 12 bytes of FORM header and 8 of COMM header leave 10 of the 18 data bytes, so the cut falls
    // two bytes into the rate.
    cut.resize (30); // inside COMM
    write ("cut.aif", cut);
    short vol = 0;
    // Called for the folder number, which sndfile_info needs next to the bare name.
    ASSERT_EQ (locate ("ok.aif", nullptr, &vol), code ("AIFF"));

    max4_sfinfo info;
    ASSERT_EQ (max4_sndfile_info ("ok.aif", vol, &info), 0);
    EXPECT_EQ (info.sf_samplerate, 48000);
    EXPECT_EQ (info.sf_chans, 1);
    EXPECT_EQ (info.sf_frames, 100);
    // An ASSERT, because the next statement reads 18 bytes from the pointer: 8 of header and 10 of
    // data.
    ASSERT_EQ (info.sf_markersize, 18);
    const Bytes mark (info.sf_markers, info.sf_markers + 18);
    const Bytes file = aiff (k48000, 10, true);
    // MARK starts after the 12-byte FORM header and the 26-byte COMM chunk, at 38, and ends at 56.
    EXPECT_EQ (mark, Bytes (file.begin() + 38, file.begin() + 56)); // header and data of MARK
    // The marker copy belongs to the caller, who frees it with the size that came back.
    max4_freebytes (info.sf_markers, info.sf_markersize);

    ASSERT_EQ (max4_sndfile_info ("limit.aif", vol, &info), 0);
    EXPECT_EQ (info.sf_markersize, 32767);
    max4_freebytes (info.sf_markers, info.sf_markersize);

    ASSERT_EQ (max4_sndfile_info ("nomark.aif", vol, &info), 0);
    // info still held the freed pointer of the previous call, so null shows that the field is
    // written even without a MARK.
    EXPECT_EQ (info.sf_markers, nullptr);
    EXPECT_EQ (info.sf_markersize, 0);

    for (const char* bad : { "big.aif", "cut.aif", "absent.aif" })
    {
        EXPECT_NE (max4_sndfile_info (bad, vol, &info), 0) << bad;
        // A caller can rely on null after a failure and has nothing to free.
        EXPECT_EQ (info.sf_markers, nullptr) << bad;
    }
}

TEST_F (Max4Files, SysfileReadsSeeksAndFailsShortReads)
{
    Bytes ten;
    // Each byte equals its own offset, so a value read back tells where the read took place.
    for (uint8_t i = 0; i < 10; ++i)
        ten.push_back (i);
    write ("ten.wav", ten);
    short vol = 0;
    ASSERT_NE (locate ("ten.wav", nullptr, &vol), 0u);
    max4_filehandle f = nullptr;
    EXPECT_NE (max4_path_opensysfile ("absent.wav", vol, &f, READ_PERM), 0);
    ASSERT_EQ (max4_path_opensysfile ("ten.wav", vol, &f, READ_PERM), 0);
    long size = 0, pos = 0;
    ASSERT_EQ (max4_sysfile_geteof (f, &size), 0);
    EXPECT_EQ (size, 10);
    // Reading 3 bytes from offset 4 gives 4, 5 and 6 and leaves the position at 7.
    ASSERT_EQ (max4_sysfile_setpos (f, SYSFILE_FROMSTART, 4), 0);
    uint8_t got[4] = {};
    long n = 3;
    ASSERT_EQ (max4_sysfile_read (f, &n, got), 0);
    EXPECT_EQ (got[0], 4);
    EXPECT_EQ (got[2], 6);
    ASSERT_EQ (max4_sysfile_setpos (f, SYSFILE_FROMMARK, 2), 0); // relative: 7 + 2
    ASSERT_EQ (max4_sysfile_getpos (f, &pos), 0);
    EXPECT_EQ (pos, 9);
    // 9 + 2 = 11 lies beyond the 10 bytes. The refused seek must leave the position alone, as the
    // next read still finds byte 9.
    EXPECT_NE (max4_sysfile_setpos (f, SYSFILE_FROMMARK, 2), 0); // past the end
    // The count goes both ways: bytes wanted on entry, bytes delivered on return. A short read
    // fails yet still hands over what it got.
    n = 3;
    EXPECT_NE (max4_sysfile_read (f, &n, got), 0); // one byte left: an error
    EXPECT_EQ (n, 1);
    EXPECT_EQ (got[0], 9);
    EXPECT_NE (max4_sysfile_setpos (f, SYSFILE_FROMSTART, -1), 0);
    EXPECT_EQ (max4_sysfile_close (f), 0);
}

TEST (Max4Text, PtoccpyCopiesAtMost255)
{
    // A Pascal string: one length byte, then up to 255 characters, which fills these 256 bytes
    // exactly.
    unsigned char p[256];
    p[0] = 255;
    std::memset (p + 1, 'z', 255);
    char c[300];
    // The filler makes a missing terminator visible: without a zero at c[255] the string would run
    // on into the q bytes.
    std::memset (c, 'q', sizeof c);
    max4_ptoccpy (c, p);
    EXPECT_EQ (std::string (c), std::string (255, 'z'));
    const unsigned char empty[1] = { 0 };
    // The target still holds the 255 characters, so a zero length must write a terminator at the
    // first byte.
    max4_ptoccpy (c, empty);
    EXPECT_STREQ (c, "");
}
} // namespace
