#pragma once
// A fresh host with orvelverb~.control registered in this process, so that a
// test reaches the record and the plane view of the objects it makes.

#include "externals/orvelverbcontrol/OrvelVerbControlObject.h"
#include "externals/orvelverbcontrol/OrvelVerbControlViewer.h"

#include "gui/plane/PlaneComponent.h"
#include "platform/maxhost/HostTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

class ViewerHostTest : public ::testing::Test
{
protected:
    using Kind = maxhost::test::ConsoleLine::Kind;

    static constexpr const char* kBox = "orvelverb~.control @numsources 4 @numspeakers 5 @numinternals 8";

    void SetUp() override
    {
        maxhost::test::reset();
        maxhost::test::setConsoleEcho (false);
        maxhost::clearSearchPath();
        maxhost::registerBuiltinClasses();
        orvelverb_control_main();
    }

    void TearDown() override { maxhost::test::reset(); }

    /** Creates an object, drains the queues and clears the records. */
    t_orvelverb_control* make (const std::string& box = kBox)
    {
        std::string why;
        t_object* x = maxhost::createObject (box, &why);
        EXPECT_NE (x, nullptr) << box << ": " << why;
        if (x == nullptr)
            throw std::runtime_error ("no object for " + box);
        maxhost::runUntilIdle();
        maxhost::test::clearRecords();
        return reinterpret_cast<t_orvelverb_control*> (x);
    }

    static t_object* ob (t_orvelverb_control* x) { return &x->ob; }
    static kelo::PlaneComponent& plane (t_orvelverb_control* x) { return *x->plane; }

    static std::vector<std::string> errors() { return maxhost::test::consoleTexts (Kind::Error); }
    static std::vector<std::string> warnings() { return maxhost::test::consoleTexts (Kind::Warning); }
    static std::vector<std::string> posts() { return maxhost::test::consoleTexts (Kind::Post); }

    /** Parses a message text; the words NaN, inf and -inf become float atoms. */
    static std::vector<t_atom> atoms (const std::string& text)
    {
        std::vector<t_atom> a = maxhost::parseAtoms (text).atoms;
        for (t_atom& v : a)
            if (v.a_type == A_SYM)
            {
                const std::string w = v.a_w.w_sym->s_name;
                if (w == "NaN")
                    atom_setfloat (&v, std::numeric_limits<double>::quiet_NaN());
                else if (w == "inf")
                    atom_setfloat (&v, std::numeric_limits<double>::infinity());
                else if (w == "-inf")
                    atom_setfloat (&v, -std::numeric_limits<double>::infinity());
            }
        return a;
    }

    /** Sends a message given as text to the left inlet, then drains the queues. */
    static void send (t_orvelverb_control* x, const std::string& text)
    {
        std::vector<t_atom> a = atoms (text);
        ASSERT_FALSE (a.empty());
        ASSERT_EQ (a[0].a_type, A_SYM) << text;
        maxhost::sendMessage (ob (x), 0, a[0].a_w.w_sym, static_cast<long> (a.size() - 1),
                              a.size() > 1 ? a.data() + 1 : nullptr);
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

    /** Notifications of modification sent by the object since the last clearRecords. */
    static int modifications (t_orvelverb_control* x)
    {
        int n = 0;
        for (const auto& note : maxhost::test::notifications())
            if (note.object == ob (x) && note.message == "modified")
                ++n;
        return n;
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
