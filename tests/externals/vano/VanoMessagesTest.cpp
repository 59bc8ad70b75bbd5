// Messages of vano~: clamps, aliases, errors and both echo modes.

#include "VanoHostFixture.h"

// Sends text messages to a vano~ object and compares what it echoes, which errors it reports and
// which requested values it holds afterwards in its req fields. The fixture builds one object for
// each test, runs the queued work and clears the records, so a test sees only what its own
// messages cause. With no signal running, an echo is expected straight after the message; once
// play has started the signal, it is expected only after another vector.
class VanoMessages : public VanoHostTest
{
protected:
    t_vano* x = nullptr;
    void SetUp() override
    {
        VanoHostTest::SetUp();
        x = make ("vano~ 2048 512 10 100");
        // Creating the object can leave work queued; it has to run before the records are cleared,
        // or its output would count as the first message's.
        maxhost::runUntilIdle();
        maxhost::test::clearRecords();
    }
};

TEST_F (VanoMessages, EchoAtOnceWithDspOff)
{
    struct Case
    {
        const char* message;
        std::vector<std::string> traffic;
        std::vector<std::string> errors;
    };
    const std::vector<std::string> windowError = { "vano~: there are only 6 valid types of windows:",
                                                   "\t(0) Hanning, (1) Hamming, (2) Blackman",
                                                   "\t(3) Cosine, (4) Triangle, (5) Rectangle" };
    // Applied in order to one object.
    const Case cases[] = {
        { "set_window_type 1", { "12 wintype Hamming" }, {} },
        { "set_window_type Cosine", { "12 wintype Cosine" }, {} },
        { "set_window_type 6", {}, windowError },
        { "set_window_type cosine", {}, windowError },
        { "set_window_type", {}, windowError },
        { "set_fft_size 1024", { "8 int 1024", "9 int 20", "10 int 200", "13 float 43.06640625" }, {} },
        { "set_fft_size 100", {}, { "vano~: fft size must be a power of two \nbetween 128 and 2048" } },
        { "set_fft_size 4096", {}, { "vano~: fft size must be a power of two \nbetween 128 and 2048" } },
        { "set_down_sampling 3", {}, { "vano~: downsampling factors must be 1, 2 or 4" } },
        { "set_down_factor 2", { "11 int 2", "13 float 21.533203125" }, {} },
        { "set_first_to_search -5", { "9 int 0" }, {} },
        { "set_first_to_search 300", { "9 int 200" }, {} }, // at most the last bin
        { "set_last_to_search 9000", { "10 int 512" }, {} },
        { "set_last_to_search 100", { "10 int 200" }, {} }, // at least the first bin
        { "set_ref_level 400", { "4 float 300." }, {} },
        { "set_ref_level -100.5", { "4 float -90." }, {} },
        { "set_speed_factor 20", { "7 int 8" }, {} },
        { "set_speed_factor 0", { "7 int 1" }, {} },
    };
    // Rows depend on earlier ones. An FFT size of 1024 at 44100 Hz gives 44100 / 1024 =
    // 43.06640625, which the down factor 2 halves. First bin 300 stops at last bin 200; last bin
    // 9000 then stops at 1024 / 2 = 512, and 100 is raised to the first bin, now 200.
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.message);
        maxhost::test::clearRecords();
        maxhost::sendText (ob (x), 0, c.message);
        EXPECT_EQ (traffic (x), c.traffic);
        EXPECT_EQ (errors(), c.errors);
    }
    // Rejected messages leave the request alone: 3 is still the accepted Cosine, and 1024 survives
    // both 100 and 4096.
    EXPECT_EQ (x->reqWindow, 3);
    EXPECT_EQ (x->reqN, 1024);
    EXPECT_EQ (x->reqD, 2);
}

TEST_F (VanoMessages, ClampsAndAliases)
{
    send (x, "set_threshold 20");
    EXPECT_EQ (x->reqThreshold, 15.0f);
    send (x, "set_threshold -1");
    EXPECT_EQ (x->reqThreshold, 0.0f);
    send (x, "set_width 40");
    EXPECT_EQ (x->reqWidth, 16);
    send (x, "set_width 0");
    EXPECT_EQ (x->reqWidth, 1);
    send (x, "set_nmax_peaks 500");
    EXPECT_EQ (x->reqMaxPeaks, 200);
    // The second spelling writes the same field as set_nmax_peaks.
    send (x, "set_nmaxpeaks -3");
    EXPECT_EQ (x->reqMaxPeaks, 0);
    send (x, "set_nmax_list_peaks 201");
    EXPECT_EQ (x->reqMaxListPeaks, 200);
    send (x, "set_nmaxListpeaks 7");
    EXPECT_EQ (x->reqMaxListPeaks, 7);
    // The request is kept as a ratio, 2^(t / 12): 12 gives 2, while -200 is held at -120 and gives
    // 2^-10.
    send (x, "set_transpo 12");
    EXPECT_FLOAT_EQ (x->reqTranspo, 2.0f);
    send (x, "set_transpo -200");
    EXPECT_FLOAT_EQ (x->reqTranspo, static_cast<float> (std::pow (2.0, -10.0)));
    send (x, "set_shift 20000");
    EXPECT_EQ (x->reqShift, 10000.0f);
    send (x, "set_out_vol -6");
    EXPECT_EQ (x->reqOutLevel, -6.0f);
    send (x, "set_out_level 3");
    EXPECT_EQ (x->reqOutLevel, 3.0f);
    // The argument is a switch, so 5 is stored as 1.
    send (x, "keep_peaks_under_TH 5");
    EXPECT_EQ (x->reqKeep, 1);
    const std::pair<const char*, int> keys[] = { { "WS_LX_order", 4 }, { "L_order", 1 }, { "LX_order", 2 },
                                                 { "WS_L_order", 3 }, { "f_order", 0 } };
    // Neighbouring keys differ, so from the second message on, one that changed nothing would
    // fail.
    for (const auto& [message, key] : keys)
    {
        send (x, message);
        EXPECT_EQ (x->reqSortKey, key) << message;
    }
    send (x, "list_nfLLX");
    EXPECT_EQ (x->reqFormat, 2);
    send (x, "LX_peaks");
    EXPECT_EQ (x->reqSpOnly, 1);
    send (x, "all_peaks");
    EXPECT_EQ (x->reqSpOnly, 0);
    EXPECT_TRUE (errors().empty());
    EXPECT_TRUE (traffic (x).empty()); // none of these echoes
}

TEST_F (VanoMessages, EchoThroughTheParameterClockWithDspOn)
{
    play (x, std::vector<double> (64, 0.0));
    runVectors (1);
    maxhost::test::clearRecords();
    maxhost::runUntilIdle();
    // Flags only; the clock sends the active values after the next state 0,
    // in the order N, first, last, D, window, resolution, rate and vector, speed, reference.
    send (x, "set_ref_level 80");
    send (x, "set_window_type 1");
    send (x, "set_fft_size 1024");
    send (x, "set_speed_factor 3");
    EXPECT_TRUE (traffic (x).empty());
    runVectors (1);
    // The reference was set first but comes out last, so the clock's order counts and not the
    // messages'. Outlet text 11 is absent because the down factor was not touched, and the window
    // name follows "set" here, not "wintype".
    EXPECT_EQ (traffic (x), (std::vector<std::string> { "8 int 1024", "9 int 20", "10 int 200", "12 set Hamming",
                                                         "13 float 43.06640625", "7 int 3", "4 float 80." }));
}
