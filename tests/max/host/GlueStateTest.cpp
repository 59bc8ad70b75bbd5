// The state of a class built with the glue: dictionaries sent by name and
// applied, the JSON export, pattr's getvalueof / setvalueof and presets.
#include "GlueFixture.h"

#include "max/OrvelMaxDictionaries.h"

#include "tests/olv/files/FailingFileSystem.h"

#include <cstdlib>
#include <filesystem>

using Strings = std::vector<std::string>;
using testing_files::ScratchFolder;
using testing_files::readText;
using testing_files::writeText;

namespace
{
/** The name sent with each "dictionary NAME" message. */
Strings sentDictionaryNames()
{
    Strings names;
    for (const auto& m : maxhost::test::outletMessages())
        if (m.selector == "dictionary" && m.atoms.size() == 1 && m.atoms[0].a_type == A_SYM)
            names.push_back (m.atoms[0].a_w.w_sym->s_name);
    return names;
}

// Looks a dictionary up by name. The lookup itself takes a reference, so a found dictionary has to
// be given back before returning; otherwise asking the question would keep it alive and upset the
// live counts that the tests compare.
bool isRegistered (const std::string& name)
{
    t_dictionary* d = dictobj_findregistered_retain (gensym (name.c_str()));
    if (d == nullptr)
        return false;
    dictobj_release (d);
    return true;
}

// Returns the raw status of std::system. The tests compare it with 0, which means that the command
// ran and succeeded, so a missing jq fails them as well.
int shell (const std::string& command)
{
    return std::system (command.c_str());
}

// The export of an object with untouched attributes, compared character by character. Entries are
// in alphabetical order, floats have six decimals, integers none, and there is a space between the
// comma and the line break. The last entry has no comma.
const char* const kDefaultJson = "{\n"
                                 "    \"bypass\" : 0, \n"
                                 "    \"count\" : 2, \n"
                                 "    \"direct\" : [ 0.000000, 0.000000, 0.000000, 0.000000, 177.000000, 5657.000000 ], \n"
                                 "    \"gain\" : 0.500000, \n"
                                 "    \"mode\" : 1, \n"
                                 "    \"mute\" : 0, \n"
                                 "    \"title\" : \"untitled\"\n"
                                 "}\n";
} // namespace

class GlueState : public GlueHostTest
{
};

TEST_F (GlueState, DumpdictSendsUniqueNamesThatLeaveTheRegistry)
{
    t_object* x = make ("gluetest~");
    // Counted after the object exists, so that whatever its creation allocates is part of the
    // baseline.
    const size_t dictionaries = maxhost::test::liveDictionaryCount();
    ASSERT_TRUE (send (x, "dumpdict"));
    ASSERT_TRUE (send (x, "dumpdict gain"));
    const Strings names = sentDictionaryNames();
    ASSERT_EQ (names.size(), 2u);
    EXPECT_NE (names[0], names[1]);
    EXPECT_EQ (maxhost::test::outletMessages()[0].outlet, 1); // the dump outlet
    // Nobody retained them: the sender's release took them out of the registry.
    EXPECT_FALSE (isRegistered (names[0]));
    EXPECT_FALSE (isRegistered (names[1]));
    EXPECT_EQ (maxhost::test::liveDictionaryCount(), dictionaries);
    EXPECT_TRUE (errors().empty());
}

// Repeats the dictionary and export messages, so that a reference lost once per call shows up as a
// difference of a hundred or more instead of one.
TEST_F (GlueState, HundredDumpdictsLeaveNothingBehind)
{
    t_object* x = make ("gluetest~");
    ScratchFolder scratch;
    const size_t dictionaries = maxhost::test::liveDictionaryCount();
    const size_t objects = maxhost::test::liveObjectCount();
    // Per round, two dumpdicts go out, the one with a number is refused with one error, and the
    // export sends no dictionary. That gives 100 * 2 = 200 names and 100 * 1 = 100 errors.
    for (int i = 0; i < 100; ++i)
    {
        ASSERT_TRUE (send (x, "dumpdict"));
        ASSERT_TRUE (send (x, "dumpdict gain title"));
        ASSERT_TRUE (send (x, "dumpdict gain 1"));
        ASSERT_TRUE (send (x, "exportdict " + scratch / "state.json"));
    }
    EXPECT_EQ (maxhost::test::liveDictionaryCount(), dictionaries);
    EXPECT_EQ (maxhost::test::liveObjectCount(), objects);
    for (const std::string& name : sentDictionaryNames())
        EXPECT_FALSE (isRegistered (name)) << name;
    EXPECT_EQ (sentDictionaryNames().size(), 200u);
    EXPECT_EQ (errors().size(), 100u); // the dumpdicts with a number
}

