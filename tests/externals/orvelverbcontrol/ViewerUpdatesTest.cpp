// The deferred updates of the plane view: wraps and clamps, the apply steps'
// tests and notifications, the initial update of a new object (against a
// sin/cos table of the layouts), and updates started on the scheduler
// thread, which reach the view only when the main thread drains its queue.

#include "ViewerFixture.h"

#include <cmath>

namespace
{
// single-precision sin/cos of degrees; the layouts are computed in float.
constexpr double kLayoutTol = 1e-4;

/** Counts the plane view's listener calls that the steps below cause. */
struct CountingPlaneListener : kelo::PlaneListener
{
    int orientationChanges = 0;
    int yawChanges = 0;
    void listenerOrientationChanged (float, float, float, kelo::PlaneComponent*) override { ++orientationChanges; }
    void listenerYawChanged (float, kelo::PlaneComponent*) override { ++yawChanges; }
};

std::vector<float> onCircle (double azimuthDeg)
{
    const double a = azimuthDeg * M_PI / 180.0;
    return { static_cast<float> (std::sin (a)), static_cast<float> (std::cos (a)), 0.0f };
}
} // namespace

TEST_F (ViewerHostTest, SourceValuesAreWrappedAndClamped)
{
    struct Case { const char* message; long index; const t_atom* const* buffer; float expected; };
    t_orvelverb_control* x = make();
    // Expected yaws: (v + 180) mod 360 - 180 with exact remainders (Python
    // fractions; 1e12 is 999999995904 in single precision).
    const Case cases[] = {
        { "source 1 yaw 540", 0, &x->yaw, -180.0f },
        { "source 2 yaw -190", 1, &x->yaw, 170.0f },
        { "source 3 yaw 180", 2, &x->yaw, -180.0f },
        { "source 4 yaw 1e12", 3, &x->yaw, -36.0f },
        { "source 1 aperture 5", 0, &x->aperture, 10.0f },
        { "source 2 aperture NaN", 1, &x->aperture, 10.0f },
        { "source 3 aperture 200", 2, &x->aperture, 180.0f },
        { "source 1 radius 100", 0, &x->radius, 30.0f },
        { "source 2 radius 0", 1, &x->radius, 0.2f },
        { "source 3 radius NaN", 2, &x->radius, 0.2f },
    };
    for (const Case& c : cases)
    {
        maxhost::test::clearRecords();
        send (x, c.message);
        EXPECT_TRUE (errors().empty()) << c.message;
        EXPECT_EQ (atomAt (*c.buffer, c.index), c.expected) << c.message;
        EXPECT_EQ (modifications (x), 1) << c.message;
    }
    EXPECT_NEAR (plane (x).getSourceYawDegrees (3), -36.0f, 1e-3);
    EXPECT_NEAR (plane (x).getSource (0)->radius, 30.0f, 1e-6);

    // An infinite yaw is refused and changes nothing.
    maxhost::test::clearRecords();
    send (x, "source 4 yaw inf");
    EXPECT_EQ (errors().size(), 1u);
    EXPECT_EQ (atomAt (x->yaw, 3), -36.0f);
    EXPECT_EQ (modifications (x), 0);

    send (x, "source 2 color 1.5 -0.2 0.5 1");
    const float expected[4] = { 1.0f, 0.0f, 0.5f, 1.0f };
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ (atomAt (x->sourcecolor, 4 + k), expected[k]) << k;
    // The view keeps 8-bit components.
    const juce::Colour c = plane (x).getSource (1)->colour;
    EXPECT_NEAR (c.getFloatRed(), 1.0f, 1.0 / 255);
    EXPECT_NEAR (c.getFloatGreen(), 0.0f, 1.0 / 255);
    EXPECT_NEAR (c.getFloatBlue(), 0.5f, 1.0 / 255);
}

