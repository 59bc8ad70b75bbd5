// Tests of dsp/memory/: memory blocks, the memory output stream and the
// typed readers of InputStream over a MemoryInputStream. Expected bytes are
// written out by hand from the byte orders and the growth rule
// (capacity = (end + 32 + min(end / 2, 1 MiB)) rounded down to 32).

#include "dsp/memory/InputStream.h"
#include "dsp/memory/MemoryBlock.h"
#include "dsp/memory/MemoryInputStream.h"
#include "dsp/memory/MemoryOutputStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Copies the used bytes as unsigned values, so that bytes from 0x80 up compare equal to literals
// such as 0xff where char is signed.
std::vector<unsigned char> bytesOf (olv::MemoryOutputStream& out)
{
    const auto* p = reinterpret_cast<const unsigned char*> (out.getData());
    return std::vector<unsigned char> (p, p + out.getDataSize());
}

} // namespace

//==============================================================================
TEST (Streams, MemoryBlockSizesAndCopies)
{
    olv::MemoryBlock empty;
    EXPECT_EQ (empty.getSize(), 0u);
    EXPECT_EQ (empty.getData(), nullptr);
    EXPECT_EQ (empty.toString(), "");

    olv::MemoryBlock b (4, true);
    ASSERT_NE (b.getData(), nullptr);
    EXPECT_EQ (reinterpret_cast<uintptr_t> (b.getData()) % 16, 0u);
    // The zero in the middle shows that toString goes by the block's size and does not stop at the
    // first zero. The expected string needs an explicit length for the same reason.
    std::memcpy (b.getData(), "ab\0c", 4);
    EXPECT_EQ (b.toString(), std::string ("ab\0c", 4));

    ASSERT_TRUE (b.setSize (8, true));
    EXPECT_EQ (b.toString(), std::string ("ab\0c\0\0\0\0", 8)); // content kept, tail zeroed
    ASSERT_TRUE (b.setSize (2));
    EXPECT_EQ (b.toString(), "ab");

    olv::MemoryBlock copy (b);
    EXPECT_EQ (copy.toString(), "ab");
    // A copy owns its own storage, so changing or freeing one block leaves the other intact.
    EXPECT_NE (copy.getData(), b.getData());
    // Self-assignment must not free the bytes before copying them.
    copy = copy;
    EXPECT_EQ (copy.toString(), "ab");
    // Assigning an empty block has to drop the old storage too, leaving a null pointer and not
    // just a size of 0.
    copy = empty;
    EXPECT_EQ (copy.getSize(), 0u);
    EXPECT_EQ (copy.getData(), nullptr);
    copy = b;
    EXPECT_EQ (copy.toString(), "ab");

    // Resizing to 0 counts as success and releases the storage, which gives the same state as a
    // default-constructed block.
    ASSERT_TRUE (b.setSize (0));
    EXPECT_EQ (b.getData(), nullptr);
}