// The receiver has to apply the values while the message is being delivered, because the name has
// left the registry by the time the sender's call returns.
TEST_F (GlueState, DictionariesTravelToAReceiver)
{
    t_object* a = make ("gluetest~ @gain 0.25 @title sender");
    t_object* b = make ("gluetest~");
    const size_t dictionaries = maxhost::test::liveDictionaryCount();
    // Outlet 1 is the dump outlet, the one that carries the "dictionary NAME" messages.
    ASSERT_TRUE (maxhost::connect (a, 1, b, 0));
    ASSERT_TRUE (send (a, "direct 1 2 3 4 5 6"));
    ASSERT_TRUE (send (a, "dumpdict gain title"));
    EXPECT_EQ (value (b, "gain"), "0.25");
    EXPECT_EQ (value (b, "title"), "sender");
    // The dictionary held gain and title only. An attribute without an entry keeps its value, so
    // direct still has its defaults here and changes with the full dump below.
    EXPECT_EQ (value (b, "direct"), "0. 0. 0. 0. 177. 5657.");
    ASSERT_TRUE (send (a, "dumpdict"));
    EXPECT_EQ (value (b, "direct"), "1. 2. 3. 4. 5. 6.");
    EXPECT_TRUE (errors().empty());
    EXPECT_EQ (maxhost::test::liveDictionaryCount(), dictionaries);
}

TEST_F (GlueState, DumpdictRefusesNumbers)
{
    t_object* x = make ("gluetest~");
    ASSERT_TRUE (send (x, "dumpdict gain 1"));
    // The atoms are written with a space after each one, hence the space at the end of the text.
    EXPECT_EQ (errors(), Strings { "invalid message : dumpdict gain 1 " });
    EXPECT_TRUE (sent().empty());
    ASSERT_TRUE (send (x, "dumpdict nosuch"));
    // An unknown name is reported, but unlike a number it does not stop the message: the
    // dictionary is sent without that entry.
    EXPECT_EQ (errors().back(), "no attribute nosuch");
    EXPECT_EQ (sentDictionaryNames().size(), 1u); // an empty dictionary still goes out
}

TEST_F (GlueState, DictionaryMessage)
{
    t_object* x = make ("gluetest~");
    ASSERT_TRUE (send (x, "dictionary zzz"));
    EXPECT_EQ (errors(), Strings { "unable to reference dictionary named zzz" });
    maxhost::test::clearRecords();

    t_dictionary* d = dictionary_new();
    dictionary_appendfloat (d, gensym ("gain"), 0.125);
    // An entry that matches no attribute is skipped in silence: the console has to be empty at the
    // end.
    dictionary_appendlong (d, gensym ("nosuch"), 3);
    t_atom six[6];
    for (int i = 0; i < 6; ++i)
        atom_setlong (&six[i], 10 + i);
    // Integer atoms for a float attribute: they are converted, so 10 reads back as "10.".
    dictionary_appendatoms (d, gensym ("direct"), 6, six);
    t_symbol* name = gensym ("glue-test-dict");
    // The call takes the address of the symbol pointer and can write a name back, so the message
    // below is built from name after registering.
    dictobj_register (d, &name);
    ASSERT_TRUE (send (x, std::string ("dictionary ") + name->s_name));
    EXPECT_EQ (value (x, "gain"), "0.125");
    EXPECT_EQ (value (x, "direct"), "10. 11. 12. 13. 14. 15.");
    EXPECT_TRUE (maxhost::test::console().empty());
    EXPECT_TRUE (isRegistered (name->s_name)); // the owner's reference stays
    // The test made the dictionary and still owns it after the message; freeing it ends the
    // registration too.
    object_free (d);
}