TEST_F (ViewerHostTest, ApplyStepsTestTheirAtomsAndNotify)
{
    t_orvelverb_control* x = make();
    CountingPlaneListener counting;
    plane (x).addListener (&counting);

    // A name step whose second atom is not a symbol changes nothing but notifies.
    t_atom bad[3];
    atom_setlong (bad, 0);
    atom_setlong (bad + 1, 5);
    atom_setlong (bad + 2, 1);
    const std::string nameBefore = plane (x).getSource (0)->name;
    viewer_applysourcename (x, nullptr, 3, bad);
    EXPECT_EQ (plane (x).getSource (0)->name, nameBefore);
    EXPECT_EQ (modifications (x), 1);

    // The orientation step: notify off with three numbers, on with a fourth atom 1.
    t_atom rpy[4];
    atom_setfloat (rpy, 1.0);
    atom_setfloat (rpy + 1, 2.0);
    atom_setfloat (rpy + 2, 3.0);
    atom_setlong (rpy + 3, 1);
    viewer_applylistenerorientation (x, nullptr, 3, rpy);
    EXPECT_EQ (counting.orientationChanges, 0);
    EXPECT_EQ (x->listeneryaw, 3.0f);
    viewer_applylistenerorientation (x, nullptr, 4, rpy);
    EXPECT_EQ (counting.orientationChanges, 1);
    EXPECT_EQ (modifications (x), 3);

    // The listener angle setters as steps: a second atom 0 turns notify off.
    maxhost::test::clearRecords();
    viewer_updatelisteneryaw (x, 45.0f, false);
    EXPECT_EQ (counting.yawChanges, 0);
    EXPECT_EQ (x->listeneryaw, 45.0f);
    viewer_updatelisteneryaw (x, 50.0f, true);
    EXPECT_EQ (counting.yawChanges, 1);
    EXPECT_EQ (modifications (x), 2);

    // The listener and loudspeaker position steps send no modified
    // notification (notify off: the view tells nobody either).
    maxhost::test::clearRecords();
    viewer_updatelistenerposition (x, olv::Point3 (1.0f, 2.0f, 0.0f), false);
    viewer_pushspeakerspositions (x, false);
    EXPECT_EQ (modifications (x), 0);
    expectNear (stored (plane (x).getListenerPosition()), { 1.0f, 2.0f, 0.0f }, 0.0, "listener");
    plane (x).removeListener (&counting);
}

TEST_F (ViewerHostTest, InitialUpdateSetsTheDefaults)
{
    t_orvelverb_control* x = make();
    const double sources[] = { 0, 90, 180, -90 };
    const double speakers[] = { -30, 0, 30, 110, -110 };
    for (int i = 0; i < 4; ++i)
    {
        const std::string what = "source " + std::to_string (i + 1);
        expectNear (viewSource (x, i), onCircle (sources[i]), kLayoutTol, what);
        expectNear (stored (x->sourcespositions[i]), onCircle (sources[i]), kLayoutTol, what);
        EXPECT_STREQ (x->name[i]->s_name, std::to_string (i + 1).c_str());
        EXPECT_EQ (atomAt (x->sourcecolor, 4 * i), 0.49019608f);
        EXPECT_EQ (atomAt (x->sourcecolor, 4 * i + 1), 1.0f);
        EXPECT_EQ (atomAt (x->sourcecolor, 4 * i + 2), 0.0f);
        EXPECT_EQ (atomAt (x->sourcecolor, 4 * i + 3), 1.0f);
        EXPECT_EQ (plane (x).getSource (i)->colour, juce::Colour::fromFloatRGBA (0.49019608f, 1.0f, 0.0f, 1.0f));
        EXPECT_EQ (atomAt (x->sourceslevels, i), -60.0f);
        EXPECT_EQ (plane (x).getSource (i)->level, -60.0f);
    }
    for (int i = 0; i < 5; ++i)
    {
        const std::string what = "speaker " + std::to_string (i + 1);
        expectNear (viewSpeaker (x, i), onCircle (speakers[i]), kLayoutTol, what);
        expectNear (stored (x->speakerspositions[i]), onCircle (speakers[i]), kLayoutTol, what);
        EXPECT_EQ (atomAt (x->speakerslevels, i), -60.0f);
    }

    t_orvelverb_control* nine = make ("orvelverb~.control @numsources 1 @numspeakers 9 @numinternals 8");
    for (int i = 0; i < 9; ++i)
        expectNear (viewSpeaker (nine, i), onCircle (40.0 * i), kLayoutTol, "speaker " + std::to_string (i + 1));
}

