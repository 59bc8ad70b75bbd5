// Aligned allocation and olv::Vector: limits, failure mapping, copy and
// ownership rules.
#include "dsp/common/Alloc.h"
#include "dsp/common/DebugLog.h"
#include "dsp/common/Exception.h"
#include "dsp/common/SafeDelete.h"
#include "dsp/containers/AlignedAllocator.h"
#include "dsp/containers/Complex.h"
#include "dsp/containers/Vector.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace {

// Tests the memory layer in three steps: the aligned allocator and realloc, the mapping of
// failures to exceptions, and the copy, move and ownership behaviour of olv::Vector built on them.
// Failures are provoked by impossible sizes or by an element type whose constructors throw on
// command through two shared switches. Those switches have to be off while a test sets up its own
// elements. Exceptions log to standard error when created, so the failure tests capture that
// stream and also check it.
bool isAligned16 (const void* p)
{
    return (reinterpret_cast<std::uintptr_t> (p) % 16) == 0;
}

// At 12 bytes it is neither a power of two nor a divisor of 16, so block sizes and limits do not
// come out even by accident.
struct Twelve { float a, b, c; };

/** What an element's construction throws, chosen per test. */
enum class Throw { nothing, badAlloc, standard, other };
// Both switches are shared by all tests here, so a test that sets one must put it back to nothing.
Throw throwOnCopy = Throw::nothing;
Throw throwOnDefault = Throw::nothing;

// The last kind throws an int, which no handler for std::exception catches. That reaches the
// catch-all path of the library.
void throwAs (Throw kind)
{
    switch (kind)
    {
        case Throw::nothing: return;
        case Throw::badAlloc: throw std::bad_alloc();
        case Throw::standard: throw std::runtime_error ("element refused");
        case Throw::other: throw 17;
    }
}

// The declared copy constructor suppresses the implicit move constructor, so moving an element to
// new storage copies it too and can trip throwOnCopy.
struct Fragile
{
    Fragile() { throwAs (throwOnDefault); }
    Fragile (const Fragile&) { throwAs (throwOnCopy); }
    Fragile& operator= (const Fragile&) = default;
    int value = 5;
};

// Counts destructions in a static member, so a test has to reset it before counting.
struct Counted
{
    static int destroyed;
    virtual ~Counted() { ++destroyed; }
};
int Counted::destroyed = 0;

/** Silences standard error while alive (the exceptions log themselves). */
struct QuietStderr
{
    // Google Test allows only one capture of this stream at a time, so two of these objects must
    // not overlap.
    QuietStderr() { testing::internal::CaptureStderr(); }
    // Ends the capture even if the test never asked for the text or left early through FAIL.
    ~QuietStderr() { text(); }
    std::string text()
    {
        // The capture can be fetched only once. The text is kept, so repeated calls and the
        // destructor do not fetch again.
        if (! done)
        {
            done = true;
            captured = testing::internal::GetCapturedStderr();
        }
        return captured;
    }
    bool done = false;
    std::string captured;
};

} // namespace

TEST (CoreAlloc, AllocatorLimitsFollowElementSize)
{
    // The limit is the largest 64-bit size divided by the element size, rounded down: 2^64 - 1
    // over 4 is 2^62 - 1.
    EXPECT_EQ (olv::AlignedAllocator<float>::maxCount(), 4611686018427387903ull);
    EXPECT_EQ (olv::AlignedAllocator<double>::maxCount(), 2305843009213693951ull);
    EXPECT_EQ (olv::AlignedAllocator<Twelve>::maxCount(), 1537228672809129301ull);
    EXPECT_EQ (olv::AlignedAllocator<int>().max_size(), 4611686018427387903ull);
}

TEST (CoreAlloc, AllocatorAlignsAndReportsItsLimits)
{
    olv::AlignedAllocator<Twelve> alloc;
    EXPECT_EQ (alloc.allocate (0), nullptr);
    // The first three counts need 12, 36 and 60 bytes, none a multiple of 16, so alignment cannot
    // come from the size.
    for (std::size_t n : { 1u, 3u, 5u, 100u })
    {
        Twelve* block = alloc.allocate (n);
        ASSERT_NE (block, nullptr);
        EXPECT_TRUE (isAligned16 (block)) << n;
        alloc.deallocate (block, n);
    }
    alloc.deallocate (nullptr, 0);
    try
    {
        // One more than the limit is 2^64 + 8 bytes, which would wrap to a request for 8 bytes.
        // The count must therefore be checked before it is multiplied.
        alloc.allocate (olv::AlignedAllocator<Twelve>::maxCount() + 1);
        FAIL() << "no exception";
    }
    catch (const std::length_error& e)
    {
        EXPECT_STREQ (e.what(), "allocation overflow.");
    }
}