TEST_F (GlueState, ExportWritesTheStateAsJson)
{
    t_object* x = make ("gluetest~");
    ScratchFolder scratch;
    const std::string path = scratch / "state.json";
    ASSERT_TRUE (send (x, "exportdict " + path));
    EXPECT_EQ (readText (path), kDefaultJson);
    // The text comparison pins the layout; jq checks independently that the result parses as JSON.
    EXPECT_EQ (shell ("jq . '" + path + "' > /dev/null"), 0);
    // The folder may hold nothing but the target, so a temporary file left by the writer would
    // fail here.
    EXPECT_EQ (scratch.names(), Strings { "state.json" });
    EXPECT_TRUE (maxhost::test::console().empty());
}

// Works below the message level: the dictionary is filled attribute by attribute and handed to the
// writer. This shows that the writer puts out just the entries it is given, with the comma missing
// after the last of them, here mute.
TEST_F (GlueState, TheThreeAttributeExample)
{
    t_object* x = make ("gluetest~");
    ScratchFolder scratch;
    t_dictionary* d = dictionary_new();
    for (const char* name : { "direct", "gain", "mute" })
        AppendAttributeToDictionary (x, d, gensym (name));
    ASSERT_TRUE (orvelmax_writejsonfile (x, d, scratch / "three.json"));
    // The writer does not take the dictionary over; the caller frees it.
    object_free (d);
    EXPECT_EQ (readText (scratch / "three.json"),
               "{\n"
               "    \"direct\" : [ 0.000000, 0.000000, 0.000000, 0.000000, 177.000000, 5657.000000 ], \n"
               "    \"gain\" : 0.500000, \n"
               "    \"mute\" : 0\n"
               "}\n");
    EXPECT_EQ (shell ("jq . '" + scratch / "three.json" + "' > /dev/null"), 0);
}

TEST_F (GlueState, JsonStringsAreEscapedAndReadBack)
{
    t_object* x = make ("gluetest~");
    ScratchFolder scratch;
    const std::string title = "say \"hi\" \\ <&> \t";
    t_atom a;
    atom_setsym (&a, gensym (title.c_str()));
    // Set through the attribute call instead of a text message, so that spaces, quotes and tab
    // arrive within one symbol.
    ASSERT_EQ (object_attr_setvalueof (x, gensym ("title"), 1, &a), MAX_ERR_NONE);
    ASSERT_TRUE (send (x, "gain 0.1"));
    const std::string path = scratch / "escaped.json";
    ASSERT_TRUE (send (x, "exportdict " + path));
    // 0.1 has no exact single precision value, but six decimals round it back to 0.100000.
    EXPECT_NE (readText (path).find ("\"gain\" : 0.100000, \n"), std::string::npos);
    // With -j jq prints the decoded string without quotes and without a line break at the end, so
    // the file can be compared with title directly.
    ASSERT_EQ (shell ("jq -j .title '" + path + "' > '" + scratch / "title.txt" + "'"), 0);
    EXPECT_EQ (readText (scratch / "title.txt"), title);
}

TEST_F (GlueState, ExportFailuresLeaveNothingBehind)
{
    t_object* x = make ("gluetest~");
    ScratchFolder scratch;
    // A missing folder is not created.
    const std::string missing = scratch / "missing/state.json";
    // The send succeeds although nothing is written: the object understood the message, and the
    // failure is visible in the console alone.
    ASSERT_TRUE (send (x, "exportdict " + missing));
    EXPECT_EQ (errors(), Strings { "could not write " + missing });
    EXPECT_TRUE (scratch.names().empty());
    // A directory in the way stays a directory.
    maxhost::test::clearRecords();
    std::filesystem::create_directory (scratch / "taken.json");
    ASSERT_TRUE (send (x, "exportdict " + scratch / "taken.json"));
    EXPECT_EQ (errors(), Strings { "could not write " + scratch / "taken.json" });
    EXPECT_TRUE (std::filesystem::is_directory (scratch / "taken.json"));
    EXPECT_EQ (scratch.names(), Strings { "taken.json" });
}