TEST_F (ViewerHostTest, UpdatesFromTheSchedulerWaitForTheMainThread)
{
    t_orvelverb_control* x = make();
    send (x, "source 1 showaperture 0");
    const float radiusBefore = plane (x).getSource (0)->radius;
    maxhost::test::onSchedulerThread ([&] {
        std::vector<t_atom> a = atoms ("1 radius 3");
        maxhost::sendMessage (ob (x), 0, gensym ("source"), 3, a.data());
        a = atoms ("1 showaperture 1");
        maxhost::sendMessage (ob (x), 0, gensym ("source"), 3, a.data());
        a = atoms ("1 xyz 0 2 0");
        maxhost::sendMessage (ob (x), 0, gensym ("source"), 5, a.data());
        a = atoms ("1 xyz 0 4 0");
        maxhost::sendMessage (ob (x), 0, gensym ("source"), 5, a.data());
    });
    // Nothing has reached the view yet.
    EXPECT_EQ (plane (x).getSource (0)->radius, radiusBefore);
    EXPECT_FALSE (plane (x).getSource (0)->apertureVisible);
    expectNear (viewSource (x, 0), { 0.0f, 1.0f, 0.0f }, 1e-6, "not moved yet");
    EXPECT_GT (maxhost::test::queuedWork(), 0u);
    maxhost::runUntilIdle();
    EXPECT_EQ (plane (x).getSource (0)->radius, 3.0f);
    EXPECT_TRUE (plane (x).getSource (0)->apertureVisible);
    // In the order they were started: the last position wins.
    expectNear (viewSource (x, 0), { 0.0f, 4.0f, 0.0f }, 1e-6, "moved");
}

TEST_F (ViewerHostTest, QueuedUpdatesGoWithTheObject)
{
    t_orvelverb_control* x = make();
    maxhost::test::onSchedulerThread ([&] {
        std::vector<t_atom> a = atoms ("1 xyz 0 2 0");
        maxhost::sendMessage (ob (x), 0, gensym ("source"), 5, a.data());
        a = atoms ("0 90 0 0");
        maxhost::sendMessage (ob (x), 0, gensym ("rotate"), 4, a.data());
    });
    EXPECT_GT (maxhost::test::queuedWork(), 0u);
    object_free (ob (x));
    EXPECT_EQ (maxhost::test::queuedWork(), 0u);
    maxhost::runUntilIdle(); // nothing runs on the freed object
}

TEST_F (ViewerHostTest, PushesStartOneStepPerSourceAndOneForTheLoudspeakers)
{
    t_orvelverb_control* x = make();
    x->sourcespositions[2] = olv::Point3 (0.0f, 0.0f, 2.0f);
    x->speakerspositions[4] = olv::Point3 (0.0f, 0.0f, 3.0f);
    maxhost::test::onSchedulerThread ([&] { viewer_pushsourcespositions (x, false); });
    EXPECT_EQ (maxhost::test::queuedWork(), 4u);
    maxhost::test::onSchedulerThread ([&] { viewer_pushspeakerspositions (x, false); });
    EXPECT_EQ (maxhost::test::queuedWork(), 5u);
    maxhost::runUntilIdle();
    expectNear (viewSource (x, 2), { 0.0f, 0.0f, 2.0f }, 0.0, "source 3");
    expectNear (viewSpeaker (x, 4), { 0.0f, 0.0f, 3.0f }, 0.0, "speaker 5");
    EXPECT_EQ (modifications (x), 4); // the source steps notify, the loudspeaker step does not
}

