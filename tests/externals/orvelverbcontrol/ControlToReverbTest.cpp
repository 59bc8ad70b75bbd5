// The control's left outlet corded to orvelverb~'s left inlet, both classes
// in this process: what the control sends drives the reverberator.

#include "tests/externals/orvelverbcontrol/ControlPanelFixture.h"

#include "externals/orvelverb/OrvelVerbObject.h"
#include "platform/maxhost/Host.h"
#include "space/reverb/OrvelVerb.h"
#include "tests/kelo/support/Harness.h"

namespace
{
// Joins a control and a reverberator with a patch cord and checks that what is done to the first
// arrives in the second. Data enters as inlet messages or as mouse events on the panel, leaves
// through the control's outlet, and is read back from the reverberator's attributes and from its
// engine. Queued work has to be drained with runUntilIdle before a result is read.
class ControlToReverb : public ControlPanelTest
{
protected:
    void SetUp() override
    {
        ControlPanelTest::SetUp();
        // The class has to be registered before createObject can find it by name.
        orvelverb_main();
        control = make();
        std::string why;
        reverb = maxhost::createObject ("orvelverb~ @numsources 2 @numspeakers 4 @numinternals 8", &why);
        // A fatal failure in SetUp keeps the test body from running, so the tests can use both
        // pointers without checking them.
        ASSERT_NE (reverb, nullptr) << why;
        ASSERT_TRUE (maxhost::connect (ob (control), 0, reverb, 0, &why)) << why;
        // make cleared the records earlier; this drops what creating and connecting the second
        // object added.
        maxhost::test::clearRecords();
    }

    // The cast relies on the object header lying at the very start of t_orvelverb.
    const Vort::OrvelVerb& engine() const { return *reinterpret_cast<t_orvelverb*> (reverb)->engine; }

    t_orvelverb_control* control = nullptr;
    t_object* reverb = nullptr;
};

TEST_F (ControlToReverb, BangMakesTheReverberatorsAttributesTheControls)
{
    // Values away from both objects' defaults first, then bang.
    for (const char* m : { "reverb tr0 3.5", "reverb air 0", "reverb airfreq 5000", "early start 12",
                           "direct gains -6 1 2 3", "cluster freqs 100 9000", "reverb modaldensity 1.5" })
        maxhost::sendText (ob (control), 0, m);
    maxhost::runUntilIdle();
    maxhost::sendText (ob (control), 0, "bang");
    maxhost::runUntilIdle();
    EXPECT_TRUE (errors().empty()) << ::testing::PrintToString (errors());

    // One setting under the name each object gives it. The names differ in two pairs:
    // roomairabsorption is air, and roomairrolloff is airfreq.
    struct Pair { const char* control; const char* reverb; };
    const Pair pairs[] = {
        { "gain", "gain" }, { "tr0", "tr0" }, { "trl", "trl" }, { "trm", "trm" }, { "trh", "trh" },
        { "fl", "fl" }, { "fh", "fh" }, { "early_start", "early_start" }, { "early_end", "early_end" },
        { "early_distr", "early_distr" }, { "early_shape", "early_shape" }, { "early_width", "early_width" },
        { "cluster_start", "cluster_start" }, { "cluster_end", "cluster_end" },
        { "cluster_distr", "cluster_distr" }, { "reverb_start", "reverb_start" },
        { "modaldensity", "modaldensity" }, { "roomairabsorption", "air" }, { "infinite", "infinite" },
        { "roomairrolloff", "airfreq" }, { "direct", "direct" }, { "room", "room" }, { "early", "early" },
        { "cluster", "cluster" },
    };
    for (const Pair& p : pairs)
        EXPECT_EQ (value (reverb, p.reverb), value (ob (control), p.control)) << p.control << " / " << p.reverb;
    // The loop alone would also pass if both objects had kept equal defaults; these fixed texts
    // show that the values sent did arrive.
    EXPECT_EQ (value (reverb, "tr0"), "3.5");
    EXPECT_EQ (value (reverb, "air"), "0");
    EXPECT_EQ (value (reverb, "direct"), "-6 1 2 3 250 4000");
}

TEST_F (ControlToReverb, MessageAndWheelStepReachTheEngine)
{
    maxhost::sendText (ob (control), 0, "reverb tr0 3.5");
    maxhost::runUntilIdle();
    EXPECT_EQ (value (reverb, "tr0"), "3.5");
    EXPECT_FLOAT_EQ (engine().getParameters().tr0, 3.5f);

    auto& view = control->panel->getFilterEditor (kelo::OrvelVerbComponent::earlyBand).getResponseView();
    // Synthetic events move no real pointer, so the probe answers that it is over the view.
    view.setPointerOverProbe ([] { return true; });
    const auto mods = juce::ModifierKeys::leftButtonModifier;
    // The low-gain handle (below fl, on the 0 dB line), then one wheel step.
    const float hx = 35.0f, hy = view.getHeight() * 0.5f;
    view.mouseDown (kelotest::makeMouseEvent (view, hx, hy, mods));
    maxhost::runUntilIdle();
    // With another handle selected, the wheel step could not be relied on to change Gl, which is
    // checked below.
    ASSERT_EQ (view.getSelectedHandle(), 0);
    juce::MouseWheelDetails wheel {};
    wheel.deltaY = 0.5f;
    view.mouseWheelMove (kelotest::makeMouseEvent (view, hx, hy, {}), wheel);
    maxhost::runUntilIdle();
    view.mouseUp (kelotest::makeMouseEvent (view, hx, hy, mods));
    const olv::HLShelfParameters& block = control->panel->getEarlyFilter();
    // With Gl still 0 the comparisons below could pass although the wheel step had changed
    // nothing.
    ASSERT_NE (block.Gl, 0.0f);
    char expected[128];
    std::snprintf (expected, sizeof expected, "%g %g %g %g %g %g", block.G0, block.Gl, block.Gm, block.Gh, block.fl,
                   block.fh);
    EXPECT_EQ (value (reverb, "early"), expected);
    // Compares the stored floats themselves; the text above shows only six significant digits.
    EXPECT_EQ (engine().getParameters().early.filter, block);
}
} // namespace