// Makes the write, the close and the rename fail in turn. After each failure the old text must
// still be there and no second file may remain, which requires that the new text is written under
// another name and moved over the target as the last step.
TEST_F (GlueState, AFailedWriteKeepsTheOldFile)
{
    t_object* x = make ("gluetest~");
    ScratchFolder scratch;
    const std::string path = scratch / "state.json";
    writeText (path, "old");
    for (int failure = 0; failure < 3; ++failure)
    {
        maxhost::test::clearRecords();
        testing_files::FailingCalls calls;
        // One flag per pass: 0 fails the write, 1 the close, 2 the rename. The flags are set
        // before the seam is put in place, and both end with the pass.
        calls.failWrite = failure == 0;
        calls.failClose = failure == 1;
        calls.failRename = failure == 2;
        olv::ScopedFileSystemCalls seam (calls);
        // The caller owns the returned dictionary and frees it even when the write fails.
        t_dictionary* d = orvelmax_statetodictionary (x);
        EXPECT_FALSE (orvelmax_writejsonfile (x, d, path)) << failure;
        object_free (d);
        EXPECT_EQ (errors(), Strings { "could not write " + path }) << failure;
        EXPECT_EQ (readText (path), "old") << failure;
        EXPECT_EQ (scratch.names(), Strings { "state.json" }) << failure;
    }
}

TEST_F (GlueState, ExportAsksTheSaveDialog)
{
    t_object* x = make ("gluetest~");
    ScratchFolder scratch;
    maxhost::pushDialogReply (scratch / "chosen.json");
    // A number is not a path, so this asks for one through the dialog, just as the message without
    // arguments does below.
    ASSERT_TRUE (send (x, "exportdict 1"));
    EXPECT_EQ (readText (scratch / "chosen.json"), kDefaultJson);
    maxhost::pushDialogCancel();
    // Cancelling is no error: no file is added and the console stays empty.
    ASSERT_TRUE (send (x, "exportdict"));
    EXPECT_EQ (scratch.names(), Strings { "chosen.json" });
    EXPECT_TRUE (maxhost::test::console().empty());
    EXPECT_EQ (orvelmax_savejsondialog(), ""); // no reply queued: cancelled
}

TEST_F (GlueState, PattrRoundTrip)
{
    t_object* x = make ("gluetest~");
    ASSERT_TRUE (send (x, "gain 0.1"));
    ASSERT_TRUE (send (x, "title stored"));
    std::vector<t_atom> values;
    ASSERT_EQ (maxhost::test::pattrGet (x, values), MAX_ERR_NONE);
    // The values follow the alphabetical order of the attributes: bypass at 0, count at 1, the six
    // numbers of direct at 2 to 7, gain at 8, mode at 9, mute at 10 and title at 11. The text of
    // gain is taken from the atom itself, because 0.1f widened to double is not 0.1.
    EXPECT_EQ (maxhost::atomsToText (static_cast<long> (values.size()), values.data()),
               "0 2 0. 0. 0. 0. 177. 5657. " + maxhost::atomToText (values[8]) + " 1 0 stored");
    EXPECT_EQ (values[8].a_w.w_float, static_cast<double> (0.1f)); // single precision
    ASSERT_TRUE (send (x, "gain 0.9"));
    ASSERT_TRUE (send (x, "title changed"));
    ASSERT_TRUE (send (x, "count 7"));
    ASSERT_EQ (maxhost::test::pattrSet (x, values), MAX_ERR_NONE);
    EXPECT_EQ (value (x, "title"), "stored");
    // count was still at its default of 2 when the values were stored, so the restore undoes the 7
    // as well.
    EXPECT_EQ (value (x, "count"), "2");
    EXPECT_EQ (value (x, "gain"), maxhost::atomToText (values[8]));
    EXPECT_TRUE (errors().empty());
}

// The length is checked before anything is applied. The stored list carries the default gain of
// 0.5, so a partly applied list would replace the 0.75 set below.
TEST_F (GlueState, SetvalueofRefusesAListOfAnotherLength)
{
    t_object* x = make ("gluetest~");
    std::vector<t_atom> values;
    ASSERT_EQ (maxhost::test::pattrGet (x, values), MAX_ERR_NONE);
    // bypass, count, gain, mode, mute and title take one atom each and direct takes six: 6 + 6 =
    // 12.
    ASSERT_EQ (values.size(), 12u);
    ASSERT_TRUE (send (x, "gain 0.75"));
    std::vector<t_atom> shorter (values.begin(), values.end() - 1);
    std::vector<t_atom> longer = values;
    longer.push_back (values[0]);
    maxhost::test::pattrSet (x, shorter);
    maxhost::test::pattrSet (x, longer);
    EXPECT_EQ (errors(), (Strings { "setvalueof error (received 11 atoms. 12 atoms were expected)",
                                    "setvalueof error (received 13 atoms. 12 atoms were expected)" }));
    EXPECT_EQ (value (x, "gain"), "0.75");
}

