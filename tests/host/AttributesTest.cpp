// Attributes: default accessors and field widths, arrays and their counts,
// clip filters, custom accessors, properties, messages, opaque and deferred
// attributes.

#include "HostFixture.h"

#include <cmath>
#include <cstring>

// Writes attributes of a hostattr object by message and by C API call, then checks what was
// stored, clipped, converted or refused. Tests mostly read back with value(), which turns the
// atoms or the error code into one string to compare. Where a setter or method posts to the
// console, the post is compared instead, and the records are cleared first so that older output
// cannot match. Other tests look at the attribute objects themselves, whose properties are read
// with the same getter as an object's attributes.
class HostAttributes : public HostTest
{
protected:
    /** The attribute's value through object_attr_getvalueof, as text. */
    std::string value (t_object* x, const char* name)
    {
        // A zero count and a null pointer ask the getter to allocate the atoms, which makes this
        // helper their owner; the text has to be built before they are freed.
        long ac = 0;
        t_atom* av = nullptr;
        const t_max_err e = object_attr_getvalueof (x, gensym (name), &ac, &av);
        // A failure becomes "error" and its code, so an unexpected one shows up in the string
        // comparison.
        std::string s = e != MAX_ERR_NONE ? "error " + std::to_string (e) : maxhost::atomsToText (ac, av);
        sysmem_freeptr (av);
        return s;
    }
};

TEST_F (HostAttributes, MessagesSetThroughTheDefaultAccessors)
{
    t_object* x = make ("hostattr");
    // The attribute read back may differ from the one the message names, which is how the link
    // between numdelays and delays is checked.
    struct Case { const char* message; const char* attribute; const char* expected; };
    const Case cases[] = {
        { "count 5", "count", "5" },
        { "count 2.7", "count", "2" },          // a float converts to the long field
        { "count 100", "count", "64" },         // clipped
        { "count -3", "count", "1" },
        { "gain 0", "gain", "0.10000000149011612" }, // converted to float, clipped: 0.1f, not 0
        { "gain 3", "gain", "3." },
        { "gain 1000", "gain", "100." },
        { "mode high", "mode", "high" },
        { "mode 3", "mode", "\"3\"" },         // a number becomes its text
        { "any 2.5", "any", "2.5" },
        { "any word", "any", "word" },
        { "small 70000", "small", "70000" },
        { "small 5000000000", "small", "705032704" }, // a 32-bit field keeps the low 32 bits
        { "numdelays 3", "numdelays", "3" },
        { "delays 1 2 3 4 5", "delays", "1. 2. 3. 4. 5." },
        { "numdelays 2", "delays", "1. 2." },         // the count is another attribute's field
        { "delays 1 2 3 4 5 6 7 8 9 10", "numdelays", "8" },
        { "delays", "delays", "" },                    // no atoms: an empty array
        { "block 1 2", "block", "1. 2. 0. 0. 0. 0." },  // a fixed array keeps its length
    };
    // The rows share one object and their order matters: "numdelays 2" shortens the five delays
    // set just before it, and ten delays are cut to 8, which then reads back as the count. For the
    // 32-bit field, 5000000000 - 4294967296 = 705032704.
    for (const Case& c : cases)
    {
        maxhost::test::clearRecords();
        EXPECT_TRUE (maxhost::sendText (x, 0, c.message)) << c.message;
        EXPECT_EQ (value (x, c.attribute), c.expected) << c.message;
        EXPECT_TRUE (errors().empty()) << c.message;
    }
    // The 32-bit field did not spill into its neighbour.
    EXPECT_EQ (value (x, "gain"), "100.");
}