TEST (CoreAlloc, AllocatorFailureIsBadAllocation)
{
    // Needs allocator_may_return_null=1 under AddressSanitizer (set for this
    // test executable).
    olv::AlignedAllocator<char> alloc;
    try
    {
        // 2^62 bytes is below the limit for char, so the request passes the overflow check and
        // fails in the allocation itself.
        alloc.allocate (std::size_t (1) << 62);
        FAIL() << "no exception";
    }
    catch (const std::bad_alloc& e)
    {
        EXPECT_STREQ (e.what(), "bad allocation");
    }
}

TEST (CoreAlloc, AlignedReallocKeepsContentAndAlignment)
{
    EXPECT_EQ (olv::alignedMalloc (0), nullptr);
    // With a null block, realloc acts as a plain allocation.
    auto* block = static_cast<unsigned char*> (olv::alignedRealloc (nullptr, 7));
    ASSERT_NE (block, nullptr);
    EXPECT_TRUE (isAligned16 (block));
    for (int i = 0; i < 7; ++i)
        block[i] = static_cast<unsigned char> (i + 1);
    std::size_t size = 7;
    // Grows four times and then shrinks from 100000 to 20, so both directions of copying are
    // covered.
    for (std::size_t newSize : { 16u, 33u, 1000u, 100000u, 20u })
    {
        block = static_cast<unsigned char*> (olv::alignedRealloc (block, newSize));
        ASSERT_NE (block, nullptr);
        EXPECT_TRUE (isAligned16 (block)) << newSize;
        const std::size_t kept = std::min (size, newSize);
        // The first 7 bytes hold 1 to 7 from the start; the later ones hold their own index modulo
        // 256. A copy shifted by an alignment offset would break the pattern.
        for (std::size_t i = 0; i < kept; ++i)
            ASSERT_EQ (block[i], i < 7 ? i + 1 : (i & 0xff)) << "byte " << i << " after " << newSize;
        // Bytes gained by growing have no defined content, so they are filled before the next
        // round checks them.
        for (std::size_t i = kept; i < newSize; ++i)
            block[i] = static_cast<unsigned char> (i & 0xff);
        for (std::size_t i = 7; i < kept; ++i)
            block[i] = static_cast<unsigned char> (i & 0xff);
        size = newSize;
    }
    EXPECT_EQ (olv::alignedRealloc (block, 0), nullptr); // frees
    olv::freeAligned (nullptr);
}

TEST (CoreAlloc, ResizeOutOfMemoryThrowsWithShortLogForm)
{
    olv::Vector<float> v { 1.f, 2.f, 3.f };
    QuietStderr quiet;
    try
    {
        // 2^60 floats are 2^62 bytes, still under the element limit of 2^62 - 1, so this is a
        // failed allocation and not a length error.
        v.resize (1ull << 60);
        FAIL() << "no exception";
    }
    catch (const olv::exceptions::Unknown&)
    {
        // Unknown derives from Exception, so its handler has to stand first; behind the general
        // one it would never be reached.
        FAIL() << "wrong type";
    }
    catch (const olv::Exception& e)
    {
        EXPECT_STREQ (e.what(), "out of memory");
        // Running out of memory in resize carries no source location, which is why the log below
        // has blank lines in its place.
        EXPECT_EQ (e.getLocation().getFileName(), "");
        EXPECT_EQ (e.getLocation().getLine(), 0u);
    }
    // (AddressSanitizer may print its own warning first.)
    EXPECT_THAT (quiet.text(), testing::AnyOf (
                                   testing::StrEq ("Exception occurred: out of memory\n\n\n\n"),
                                   testing::EndsWith ("\nException occurred: out of memory\n\n\n\n")));
    ASSERT_EQ (v.size(), 3u); // the old contents stay
    EXPECT_EQ (v[2], 3.f);
}