TEST_F (GlueState, SetvalueofTurnsAnUnknownAtomIntoZero)
{
    t_object* x = make ("gluetest~");
    std::vector<t_atom> values;
    ASSERT_EQ (maxhost::test::pattrGet (x, values), MAX_ERR_NONE);
    // An object atom is neither a number nor a symbol. It counts as 0 with a warning, and the
    // values after it are still applied, as mute at index 10 shows.
    atom_setobj (&values[1], x); // count
    atom_setlong (&values[10], 1); // mute
    maxhost::test::pattrSet (x, values);
    EXPECT_EQ (warnings(), Strings { "unknown atom type in orvelmax_setvalueof" });
    EXPECT_EQ (value (x, "count"), "1"); // 0, clipped to the minimum
    EXPECT_EQ (value (x, "mute"), "1");
}

// A non-zero count with a non-null pointer means that the caller brought its own memory. Three
// slots in the middle of a buffer of seven are offered for twelve values; the two slots on either
// side are guards.
TEST_F (GlueState, GetvalueofIntoCallerMemoryStaysInside)
{
    t_object* x = make ("gluetest~");
    t_atom buffer[7];
    for (t_atom& a : buffer)
        atom_setsym (&a, gensym ("guard"));
    long ac = 3;
    t_atom* av = buffer + 2;
    object_method (x, gensym ("getvalueof"), &ac, &av);
    // Count and pointer must come back unchanged; the caller's three slots are filled with the
    // first three values, bypass, count and the first number of direct.
    EXPECT_EQ (ac, 3);
    EXPECT_EQ (av, buffer + 2);
    for (int i : { 0, 1, 5, 6 })
        EXPECT_EQ (buffer[i].a_w.w_sym, gensym ("guard")) << i;
    EXPECT_EQ (maxhost::atomsToText (3, av), "0 2 0.");
    EXPECT_EQ (warnings(), Strings { "orvelmax_getvalueof : memory passed in" });
    EXPECT_EQ (errors(), Strings { "12 atoms allocated but 3 atoms stored by the pattrstorage" });
}

TEST_F (GlueState, GetvalueofWithoutPointers)
{
    t_object* x = make ("gluetest~");
    long ac = 0;
    // Both pointers are needed. A missing one is reported once per call instead of being followed.
    orvelmax_getvalueof (x, &ac, nullptr);
    orvelmax_getvalueof (x, nullptr, nullptr);
    EXPECT_EQ (bugs(), (Strings { "orvelmax_getvalueof : there is a problem", "orvelmax_getvalueof : there is a problem" }));
}

TEST_F (GlueState, PresetStoresAndRecalls)
{
    t_object* x = make ("gluetest~");
    ASSERT_TRUE (send (x, "title first"));
    void* binbuf = maxhost::test::presetStore();
    ASSERT_NE (binbuf, nullptr);
    const auto records = maxhost::test::binbufRecords (binbuf);
    ASSERT_EQ (records.size(), 1u);
    // The object, its class name and recallpreset come first, then the twelve values: 3 + 12 = 15.
    // The text comparison below starts at the second atom and so covers 14.
    ASSERT_EQ (records[0].size(), 15u);
    EXPECT_EQ (records[0][0].a_type, A_OBJ);
    EXPECT_EQ (records[0][0].a_w.w_obj, x);
    EXPECT_EQ (maxhost::atomsToText (14, records[0].data() + 1),
               "gluetest~ recallpreset 0 2 0. 0. 0. 0. 177. 5657. 0.5 1 0 first");
    ASSERT_TRUE (send (x, "title second"));
    ASSERT_TRUE (send (x, "mode 2"));
    // Recalling replays the record as a recallpreset message to the object, which brings back mode
    // 1 along with the title.
    maxhost::test::presetRecall (binbuf);
    EXPECT_EQ (value (x, "title"), "first");
    EXPECT_EQ (value (x, "mode"), "1");
    // The stored binbuf belongs to the test.
    object_free (binbuf);
    // recallpreset by message behaves as setvalueof.
    ASSERT_TRUE (send (x, "recallpreset 0 2 1 1 1 1 1 1 0.5 1 0 third"));
    EXPECT_EQ (value (x, "title"), "third");
    EXPECT_TRUE (errors().empty());
}
