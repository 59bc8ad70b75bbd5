// Integers travel as signed 32-bit values and floats at single precision
// wherever the glue copies or prints them: dump, posts, dictionaries, JSON,
// pattr and presets.
#include "GlueFixture.h"

#include "max/OrvelMaxDictionaries.h"

#include "tests/olv/files/FailingFileSystem.h"

using Strings = std::vector<std::string>;

class GlueNumbers : public GlueHostTest
{
protected:
    /** mode is a 64-bit field: 2^32 + 1 is stored whole by the host. */
    t_object* makeWide()
    {
        t_object* x = make ("gluetest~");
        t_atom a;
        // The value is 4294967297, whose low 32 bits are 1, so a cut value and a whole one cannot
        // be confused.
        atom_setlong (&a, (t_atom_long (1) << 32) + 1);
        EXPECT_EQ (object_attr_setvalueof (x, gensym ("mode"), 1, &a), MAX_ERR_NONE);
        atom_setfloat (&a, 0.1);
        EXPECT_EQ (object_attr_setvalueof (x, gensym ("gain"), 1, &a), MAX_ERR_NONE);
        maxhost::test::clearRecords();
        return x;
    }
};

TEST_F (GlueNumbers, DumpAndPostsUseTheLow32Bits)
{
    t_object* x = makeWide();
    // The host still returns the whole value, so the 1 seen below comes from the glue's copy and
    // not from the setting.
    EXPECT_EQ (value (x, "mode"), "4294967297");
    ASSERT_TRUE (send (x, "dump"));
    const auto messages = maxhost::test::outletMessages();
    ASSERT_EQ (messages.size(), 1u);
    const std::vector<t_atom>& atoms = messages[0].atoms;
    bool sawMode = false, sawGain = false;
    // The bound i + 1 keeps the value after a name in range, and an empty list runs no pass.
    for (size_t i = 0; i + 1 < atoms.size(); ++i)
    {
        if (atoms[i].a_type == A_SYM && atoms[i].a_w.w_sym == gensym ("mode"))
        {
            sawMode = true;
            EXPECT_EQ (atoms[i + 1].a_type, A_LONG);
            EXPECT_EQ (atoms[i + 1].a_w.w_long, 1);
        }
        if (atoms[i].a_type == A_SYM && atoms[i].a_w.w_sym == gensym ("gain"))
        {
            sawGain = true;
            // The exact comparison works because widening a float to double loses nothing; 0.1 as
            // a double would differ from it.
            EXPECT_EQ (atoms[i + 1].a_w.w_float, static_cast<double> (0.1f));
        }
    }
    // Without these flags the test would pass on a dump that lacks both names.
    EXPECT_TRUE (sawMode && sawGain);
    ASSERT_TRUE (send (x, "postattributes mode"));
    EXPECT_EQ (posts(), Strings { "mode : 1 " });
}

TEST_F (GlueNumbers, DictionaryJsonAndPattrUseTheLow32Bits)
{
    t_object* x = makeWide();
    // The dictionary belongs to the test, which frees it once the JSON text has been made from it.
    t_dictionary* d = orvelmax_statetodictionary (x);
    ASSERT_NE (d, nullptr);
    t_atom entry;
    ASSERT_EQ (dictionary_getatom (d, gensym ("mode"), &entry), MAX_ERR_NONE);
    EXPECT_EQ (entry.a_w.w_long, 1);
    ASSERT_EQ (dictionary_getatom (d, gensym ("gain"), &entry), MAX_ERR_NONE);
    EXPECT_EQ (entry.a_w.w_float, static_cast<double> (0.1f));
    bool ok = false;
    const std::string json = orvelmax_jsontext (x, d, ok);
    EXPECT_TRUE (ok);
    EXPECT_NE (json.find ("    \"mode\" : 1, \n"), std::string::npos) << json;
    EXPECT_NE (json.find ("    \"gain\" : 0.100000, \n"), std::string::npos) << json;
    object_free (d);

    std::vector<t_atom> values;
    ASSERT_EQ (maxhost::test::pattrGet (x, values), MAX_ERR_NONE);
    // The values lie end to end in the order of registration: count at 0, gain at 1, direct at 2
    // to 7, title at 8, mode at 9, mute at 10 and bypass at 11. That makes 12, as empty adds
    // nothing.
    ASSERT_EQ (values.size(), 12u);
    EXPECT_EQ (values[9].a_w.w_long, 1); // mode
    EXPECT_TRUE (errors().empty());
}

TEST_F (GlueNumbers, NegativeIntegersKeepTheirSign)
{
    t_object* x = make ("gluetest~");
    t_atom a;
    // Taking away 2^33, a multiple of 2^32, leaves the low half unchanged. Read as unsigned, that
    // half would print as 4294967291 instead of -5.
    atom_setlong (&a, -5 - (t_atom_long (1) << 33)); // low 32 bits: -5
    ASSERT_EQ (object_attr_setvalueof (x, gensym ("mode"), 1, &a), MAX_ERR_NONE);
    maxhost::test::clearRecords();
    ASSERT_TRUE (send (x, "postattributes mode"));
    ASSERT_TRUE (send (x, "dump mode"));
    EXPECT_EQ (posts(), Strings { "mode : -5 " });
}