TEST_F (HostAttributes, GetterAllocatesOrFillsCallerMemory)
{
    t_object* x = make ("hostattr");
    maxhost::sendText (x, 0, "block 1 2 3 4 5 6");
    long ac = 0;
    t_atom* av = nullptr;
    ASSERT_EQ (object_attr_getvalueof (x, gensym ("block"), &ac, &av), MAX_ERR_NONE);
    EXPECT_EQ (ac, 6);
    sysmem_freeptr (av);
    t_atom mine[3];
    t_atom* p = mine;
    // With a pointer to its own memory, the caller passes the capacity in ac. The attribute holds
    // six values, but only the first three may be written, or the array on the stack would
    // overflow.
    ac = 3;
    ASSERT_EQ (object_attr_getvalueof (x, gensym ("block"), &ac, &p), MAX_ERR_NONE);
    // An unchanged pointer shows that nothing was allocated, so there is nothing to free this
    // time.
    EXPECT_EQ (p, mine);
    EXPECT_EQ (ac, 3);
    EXPECT_EQ (atom_getfloat (mine + 2), 3.0);
    EXPECT_EQ (object_attr_getvalueof (x, gensym ("nosuch"), &ac, &p), MAX_ERR_GENERIC);
}

TEST_F (HostAttributes, CustomAccessorsGetTheAttributeAfterTheClip)
{
    t_object* x = make ("hostattr");
    maxhost::test::clearRecords();
    maxhost::sendText (x, 0, "custom 50");
    // The setter posts the value it receives: 10 for a message of 50 means the clip ran before the
    // setter, not after it.
    EXPECT_EQ (lastPost (x), "setter custom 1 atoms first 10");
    // The text after the number comes from the custom getter, so reading does not go straight to
    // the field.
    EXPECT_EQ (value (x, "custom"), "10. extra");
    EXPECT_EQ (object_attr_setfloat (x, gensym ("custom"), 2.5), MAX_ERR_NONE);
    EXPECT_EQ (lastPost (x), "setter custom 1 atoms first 2.5");
    EXPECT_EQ (object_attr_setfloat (x, gensym ("precise"), 0.1), MAX_ERR_NONE);
    // A 32-bit float field would read back as 0.10000000149011612, as gain does above.
    EXPECT_EQ (value (x, "precise"), "0.1"); // a float64 field keeps every digit
    EXPECT_EQ (object_attr_setlong (x, gensym ("count"), 9), MAX_ERR_NONE);
    EXPECT_EQ (value (x, "count"), "9");
}

TEST_F (HostAttributes, ClipPassesNumbersThatAreNotFiniteToTheSetter)
{
    // A custom setter decides about NaN and infinities: the clip neither
    // turns them into a bound nor converts them to the field's type.
    t_object* x = make ("hostattr");
    struct Case { double value; const char* expected; };
    const Case cases[] = {
        { std::nan (""), "setter custom 1 atoms first nan" },
        { HUGE_VAL, "setter custom 1 atoms first inf" },
        { -HUGE_VAL, "setter custom 1 atoms first -inf" },
        { 50.0, "setter custom 1 atoms first 10" }, // finite numbers are still clipped
    };
    for (const Case& c : cases)
    {
        // Without this, a setter that was not called could pass on the post of the row before.
        maxhost::test::clearRecords();
        EXPECT_EQ (object_attr_setfloat (x, gensym ("custom"), c.value), MAX_ERR_NONE);
        EXPECT_EQ (lastPost (x), c.expected) << c.value;
    }
    // The default setter still gets a clipped number of its type (NaN reads 0).
    ASSERT_EQ (object_attr_setfloat (x, gensym ("count"), std::nan ("")), MAX_ERR_NONE);
    // The 0 that NaN turns into lies below the lower bound of count, so the clip raises it to 1.
    EXPECT_EQ (value (x, "count"), "1");
}

