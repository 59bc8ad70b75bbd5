#pragma once
// The control's host fixture with a larger box (four sources, five
// loudspeakers) and the viewer's helpers: messages as text, setters called
// as Max calls them, positions as the plane view holds them.

#include "externals/orvelverbcontrol/OrvelVerbControlViewer.h"
#include "tests/externals/orvelverbcontrol/ControlFixture.h"

#include "gui/plane/PlaneComponent.h"
#include "platform/maxhost/HostTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

class ViewerHostTest : public ControlHostTest
{
protected:
    static constexpr const char* kBox = "orvelverb~.control @numsources 4 @numspeakers 5 @numinternals 8";

    /** Creates an object, drains the queues and clears the records. */
    t_orvelverb_control* make (const std::string& box = kBox) { return ControlHostTest::make (box); }

    static kelo::PlaneComponent& plane (t_orvelverb_control* x) { return *x->plane; }
    static std::vector<std::string> posts() { return maxhost::test::consoleTexts (Kind::Post); }

    /** Parses a message text; the words NaN, inf and -inf become float atoms. */
    static std::vector<t_atom> atoms (const std::string& text) { return externaltest::messageAtoms (text); }

    /** Sends a message given as text to the left inlet, then drains the queues. */
    static void send (t_orvelverb_control* x, const std::string& text)
    {
        externaltest::sendMessageText (ob (x), text);
        maxhost::runUntilIdle();
    }

    /** Calls a viewer attribute's setter with atoms parsed from text, as Max
        calls a custom setter (after its clip filter, which this skips). Then drains. */
    static void setAttr (t_orvelverb_control* x, const char* name, const std::string& text)
    {
        std::vector<t_atom> a = atoms (text);
        using Setter = t_max_err (*) (t_orvelverb_control*, t_object*, long, t_atom*);
        auto setter = reinterpret_cast<Setter> (viewer_findattributesetter (name));
        ASSERT_NE (setter, nullptr) << name;
        setter (x, object_attr_get (ob (x), gensym (name)), static_cast<long> (a.size()), a.data());
        maxhost::runUntilIdle();
    }

    /** Sets an attribute through the host (clip filter, deferred setter), then drains. */
    static void setThroughHost (t_orvelverb_control* x, const char* name, const std::string& text)
    {
        std::vector<t_atom> a = atoms (text);
        EXPECT_EQ (object_attr_setvalueof (ob (x), gensym (name), static_cast<long> (a.size()), a.data()), MAX_ERR_NONE)
            << name;
        maxhost::runUntilIdle();
    }

    /** Source i's position as the view holds it (x y z). */
    static std::vector<float> viewSource (t_orvelverb_control* x, int i)
    {
        const olv::Point3& p = plane (x).getSourcePosition (i);
        return { p.x, p.y, p.z };
    }
    static std::vector<float> viewSpeaker (t_orvelverb_control* x, int i)
    {
        const olv::Point3& p = plane (x).getSpeakerPosition (i);
        return { p.x, p.y, p.z };
    }
    static std::vector<float> stored (const olv::Point3& p) { return { p.x, p.y, p.z }; }

    /** Float atom k of one of the record's buffers. */
    static float atomAt (const t_atom* buffer, long k) { return static_cast<float> (atom_getfloat (buffer + k)); }
};

/** Expects two points to agree within tol, coordinate by coordinate. */
inline void expectNear (const std::vector<float>& a, const std::vector<float>& b, double tol, const std::string& what)
{
    ASSERT_EQ (a.size(), b.size()) << what;
    for (size_t k = 0; k < a.size(); ++k)
        EXPECT_NEAR (a[k], b[k], tol) << what << " [" << k << "]";
}
