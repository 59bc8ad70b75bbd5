// A class whose state is empty: registered in the test process with the glue.
#include "GlueFixture.h"

#include "max/OrvelMaxAtoms.h"
#include "max/OrvelMaxServices.h"

#include <cstddef>

using Strings = std::vector<std::string>;

namespace
{
// The one attribute, hidden, is marked invisible, which keeps it out of the stored state and
// leaves that state empty.
struct t_glueempty
{
    t_object ob;
    t_atom_long hidden;
};

// Doubles as the mark that the class is already registered in this process.
t_class* emptyClass = nullptr;

void* glueempty_new (t_symbol*, long, t_atom*)
{
    auto* x = static_cast<t_glueempty*> (orvelmax_alloc (emptyClass));
    // After a failed allocation the null pointer is passed on, and no outlet is made for it.
    if (x != nullptr)
        orvelmax_createdumpoutlet (&x->ob);
    return x;
}

void glueempty_free (t_glueempty*) {}

void registerEmptyClass()
{
    // SetUp calls this for each test, but the class is registered once for the whole process.
    if (emptyClass != nullptr)
        return;
    orvelmax_init();
    t_class* c = class_new ("glueempty", reinterpret_cast<method> (glueempty_new),
                            reinterpret_cast<method> (glueempty_free), sizeof (t_glueempty), nullptr, A_GIMME, 0);
    orvelmax_addservicemethods (c);
    orvelmax_adddumpmethod (c);
    t_object* a = attr_offset_new ("hidden", orvelmax_common()->s_long, 0, nullptr, nullptr, offsetof (t_glueempty, hidden));
    class_addattr (c, a);
    // Has to follow class_addattr, because the property is attached to an attribute looked up by
    // name.
    class_attr_addattr_parse (c, "hidden", "invisible", orvelmax_common()->s_long, 0, "1");
    class_register (CLASS_BOX, c);
    emptyClass = c;
}
} // namespace

class GlueEmptyState : public GlueHostTest
{
protected:
    void SetUp() override
    {
        // The host is reset first, then the class is registered on it.
        GlueHostTest::SetUp();
        registerEmptyClass();
    }
};

// With nothing to store, the preset gets no record and an error is posted. The test owns the
// returned binbuf and frees it.
TEST_F (GlueEmptyState, PresetPostsItsError)
{
    t_object* x = make ("glueempty");
    ASSERT_NE (x, nullptr);
    void* binbuf = maxhost::test::presetStore();
    ASSERT_NE (binbuf, nullptr);
    EXPECT_TRUE (maxhost::test::binbufRecords (binbuf).empty());
    object_free (binbuf);
    EXPECT_EQ (errors(), Strings { "error in orvelmax_preset" });
}

// An empty state is a valid result: dump still sends a bare list, from outlet 0 as there is no
// other outlet, and pattr succeeds with no values. The version error arises because this class
// adds no externalversion.
TEST_F (GlueEmptyState, EmptyStateExportsAndDumps)
{
    t_object* x = make ("glueempty");
    ASSERT_NE (x, nullptr);
    ASSERT_TRUE (send (x, "dump"));
    ASSERT_TRUE (send (x, "version"));
    std::vector<t_atom> values;
    ASSERT_EQ (maxhost::test::pattrGet (x, values), MAX_ERR_NONE);
    EXPECT_TRUE (values.empty());
    EXPECT_EQ (sent(), Strings { "0 list" });
    EXPECT_EQ (errors(), Strings { "Couldnt get external version" });
}