TEST_F (HostAttributes, AttributeObjectsAndProperties)
{
    t_object* x = make ("hostattr");
    t_object* block = object_attr_get (x, gensym ("block"));
    ASSERT_NE (block, nullptr);
    // Both lookups return the same object: an attribute belongs to the class and its instances
    // share it. ObjectPropertiesHoldObjects builds on this.
    EXPECT_EQ (class_attr_get (x->o_class, gensym ("block")), block);
    EXPECT_EQ (object_method (block, gensym ("getname")), gensym ("block"));
    EXPECT_EQ (object_method (block, gensym ("gettype")), gensym ("float32"));
    t_object* secret = object_attr_get (x, gensym ("secret"));
    // object_method returns a pointer-sized value; here it carries the flags as a number, not an
    // address.
    EXPECT_EQ (reinterpret_cast<intptr_t> (object_method (secret, gensym ("getflags"))), 0x300);
    EXPECT_EQ (object_attr_get (x, gensym ("nosuch")), nullptr);

    struct Case { const char* attribute; const char* property; const char* types; const char* text; };
    const Case cases[] = {
        { "block", "default", "ffffff", "0. 0. 0. 0. 177. 5657." }, // words in the attribute's type
        { "count", "default", "l", "6" },
        { "count", "order", "l", "1" },
        { "count", "label", "s", "\"number of things\"" },       // a label stays one symbol
        { "mode", "enumvals", "sss", "low mid high" },
        { "mode", "invisible", "l", "1" },
        { "gain", "dontreset", "l", "1" },
    };
    for (const Case& c : cases)
    {
        t_object* attr = object_attr_get (x, gensym (c.attribute));
        long ac = 0;
        t_atom* av = nullptr;
        ASSERT_EQ (object_attr_getvalueof (attr, gensym (c.property), &ac, &av), MAX_ERR_NONE) << c.property;
        // One letter for each atom records both the count and the types. The text alone would not
        // settle the type, so a default stored as symbols could go unnoticed.
        std::string types;
        for (long i = 0; i < ac; ++i)
            types += av[i].a_type == A_LONG ? 'l' : av[i].a_type == A_FLOAT ? 'f' : 's';
        EXPECT_EQ (types, c.types) << c.attribute << " " << c.property;
        EXPECT_EQ (maxhost::atomsToText (ac, av), c.text) << c.attribute << " " << c.property;
        sysmem_freeptr (av);
    }
    long ac = 0;
    t_atom* av = nullptr;
    EXPECT_EQ (object_attr_getvalueof (block, gensym ("units"), &ac, &av), MAX_ERR_GENERIC); // exactly
    t_symbol** names = nullptr;
    // The same call that lists an object's attributes lists an attribute's properties. The caller
    // gets an allocated array and frees it.
    ASSERT_EQ (object_attr_getnames (object_attr_get (x, gensym ("count")), &ac, &names), MAX_ERR_NONE);
    ASSERT_EQ (ac, 3);
    EXPECT_EQ (names[0], gensym ("default"));
    EXPECT_EQ (names[2], gensym ("order"));
    sysmem_freeptr (names);
}

TEST_F (HostAttributes, NamesInRegistrationOrderAndTestBoxAttributes)
{
    t_object* x = make ("hostattr");
    // The list is fetched anew on each call, so the second comparison sees the attribute added in
    // between.
    auto names = [x] {
        long ac = 0;
        t_symbol** av = nullptr;
        object_attr_getnames (x, &ac, &av);
        std::string s;
        for (long i = 0; i < ac; ++i)
            s += std::string (i ? " " : "") + av[i]->s_name;
        sysmem_freeptr (av);
        return s;
    };
    const std::string own = "count small gain precise mode any numdelays delays block custom secret lazy";
    EXPECT_EQ (names(), own); // the host adds no attribute of its own
    // The new attribute belongs to this one instance. It is listed after those of the class and
    // afterwards takes messages like them.
    ASSERT_TRUE (maxhost::test::addInstanceAttribute (x, "varname", "mine"));
    EXPECT_EQ (names(), own + " varname");
    EXPECT_EQ (value (x, "varname"), "mine");
    maxhost::sendText (x, 0, "varname other");
    EXPECT_EQ (value (x, "varname"), "other");
}

TEST_F (HostAttributes, GetMessagesAnswerOnTheDumpOutlet)
{
    t_object* x = make ("hostattr");
    maxhost::sendText (x, 0, "count 5");
    maxhost::test::clearRecords();
    // A "get" prefix on the attribute's name asks for its value; the answer leaves by outlet 1
    // with the name as its selector.
    maxhost::sendText (x, 0, "getcount");
    maxhost::sendText (x, 0, "getdelays");
    const auto sent = maxhost::test::outletMessages();
    ASSERT_EQ (sent.size(), 2u);
    EXPECT_EQ (sent[0].outlet, 1);
    EXPECT_EQ (sent[0].selector, "count");
    EXPECT_EQ (maxhost::atomsToText (1, sent[0].atoms.data()), "5");
    EXPECT_EQ (sent[1].selector, "delays");
    // An empty array still gives an answer, a selector without atoms, so the receiver can tell it
    // from no reply.
    EXPECT_TRUE (sent[1].atoms.empty());
}