TEST (CoreAlloc, GrowthFailuresMapToLibraryExceptions)
{
    struct Case
    {
        const char* name;
        bool viaPushBack;
        Throw thrown;
        bool unknown;
        const char* message;
        const char* file;
        uint64_t line;
    };
    // A failed resize gives a location only for unknown exceptions, while push_back gives one in
    // each case. The standard exception's text passes through resize unchanged but is wrapped in a
    // sentence by push_back.
    const Case cases[] = {
        { "resize, bad_alloc", false, Throw::badAlloc, false, "out of memory", "", 0 },
        { "resize, std exception", false, Throw::standard, false, "element refused", "", 0 },
        { "resize, other", false, Throw::other, true, "Unknown exception", "OrvelDspAlloc.cpp", 130 },
        { "push_back, bad_alloc", true, Throw::badAlloc, false, "out of memory",
          "OrvelDspVectorImplementation.cpp", 1771 },
        { "push_back, std exception", true, Throw::standard, false, "exception element refused occurred",
          "OrvelDspVectorImplementation.cpp", 1777 },
        { "push_back, other", true, Throw::other, true, "Unknown exception",
          "OrvelDspVectorImplementation.cpp", 1781 },
    };
    for (const auto& c : cases)
    {
        // The vector and the spare element are constructed while both switches are off.
        olv::Vector<Fragile> v (2);
        const Fragile spare;
        QuietStderr quiet;
        // Arms only the constructor that the tested call depends on: default construction for
        // resize, copying for push_back.
        throwOnDefault = c.viaPushBack ? Throw::nothing : c.thrown;
        throwOnCopy = c.viaPushBack ? c.thrown : Throw::nothing;
        bool caught = false;
        try
        {
            if (c.viaPushBack)
                v.push_back (spare);
            else
                v.resize (5);
        }
        catch (const olv::Exception& e)
        {
            caught = true;
            EXPECT_EQ (dynamic_cast<const olv::exceptions::Unknown*> (&e) != nullptr, c.unknown) << c.name;
            EXPECT_STREQ (e.what(), c.message) << c.name;
            EXPECT_EQ (e.getLocation().getFileName(), c.file) << c.name;
            EXPECT_EQ (e.getLocation().getLine(), c.line) << c.name;
        }
        // Switched off before the next case constructs its elements.
        throwOnDefault = throwOnCopy = Throw::nothing;
        EXPECT_TRUE (caught) << c.name;
        // A failed growth must leave the old size in place, whichever constructor threw.
        EXPECT_EQ (v.size(), 2u) << c.name;
        EXPECT_FALSE (quiet.text().empty()) << c.name; // every mapped exception logs
    }
}

TEST (CoreAlloc, ResizeKeepsFrontAndValueInitialises)
{
    olv::Vector<int*> pointers;
    // New pointers must be null and not indeterminate, as deleteAll would otherwise delete
    // garbage.
    pointers.resize (4);
    for (int* p : pointers)
        EXPECT_EQ (p, nullptr);
    olv::Vector<double> v { 1.0, 2.0 };
    const double* before = v.data();
    v.resize (2); // same size: no work at all
    EXPECT_EQ (v.data(), before);
    v.resize (5);
    EXPECT_EQ (v[0], 1.0);
    EXPECT_EQ (v[1], 2.0);
    EXPECT_EQ (v[4], 0.0);
    EXPECT_TRUE (isAligned16 (v.data()));
    v.resize (1);
    EXPECT_EQ (v.size(), 1u);
    EXPECT_EQ (v[0], 1.0);
}

TEST (CoreAlloc, PushBackOfOwnElementSurvivesGrowth)
{
    olv::Vector<std::string> v;
    v.push_back (std::string (100, 'x')); // longer than the small-string buffer
    for (int i = 0; i < 40; ++i)
        v.push_back (v[0]); // may reallocate while the argument lives inside
    // The 100 characters live on the heap. If growth released or moved the old elements before
    // copying the argument, the new string would be damaged or empty.
    ASSERT_EQ (v.size(), 41u);
    for (const auto& s : v)
        ASSERT_EQ (s, std::string (100, 'x'));
    olv::Vector<double> d { 0.5 };
    for (int i = 0; i < 20; ++i)
        d.push_back (d.back());
    EXPECT_EQ (d.size(), 21u);
    EXPECT_EQ (d.back(), 0.5);
}

TEST (CoreAlloc, CopyAndSelfAssignment)
{
    olv::Vector<float> a { 1.f, 2.f, 3.f };
    const float* storage = a.data();
    auto& self = a;
    a = self;
    // Unchanged storage shows that self-assignment does not free the source before copying from
    // it.
    EXPECT_EQ (a.data(), storage);
    EXPECT_EQ (a, (olv::Vector<float> { 1.f, 2.f, 3.f }));
    olv::Vector<float> b { 9.f, 9.f, 9.f, 9.f, 9.f };
    // The target is longer than the source, so its size must drop from 5 to 3.
    b = a;
    EXPECT_EQ (b, a);
    olv::Vector<float> c (a);
    c[0] = 7.f;
    EXPECT_EQ (a[0], 1.f); // deep copy
    olv::Vector<std::string> texts { "one", "two" };
    // Strings own memory, so the elements must be copied by their constructors and not byte by
    // byte.
    olv::Vector<std::string> copied (texts);
    EXPECT_EQ (copied, texts);
}

