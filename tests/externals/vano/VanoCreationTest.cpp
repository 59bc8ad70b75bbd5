// Creation of vano~: arguments, texts, outlets and the first parameter output.

#include "VanoHostFixture.h"

// Checks what a vano~ box does at the moment it is created: whether it is made or refused, which
// console text goes with a refusal, and what its outlets send first. Where a refusal may be the
// expected outcome, the tests call the host's createObject directly; elsewhere they use the
// fixture's make, which fails the test on refusal. Console and outlet records pile up across
// creations, so each table row clears them first.
class VanoCreation : public VanoHostTest
{
};

TEST_F (VanoCreation, ArgumentsTextsAndFirstTraffic)
{
    struct Case
    {
        const char* box;
        const char* error; ///< nullptr when an object is made
        std::vector<std::string> traffic;
    };
    // Builds the ten first messages in sending order, outlets numbered from 1; the order counts
    // because whole vectors are compared. The text for outlet 13 is 44100 / (N * D), so N = 512
    // with D = 1 gives 86.1328125, and N = 1024 with D = 4 gives 10.7666015625.
    const auto params = [] (int N, int first, int last, int D, const char* res) {
        return std::vector<std::string> { "8 int " + std::to_string (N), "9 int " + std::to_string (first),
                                          "10 int " + std::to_string (last), "11 int " + std::to_string (D),
                                          "12 set Blackman", std::string ("13 float ") + res, "14 int 44100",
                                          "15 int 64", "7 int 8", "4 float 90." };
    };
    // Zero arguments select the defaults, and fractions are cut off, 1024.7 giving 1024. With N =
    // 512 the bins end at 256, so a first bin of 300 comes out as 0, while a last bin of 50 below
    // a first of 100 is raised to 100.
    const Case cases[] = {
        { "vano~", "vano~: first argument missing (maximum fft size from 128 to 16384)", {} },
        { "vano~ 1000", "vano~: maximum fft size must be a power of two between 128 and 16384", {} },
        { "vano~ 32768", "vano~: maximum fft size must be a power of two between 128 and 16384", {} },
        { "vano~ 2048 512", nullptr, params (512, 0, 256, 1, "86.1328125") },
        { "vano~ 2048 512 300 10", nullptr, params (512, 0, 10, 1, "86.1328125") },
        { "vano~ 2048 512 100 50", nullptr, params (512, 100, 100, 1, "86.1328125") },
        { "vano~ 2048 0 0 0 3", "vano~: downsampling factor must be 1, 2 or 4", {} },
        { "vano~ 2048 4096", "vano~: fft size must be a power of two between 128 and 2048", {} },
        { "vano~ 2048 0 0 0 4", nullptr, params (1024, 0, 512, 4, "10.7666015625") },
        { "vano~ 256", nullptr, params (256, 0, 128, 1, "172.265625") }, // N = min(1024, maxN)
        { "vano~ 2048.5 1024.7", nullptr, params (1024, 0, 512, 1, "43.06640625") },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.box);
        maxhost::test::clearRecords();
        std::string why;
        t_object* x = maxhost::createObject (c.box, &why);
        if (c.error != nullptr)
        {
            EXPECT_EQ (x, nullptr);
            EXPECT_EQ (errors(), std::vector<std::string> { c.error });
            continue;
        }
        ASSERT_NE (x, nullptr) << why;
        EXPECT_TRUE (errors().empty());
        EXPECT_TRUE (traffic (reinterpret_cast<t_vano*> (x)).empty()); // nothing before the scheduler runs
        maxhost::runUntilIdle();
        EXPECT_EQ (traffic (reinterpret_cast<t_vano*> (x)), c.traffic);
        object_free (x);
    }
}

TEST_F (VanoCreation, FifteenOutletsWithTheirTexts)
{
    t_vano* x = make ("vano~ 1024");
    EXPECT_EQ (maxhost::getInletCount (ob (x)), 1);
    EXPECT_TRUE (maxhost::isSignalInlet (ob (x), 0));
    ASSERT_EQ (maxhost::getOutletCount (ob (x)), 15);
    // The assist calls take 1 for an inlet and 2 for an outlet, and count outlets from 0, so index
    // 11 here is outlet 12 of the traffic texts.
    EXPECT_EQ (maxhost::test::assist (ob (x), 1, 0), "(signal) Input, (Messages) Control");
    EXPECT_EQ (maxhost::test::assist (ob (x), 2, 0), "(lists) Peak #, Freq [Hz], Level [Lin], Weight");
    EXPECT_EQ (maxhost::test::assist (ob (x), 2, 11), "(symbol) set (Name of analysis window)");
    EXPECT_EQ (maxhost::test::assist (ob (x), 2, 14), "(int) Vector size");
}

TEST_F (VanoCreation, EveryFailingAllocationGivesNoObject)
{
    // In creation order: the record, the nine buffers (decimation, window,
    // transform, levels, then the peak structures and result copies), the
    // three clocks. Each failure refuses the box with its text.
    struct Case
    {
        // Position of the allocation that fails, counted from 1: 1 is the record, 2 to 10 the
        // buffers, 11 to 13 the clocks.
        long n;
        // An empty text skips the console check; the row then asks only that no object is made.
        const char* error; ///< "" for none
    };
    const Case cases[] = {
        { 1, "" },
        { 2, "decimation: can't allocate buffer" },
        { 3, "window: can't allocate buffer" },
        { 4, "fft: can't allocate buffer" },
        { 5, "SPL fft: can't allocate buffer" },
        { 6, "peaks structures: can't allocate buffer" },
        { 10, "peaks structures: can't allocate buffer" },
        { 11, "" },
        { 13, "" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.n);
        maxhost::test::clearRecords();
        maxhost::test::failAllocation (c.n);
        t_object* x = maxhost::createObject ("vano~ 1024");
        maxhost::test::failAllocation (0);
        EXPECT_EQ (x, nullptr);
        const auto e = errors();
        if (*c.error != 0)
        {
            EXPECT_EQ (e.front(), c.error);
            EXPECT_EQ (maxhost::test::consoleTexts (Kind::Alert),
                       std::vector<std::string> { "Could not allocate memory for vano~" });
        }
        if (x != nullptr)
            object_free (x);
    }
    // Each refused creation must also undo the part already built.
    EXPECT_EQ (maxhost::test::liveObjectCount(), 0);
}