//==============================================================================
TEST (Streams, OutputStreamGrowth)
{
    // The writes are made in order on one stream, and capacity is the value expected after the
    // last of them.
    struct Case { const char* name; std::size_t initial; std::vector<std::size_t> writes; uint64_t capacity; };
    // A write that ends exactly at the capacity already grows the buffer, which leaves room for
    // the zero expected after the data. In the last row half of 4 MiB would be 2 MiB, so the 1 MiB
    // limit applies, and the sum is already a multiple of 32.
    const Case cases[] = {
        { "one byte from nothing", 0, { 1 }, 32 },                 // (1 + 32 + 0) & ~31
        { "100 bytes at once", 0, { 100 }, 160 },                  // (100 + 32 + 50) & ~31 = 182 -> 160
        { "end equal to the capacity grows", 32, { 32 }, 64 },     // (32 + 32 + 16) & ~31 = 80 -> 64
        { "room left: no growth", 64, { 10, 10 }, 64 },
        { "step limited to 1 MiB", 0, { 4u << 20 }, (4u << 20) + 32 + (1u << 20) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        olv::MemoryOutputStream out (c.initial);
        std::size_t total = 0;
        for (auto n : c.writes)
        {
            // Reserving space already moves the position and the used size by n, although no byte
            // has been filled in yet. The caller is expected to write all n bytes through the
            // returned pointer.
            ASSERT_NE (out.prepareToWrite (n), nullptr);
            total += n;
        }
        EXPECT_EQ (out.getCapacity(), c.capacity);
        EXPECT_EQ (out.getDataSize(), total);
        EXPECT_EQ (out.getPosition(), total);
    }
}

TEST (Streams, OutputStreamBytes)
{
    olv::MemoryOutputStream out (0);
    // A null source is accepted as long as the length is 0, and nothing is added.
    EXPECT_TRUE (out.write (nullptr, 0));
    EXPECT_TRUE (out.writeByte ('A'));
    EXPECT_TRUE (out.writeIntBigEndian (0x01020304));
    EXPECT_TRUE (out.writeInt64BigEndian (-2));
    EXPECT_TRUE (out.writeFloatBigEndian (1.0f)); // 0x3F800000
    EXPECT_TRUE (out.writeRepeatedByte (7, 2));
    EXPECT_TRUE (out.writeRepeatedByte (7, 0));
    // writeString also writes the terminating zero, whereas the << operators below write only the
    // characters.
    EXPECT_TRUE (out.writeString ("hi"));
    // An int32_t sent through << comes out low byte first, unlike writeIntBigEndian. A null C
    // string and an empty std::string add nothing.
    out << std::string ("xy") << 'z' << static_cast<int32_t> (0x0A0B0C0D) << "!" << static_cast<const char*> (nullptr)
        << std::string();

    const std::vector<unsigned char> expected = {
        'A', 1, 2, 3, 4, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xfe, 0x3f, 0x80, 0, 0, 7, 7,
        'h', 'i', 0, 'x', 'y', 'z', 0x0d, 0x0c, 0x0b, 0x0a, '!',
    };
    EXPECT_EQ (bytesOf (out), expected);
}

TEST (Streams, OutputStreamDataEndsWithZero)
{
    olv::MemoryOutputStream out (32);
    out << "abc";
    // getData can be used as a C string: a zero follows the data but is not counted in
    // getDataSize.
    EXPECT_STREQ (out.getData(), "abc");
    EXPECT_EQ (out.getDataSize(), 3u);
    EXPECT_EQ (out.toString(), "abc");

    olv::MemoryOutputStream empty (0);
    EXPECT_EQ (empty.toString(), "");
}

TEST (Streams, OutputStreamPositions)
{
    olv::MemoryOutputStream out (0);
    out << "0123456789";
    // The position may go as far as the end of the used bytes, here 10. Anything beyond is refused
    // and leaves the position where it was.
    EXPECT_TRUE (out.setPosition (10));
    EXPECT_FALSE (out.setPosition (11));
    EXPECT_EQ (out.getPosition(), 10u);

    ASSERT_TRUE (out.setPosition (2));
    out << "AB";
    EXPECT_EQ (out.toString(), "01AB456789"); // overwrites, used size kept
    EXPECT_EQ (out.getPosition(), 4u);
    // -1 moves to the end of the data, so the next write appends instead of overwriting.
    EXPECT_TRUE (out.setPosition (-1));
    EXPECT_EQ (out.getPosition(), 10u);
    out << "!";
    EXPECT_EQ (out.toString(), "01AB456789!");
}

//==============================================================================
TEST (Streams, TypedReadersBothByteOrders)
{
    const unsigned char bytes[] = {
        0x01, 0x02,                                     // readShort: 0x0201
        0x01, 0x02,                                     // readShortBigEndian: 0x0102
        0x01, 0x02, 0x03, 0x84,                         // readInt: 0x84030201
        0x84, 0x03, 0x02, 0x01,                         // readIntBigEndian
        0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01, // readInt64
        0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xfd, // readInt64BigEndian: -3
        0xc0, 0x20, 0x00, 0x00,                         // readFloatBigEndian: -2.5
        0x40, 0x09, 0x21, 0xfb, 0x54, 0x44, 0x2d, 0x18, // readDoubleBigEndian: pi
        0x9c,                                           // readByte
    };
    // The readers below must stay in the order of the rows above, as each one starts where the
    // previous one stopped.
    olv::MemoryInputStream in (bytes, sizeof (bytes));
    EXPECT_EQ (in.readShort(), 0x0201);
    EXPECT_EQ (in.readShortBigEndian(), 0x0102);
    // The top byte 0x84 sets the sign bit, so the int is negative. The cast allows a comparison
    // with the unsigned literal.
    EXPECT_EQ (static_cast<uint32_t> (in.readInt()), 0x84030201u);
    EXPECT_EQ (static_cast<uint32_t> (in.readIntBigEndian()), 0x84030201u);
    EXPECT_EQ (in.readInt64(), 0x0102030405060708);
    EXPECT_EQ (in.readInt64BigEndian(), -3);
    EXPECT_EQ (in.readFloatBigEndian(), -2.5f);
    EXPECT_EQ (in.readDoubleBigEndian(), 3.141592653589793);
    EXPECT_EQ (static_cast<unsigned char> (in.readByte()), 0x9c);
    EXPECT_TRUE (in.isExhausted());
    // Past the end readByte returns 0, the same as for a real zero byte. Only isExhausted can tell
    // the two apart.
    EXPECT_EQ (in.readByte(), 0);
}

TEST (Streams, ShortReadsGiveZeroAndConsume)
{
    const unsigned char bytes[] = { 1, 2, 3 };
    // The lambdas capture nothing and therefore convert to plain function pointers. The
    // floating-point readers are mapped to 0 or 1 so that every row can be compared with 0.
    struct Case { const char* name; int64_t (*read) (olv::InputStream&); };
    const Case cases[] = {
        { "readInt", [] (olv::InputStream& s) -> int64_t { return s.readInt(); } },
        { "readIntBigEndian", [] (olv::InputStream& s) -> int64_t { return s.readIntBigEndian(); } },
        { "readInt64", [] (olv::InputStream& s) -> int64_t { return s.readInt64(); } },
        { "readFloatBigEndian", [] (olv::InputStream& s) -> int64_t { return s.readFloatBigEndian() == 0.0f ? 0 : 1; } },
        { "readDoubleBigEndian", [] (olv::InputStream& s) -> int64_t { return s.readDoubleBigEndian() == 0.0 ? 0 : 1; } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        olv::MemoryInputStream in (bytes, sizeof (bytes));
        EXPECT_EQ (c.read (in), 0);
        // The three bytes are used up even though they are too few for a value, so a failed read
        // cannot be retried with a smaller type.
        EXPECT_EQ (in.getPosition(), 3);
        EXPECT_TRUE (in.isExhausted());
    }
    olv::MemoryInputStream in (bytes, sizeof (bytes));
    // Two single bytes are read first so that only one is left for the two-byte read.
    in.readByte();
    in.readByte();
    EXPECT_EQ (in.readShort(), 0);
    EXPECT_EQ (in.getPosition(), 3);
}

TEST (Streams, MemoryInputStreamPositions)
{
    const char bytes[] = "0123456789";
    // The length 10 leaves out the terminating zero of the literal.
    olv::MemoryInputStream in (bytes, 10);
    EXPECT_EQ (in.getTotalLength(), 10);
    // Out-of-range positions are clamped and still return true: -5 gives 0 and 25 gives 10. The
    // output stream differs, as it refuses a position past its end.
    EXPECT_TRUE (in.setPosition (-5));
    EXPECT_EQ (in.getPosition(), 0);
    EXPECT_TRUE (in.setPosition (25));
    EXPECT_EQ (in.getPosition(), 10);
    char buffer[8] = {};
    EXPECT_EQ (in.read (buffer, 4), 0);
    in.setPosition (7);
    EXPECT_EQ (in.getNumBytesRemaining(), 3);
    EXPECT_EQ (in.read (buffer, 0), 0);
    EXPECT_EQ (in.read (buffer, -1), 0);
    // Asking for more than is left returns the number of bytes actually read, 3 of the 8 here.
    EXPECT_EQ (in.read (buffer, 8), 3);
    EXPECT_EQ (std::string (buffer, 3), "789");
    in.setPosition (2);
    in.skipNextBytes (3);
    EXPECT_EQ (in.getPosition(), 5);
    // A negative skip is ignored; going back takes setPosition.
    in.skipNextBytes (-4);
    EXPECT_EQ (in.getPosition(), 5);
    in.skipNextBytes (int64_t (1) << 60); // stops at the end instead of spinning
    EXPECT_TRUE (in.isExhausted());
}

TEST (Streams, ReadString)
{
    const char bytes[] = { 'a', 'b', 0, 'c', 'd' };
    olv::MemoryInputStream in (bytes, sizeof (bytes));
    EXPECT_EQ (in.readString(), "ab");
    EXPECT_EQ (in.readString(), "cd"); // no zero: everything left
    EXPECT_EQ (in.readString(), "");

    // Longer than the first work buffer of 256 bytes and its first growth.
    std::string longText (1000, 'x');
    // The letters repeat every 26 characters, which does not divide 256, so a chunk copied to the
    // wrong place while the buffer grows would change the text.
    for (std::size_t i = 0; i < longText.size(); ++i)
        longText[i] = static_cast<char> ('a' + i % 26);
    // The extra byte is the terminating zero of c_str(), so here the string ends at a zero and not
    // at the end of the stream.
    olv::MemoryInputStream longIn (longText.c_str(), longText.size() + 1);
    EXPECT_EQ (longIn.readString(), longText);
}

TEST (Streams, ReadIntoMemoryBlock)
{
    const char bytes[] = "0123456789";
    // An asked value of -1 requests everything that is left, and got is the expected return value.
    struct Case { const char* name; int64_t start; int64_t asked; int64_t got; const char* text; };
    const Case cases[] = {
        { "everything left", 3, -1, 7, "3456789" },
        { "more than left", 8, 100, 2, "89" },
        { "part", 0, 4, 4, "0123" },
        { "zero", 0, 0, 0, "keep" },
        { "at the end", 10, -1, 0, "keep" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        olv::MemoryInputStream in (bytes, 10);
        in.setPosition (c.start);
        olv::MemoryBlock block;
        block.setSize (4);
        // The old content shows what happened to the block: a read of nothing must leave "keep"
        // untouched, while a read of two bytes must shrink the block to "89" and not leave "89ep".
        std::memcpy (block.getData(), "keep", 4);
        EXPECT_EQ (in.readIntoMemoryBlock (block, c.asked), c.got);
        EXPECT_EQ (block.toString(), c.text);
    }
}

TEST (Streams, FailedGrowthKeepsTheBytes)
{
    // Far more than any machine has: the aligned allocation returns null.
    const uint64_t huge = uint64_t (1) << 60;

    olv::MemoryBlock b (3);
    std::memcpy (b.getData(), "abc", 3);
    // A failed resize reports false and keeps both the old size and the old bytes.
    EXPECT_FALSE (b.setSize (huge));
    EXPECT_EQ (b.toString(), "abc");

    olv::MemoryOutputStream out (0);
    out << "kept";
    // A failed reservation returns null without moving the position or the used size, so the
    // stream stays usable and the last write lands directly after "kept".
    EXPECT_EQ (out.prepareToWrite (static_cast<std::size_t> (huge)), nullptr);
    EXPECT_FALSE (out.writeRepeatedByte ('x', static_cast<std::size_t> (huge)));
    EXPECT_EQ (out.toString(), "kept");
    EXPECT_EQ (out.getPosition(), 4u);
    EXPECT_TRUE (out.writeByte ('!'));
    EXPECT_EQ (out.toString(), "kept!");
}