TEST (CoreAlloc, MoveAndSwapNeverAllocate)
{
    static_assert (std::is_nothrow_move_constructible<olv::Vector<float>>::value, "");
    static_assert (std::is_nothrow_move_assignable<olv::Vector<float>>::value, "");
    static_assert (noexcept (std::declval<olv::Vector<float>&>().swap (std::declval<olv::Vector<float>&>())), "");
    olv::Vector<float> a { 1.f, 2.f };
    olv::Vector<float> b { 3.f };
    // This address is followed from a to b, to moved and back to a. Finding it again each time
    // shows that storage changes hands without a new block.
    const float* aData = a.data();
    swap (a, b);
    EXPECT_EQ (b.data(), aData);
    EXPECT_EQ (a, (olv::Vector<float> { 3.f }));
    olv::Vector<float> moved (std::move (b));
    EXPECT_EQ (moved.data(), aData);
    EXPECT_TRUE (b.empty());
    a = std::move (moved);
    EXPECT_EQ (a.data(), aData);
    EXPECT_EQ (a.size(), 2u);
}

TEST (CoreAlloc, RemoveValueRemovesFirstMatchOnly)
{
    int x = 0, y = 0;
    olv::Vector<int*> v { &x, &y, &x };
    EXPECT_TRUE (v.removeValue (&x));
    // The remaining elements close up and keep their order.
    EXPECT_EQ (v, (olv::Vector<int*> { &y, &x }));
    EXPECT_FALSE (v.removeValue (nullptr));
    EXPECT_EQ (v.size(), 2u);
}

TEST (CoreAlloc, DeleteAllSkipsNullsAndKeepsSize)
{
    Counted::destroyed = 0;
    // The vector owns nothing by itself; the objects are deleted only because deleteAll is called.
    olv::Vector<Counted*> v { new Counted, nullptr, new Counted, nullptr };
    v.deleteAll();
    EXPECT_EQ (Counted::destroyed, 2);
    ASSERT_EQ (v.size(), 4u);
    // Nulling the entries is what makes the second deleteAll harmless.
    for (Counted* p : v)
        EXPECT_EQ (p, nullptr);
    v.deleteAll(); // nothing left to delete
    EXPECT_EQ (Counted::destroyed, 2);

    Counted* single = new Counted;
    olv::safeDelete (single);
    EXPECT_EQ (single, nullptr);
    EXPECT_EQ (Counted::destroyed, 3);
    olv::safeDelete (single); // null is fine
}

TEST (CoreAlloc, LinearSpacingConstructor)
{
    // A single point would make the step's divisor, count - 1, zero, so this count needs its own
    // rule.
    const olv::Vector<double> one (2.0, 5.0, 1);
    EXPECT_EQ (one, (olv::Vector<double> { 5.0 })); // b alone, not a
    EXPECT_TRUE ((olv::Vector<double> (2.0, 5.0, 0)).empty());
    const olv::Vector<double> v (0.0, 0.9, 4);
    ASSERT_EQ (v.size(), 4u);
    // Four points have three gaps. The exact comparisons hold only if the constructor computes the
    // step and its multiples in this same form.
    const double step = 0.9 / 3.0;
    EXPECT_EQ (v[0], 0.0);
    EXPECT_EQ (v[1], step);
    EXPECT_EQ (v[2], 2.0 * step);
    EXPECT_EQ (v[3], 0.9); // exactly b, although 3 * step is 0.8999999999999999
    EXPECT_NE (3.0 * step, 0.9);
}

TEST (CoreAlloc, ComplexLayout)
{
    olv::Vector<olv::Complex<double>> v (2);
    v[1] = { 1.5, -2.0 };
    // The view as plain doubles relies on each element being two packed doubles, real part first,
    // so v[1] starts at raw[2].
    const double* raw = reinterpret_cast<const double*> (v.data());
    EXPECT_EQ (raw[2], 1.5);
    EXPECT_EQ (raw[3], -2.0);
    // (1 + 2i)(3 + 4i) has real part 3 - 8 = -5 and imaginary part 4 + 6 = 10.
    const olv::Complex<double> p = olv::Complex<double> (1, 2) * olv::Complex<double> (3, 4);
    EXPECT_EQ (p, olv::Complex<double> (-5, 10));
}