TEST_F (HostAttributes, OpaqueAttributesRefuseMessagesOnly)
{
    t_object* x = make ("hostattr");
    maxhost::test::clearRecords();
    maxhost::sendText (x, 0, "secret 3");
    maxhost::sendText (x, 0, "getsecret");
    // Each refused message gives exactly one error, and the refused read sends nothing from the
    // outlet.
    const auto e = errors();
    ASSERT_EQ (e.size(), 2u);
    EXPECT_EQ (e[0], "hostattr: attribute \"secret\" cannot be set by a message");
    EXPECT_EQ (e[1], "hostattr: attribute \"secret\" cannot be read by a message");
    EXPECT_TRUE (maxhost::test::outletMessages().empty());
    // The refused message did not reach the field. value() can still read it because it uses the C
    // API, which the message rule does not cover.
    EXPECT_EQ (value (x, "secret"), "0");
    EXPECT_EQ (object_attr_setlong (x, gensym ("secret"), 4), MAX_ERR_NONE); // the C API may
    EXPECT_EQ (value (x, "secret"), "4");
}

TEST_F (HostAttributes, AMethodOfTheSameNameWins)
{
    t_object* x = make ("hostattr");
    maxhost::test::clearRecords();
    maxhost::sendText (x, 0, "precise 1");
    EXPECT_EQ (lastPost (x), "method precise");
    // Only the method ran: had the message gone on to the attribute as well, this would read 1.
    EXPECT_EQ (value (x, "precise"), "0.");
}

TEST_F (HostAttributes, DeferredLowSettersWaitForTheQueue)
{
    t_object* x = make ("hostattr");
    maxhost::test::clearRecords();
    maxhost::sendText (x, 0, "lazy 50");                        // on the main thread, still queued
    // The second write comes from the other thread, so the test covers both ways into the queue
    // and their common order.
    maxhost::test::onSchedulerThread ([x] { object_attr_setlong (x, gensym ("lazy"), 3); });
    EXPECT_TRUE (posts (x).empty());
    // Until the queue runs, a reader still gets the old value, even on the thread that sent the
    // message.
    EXPECT_EQ (value (x, "lazy"), "0");
    maxhost::runUntilIdle();
    // Clipped before it was queued, run on the main thread, in order.
    EXPECT_EQ (posts (x), (std::vector<std::string> { "lazy 10 main 1", "lazy 3 main 1" }));
}

TEST_F (HostAttributes, ObjectPropertiesHoldObjects)
{
    // What the reference-page writer does with its "methods" dictionary.
    t_object* x = make ("hostattr");
    t_object* attr = class_attr_get (x->o_class, gensym ("numdelays"));
    ASSERT_NE (attr, nullptr);
    t_dictionary* methods = dictionary_new();
    dictionary_appendlong (methods, gensym ("reset"), 0);
    // The property is put on the class's attribute object, not on x, so it can outlive x.
    ASSERT_EQ (object_addattr_format (attr, "methods", gensym ("object"), 0, "o", methods), MAX_ERR_NONE);
    maxhost::test::reset(); // objects go; what the class holds stays
    // The echo setting and the search path are given again after the reset, before hostattr is
    // looked up by name.
    maxhost::test::setConsoleEcho (false);
    maxhost::addSearchPath (HOST_TEST_EXTERNALS);
    t_object* y = make ("hostattr");
    t_object* held = object_attr_getobj (object_attr_get (y, gensym ("numdelays")), gensym ("methods"));
    ASSERT_EQ (held, reinterpret_cast<t_object*> (methods));
    // An equal address would not prove that the dictionary is alive; finding its entry shows that
    // the reset left the contents in place.
    EXPECT_EQ (dictionary_hasentry (methods, gensym ("reset")), 1);
    EXPECT_EQ (object_attr_getobj (object_attr_get (y, gensym ("numdelays")), gensym ("none")), nullptr);
}
