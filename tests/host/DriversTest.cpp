// The pattr and preset drivers round trips through an external's methods.

#include "HostFixture.h"

// Plays the part of the state-saving clients of an external: it takes the state of an object,
// changes the object, puts the state back and reads the attributes again. The pattr test keeps the
// state as a plain list of atoms. The preset test keeps one record per object in a stored buffer,
// which the test owns and must free.
class HostDrivers : public HostTest
{
protected:
    // Reads an attribute as text. Starting with a null av makes the getter allocate the array,
    // which is freed here after the text is built.
    std::string value (t_object* x, const char* name)
    {
        long ac = 0;
        t_atom* av = nullptr;
        object_attr_getvalueof (x, gensym (name), &ac, &av);
        std::string s = maxhost::atomsToText (ac, av);
        sysmem_freeptr (av);
        return s;
    }
};

TEST_F (HostDrivers, PattrRoundTrip)
{
    t_object* x = make ("hostattr @count 9 @gain 2.5");
    std::vector<t_atom> state;
    ASSERT_EQ (maxhost::test::pattrGet (x, state), MAX_ERR_NONE);
    ASSERT_EQ (maxhost::atomsToText (static_cast<long> (state.size()), state.data()), "9 2.5");
    // Both values are changed first; otherwise the restore could do nothing and the checks would
    // still pass.
    maxhost::sendText (x, 0, "count 1");
    maxhost::sendText (x, 0, "gain 7");
    ASSERT_EQ (maxhost::test::pattrSet (x, state), MAX_ERR_NONE);
    EXPECT_EQ (value (x, "count"), "9");
    EXPECT_EQ (value (x, "gain"), "2.5");
    // With the caller's memory, the getter writes no more than it was given.
    ASSERT_EQ (maxhost::test::pattrGet (x, state, 1), MAX_ERR_NONE);
    EXPECT_EQ (maxhost::atomsToText (static_cast<long> (state.size()), state.data()), "9");
    // hostprobe offers no value to save, so the driver reports an error.
    EXPECT_EQ (maxhost::test::pattrGet (make ("hostprobe"), state), MAX_ERR_GENERIC);
}

TEST_F (HostDrivers, PresetStoreAndRecall)
{
    t_object* a = make ("hostattr @count 3");
    t_object* b = make ("hostattr @count 4 @gain 8");
    void* stored = maxhost::test::presetStore();
    // The symbol is bound only while storing; afterwards it must point to nothing.
    EXPECT_EQ (gensym ("_preset")->s_thing, nullptr);
    const auto records = maxhost::test::binbufRecords (stored);
    ASSERT_EQ (records.size(), 2u);
    EXPECT_EQ (records[0][0].a_w.w_obj, a);
    // Atom 0 is the object pointer, so the text starts at atom 1: class name, recall message, then
    // count 4 and gain 8, the latter printed as a float.
    EXPECT_EQ (maxhost::atomsToText (4, records[1].data() + 1), "hostattr recallpreset 4 8.");

    maxhost::sendText (a, 0, "count 30");
    maxhost::sendText (b, 0, "count 40");
    maxhost::test::presetRecall (stored);
    EXPECT_EQ (value (a, "count"), "3");
    EXPECT_EQ (value (b, "count"), "4");
    EXPECT_EQ (value (b, "gain"), "8.");

    object_free (a);
    maxhost::test::clearRecords();
    // b is still alive and takes its record, so exactly one warning is expected.
    maxhost::test::presetRecall (stored); // a's record finds no living object
    EXPECT_EQ (maxhost::test::consoleTexts (maxhost::test::ConsoleLine::Warning),
               std::vector<std::string> { "preset: no hostattr object for a stored record" });
    object_free (stored);
}