//==============================================================================
// What bang sends of the viewer's state (sources, then loudspeakers, in the
// default format aed): skipped in a build whose bang sends nothing yet.
namespace
{
struct Sent
{
    std::vector<std::vector<float>> sources;  // azimuth, elevation, distance per source
    std::vector<float> speakers;              // aed triples
};

/** Sends bang and collects its source and speakers messages; false when it sent none. */
bool bangState (t_orvelverb_control* x, Sent& sent)
{
    maxhost::test::clearRecords();
    maxhost::sendMessage (&x->ob, 0, gensym ("bang"), 0, nullptr);
    maxhost::runUntilIdle();
    for (const auto& m : maxhost::test::outletMessages())
    {
        if (m.object != &x->ob || m.outlet != 0)
            continue;
        if (m.selector == "source" && m.atoms.size() == 5)
        {
            const size_t i = static_cast<size_t> (atom_getlong (&m.atoms[0]) - 1);
            if (sent.sources.size() <= i)
                sent.sources.resize (i + 1);
            sent.sources[i] = { (float) atom_getfloat (&m.atoms[2]), (float) atom_getfloat (&m.atoms[3]),
                                (float) atom_getfloat (&m.atoms[4]) };
        }
        else if (m.selector == "speakers" && m.atoms.size() > 1)
        {
            sent.speakers.clear();
            for (size_t k = 1; k < m.atoms.size(); ++k)
                sent.speakers.push_back ((float) atom_getfloat (&m.atoms[k]));
        }
    }
    return ! sent.sources.empty();
}

/** Two azimuths in degrees agree within tol, modulo 360. */
void expectAzimuth (double got, double want, double tol, const std::string& what)
{
    const double d = std::fmod (got - want + 540.0, 360.0) - 180.0;
    EXPECT_NEAR (d, 0.0, tol) << what << ": " << got << " for " << want;
}
} // namespace

TEST_F (ViewerHostTest, BangSendsTheDefaultLayouts)
{
    t_orvelverb_control* x = make();
    Sent sent;
    ASSERT_TRUE (bangState (x, sent));
    const double sources[] = { 0, 90, 180, 270 };
    ASSERT_EQ (sent.sources.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
    {
        expectAzimuth (sent.sources[i][0], sources[i], kLayoutTol, "source " + std::to_string (i + 1));
        EXPECT_NEAR (sent.sources[i][1], 0.0, kLayoutTol);
        EXPECT_NEAR (sent.sources[i][2], 1.0, kLayoutTol);
    }
    const double speakers[] = { -30, 0, 30, 110, -110 };
    ASSERT_EQ (sent.speakers.size(), 15u);
    for (size_t i = 0; i < 5; ++i)
    {
        expectAzimuth (sent.speakers[3 * i], speakers[i], kLayoutTol, "speaker " + std::to_string (i + 1));
        EXPECT_NEAR (sent.speakers[3 * i + 2], 1.0, kLayoutTol);
    }

    t_orvelverb_control* nine = make ("orvelverb~.control @numsources 1 @numspeakers 9 @numinternals 8");
    Sent nineSent;
    ASSERT_TRUE (bangState (nine, nineSent));
    ASSERT_EQ (nineSent.speakers.size(), 27u);
    for (size_t i = 0; i < 9; ++i)
        expectAzimuth (nineSent.speakers[3 * i], 40.0 * i, kLayoutTol, "speaker " + std::to_string (i + 1));

    // rotate 0 90 0 0 turns every source by 90 degrees, as bang then reports.
    send (x, "rotate 0 90 0 0");
    Sent turned;
    ASSERT_TRUE (bangState (x, turned));
    for (size_t i = 0; i < 4; ++i)
        expectAzimuth (turned.sources[i][0], sources[i] + 90.0, kLayoutTol, "turned source " + std::to_string (i + 1));

    // recall restores the positions stored before.
    send (x, "store a");
    send (x, "source 1 aed 45 10 3");
    send (x, "recall a");
    Sent recalled;
    ASSERT_TRUE (bangState (x, recalled));
    expectAzimuth (recalled.sources[0][0], 90.0, kLayoutTol, "recalled source 1");
    EXPECT_NEAR (recalled.sources[0][2], 1.0, kLayoutTol);
}
