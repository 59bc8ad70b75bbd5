// Dictionaries: entries, key orders, ownership, the registry by name, the box
// dictionary and a dictionary passed over a cord.

#include "HostFixture.h"

// Exercises the dictionary calls of the host, from a bare dictionary up to one that travels
// between two objects. The helpers turn keys and values into text, so the tests compare plain
// strings and the memory handling stays in one place. Three kinds of ownership meet here: a
// dictionary frees the objects appended to it, a retained one must be released, and value arrays
// handed out by attribute getters belong to the caller. The later tests create real objects from
// box text and read the results through their attributes and console lines.
class HostDictionaries : public HostTest
{
protected:
    // With sorted true the keys come in alphabetical order, otherwise in insertion order; note
    // that the call with "ordered" in its name is the one for insertion order. An empty dictionary
    // gives "".
    static std::string keys (t_dictionary* d, bool sorted)
    {
        long n = 0;
        t_symbol** k = nullptr;
        (sorted ? dictionary_getkeys : dictionary_getkeys_ordered) (d, &n, &k);
        std::string s;
        for (long i = 0; i < n; ++i)
            s += std::string (i ? " " : "") + k[i]->s_name;
        // The key array was allocated by the call above, so it goes back with the same count n.
        // The names were copied into s before that.
        dictionary_freekeys (d, n, k);
        return s;
    }

    // Gives a single value as plain text, an atom array as text in brackets, and "missing" for an
    // absent key.
    static std::string entry (t_dictionary* d, const char* key)
    {
        t_atom a;
        if (dictionary_getatom (d, gensym (key), &a) != MAX_ERR_NONE)
            return "missing";
        // Any object value is read as an atomarray without looking at its class, so use this
        // helper only on entries that hold one.
        if (a.a_type == A_OBJ)
        {
            long ac = 0;
            t_atom* av = nullptr;
            atomarray_getatoms (reinterpret_cast<t_atomarray*> (a.a_w.w_obj), &ac, &av);
            return "[" + maxhost::atomsToText (ac, av) + "]";
        }
        return maxhost::atomToText (a);
    }
};

TEST_F (HostDictionaries, EntriesKeysAndReplacement)
{
    t_dictionary* d = dictionary_new();
    ASSERT_NE (d, nullptr);
    t_atom three[3];
    atom_setlong (three, 1);
    atom_setfloat (three + 1, 2.5);
    atom_setsym (three + 2, gensym ("c"));
    dictionary_appendlong (d, gensym ("zeta"), 1);
    dictionary_appendfloat (d, gensym ("Alpha"), 0.5);
    dictionary_appendsym (d, gensym ("mid"), gensym ("word"));
    dictionary_appendatoms (d, gensym ("list"), 3, three);
    dictionary_appendlong (d, gensym ("zeta"), 7); // replaced in place
    EXPECT_EQ (keys (d, true), "Alpha list mid zeta");
    // zeta keeps its first place although it was written again after list: replacing a value does
    // not move the key.
    EXPECT_EQ (keys (d, false), "zeta Alpha mid list");
    EXPECT_EQ (entry (d, "zeta"), "7");
    EXPECT_EQ (entry (d, "Alpha"), "0.5");
    EXPECT_EQ (entry (d, "list"), "[1 2.5 c]");
    EXPECT_EQ (entry (d, "none"), "missing");
    EXPECT_EQ (dictionary_hasentry (d, gensym ("mid")), 1);
    EXPECT_EQ (dictionary_hasentry (d, gensym ("none")), 0);
    dictionary_appendatoms (d, gensym ("list"), 1, three); // the old array goes with its entry
    EXPECT_EQ (entry (d, "list"), "[1]");
    // The dictionary owns an appended object and frees it (LSan sees a leak otherwise).
    dictionary_appendobject (d, gensym ("obj"), reinterpret_cast<t_object*> (atomarray_new (1, three)));
    EXPECT_EQ (entry (d, "obj"), "[1]");
    EXPECT_EQ (dictionary_clear (d), MAX_ERR_NONE);
    EXPECT_EQ (keys (d, false), "");
    // A cleared dictionary can be filled again, and object_free then takes the new entry with it.
    dictionary_appendlong (d, gensym ("again"), 1);
    object_free (d);
}

TEST_F (HostDictionaries, RegistryNamesRetainsAndReleases)
{
    t_dictionary* a = dictionary_new();
    t_dictionary* b = dictionary_new();
    dictionary_appendlong (a, gensym ("k"), 1);
    t_symbol* name = gensym ("shared");
    // The symbol is passed by address because registering may change it. Here the name was free,
    // so it comes back unchanged.
    EXPECT_EQ (dictobj_register (a, &name), a);
    EXPECT_EQ (name, gensym ("shared"));
    t_symbol* taken = gensym ("shared");
    dictobj_register (b, &taken); // taken: a unique name is written back
    EXPECT_NE (taken, gensym ("shared"));
    t_symbol* none = nullptr;
    // A null symbol asks for a generated name. It also renames b, which holds one name at a time,
    // so the lookup of taken below finds nothing.
    dictobj_register (b, &none);
    ASSERT_NE (none, nullptr);
    EXPECT_EQ (dictobj_findregistered_retain (taken), nullptr); // b moved to its new name
    EXPECT_EQ (dictobj_findregistered_retain (gensym ("nobody")), nullptr);

    // A successful lookup adds a reference, which the release below must balance.
    t_dictionary* held = dictobj_findregistered_retain (name);
    ASSERT_EQ (held, a);
    object_free (a); // unregistered at once, the memory waits for the release
    EXPECT_EQ (dictobj_findregistered_retain (name), nullptr);
    EXPECT_EQ (entry (held, "k"), "1");
    // This gives up the last reference, so neither held nor a, which are the same pointer, may be
    // used afterwards.
    EXPECT_EQ (dictobj_release (held), MAX_ERR_NONE);
    object_free (b);
}

TEST_F (HostDictionaries, BoxDictionaryHoldsTheTypedAttributes)
{
    t_object* x = make ("hostattr 1 two @count 7 @delays 1 2 3 @mode high @numdelays 2");
    ASSERT_NE (x, nullptr);
    // 1 and two come before the first @ and stay plain atoms; the four typed attributes go into
    // the dictionary.
    EXPECT_EQ (posts (x).front(), "new with 2 plain atoms and a dictionary");
    long ac = 0;
    t_atom* av = nullptr;
    object_attr_getvalueof (x, gensym ("count"), &ac, &av);
    EXPECT_EQ (maxhost::atomsToText (ac, av), "7");
    sysmem_freeptr (av);
    // Back to null, so that the next call allocates a new array instead of writing into the one
    // just freed.
    av = nullptr;
    // Insertion order: delays (count 3), then numdelays 2 shortens it.
    object_attr_getvalueof (x, gensym ("delays"), &ac, &av);
    EXPECT_EQ (maxhost::atomsToText (ac, av), "1. 2.");
    sysmem_freeptr (av);
    EXPECT_TRUE (errors().empty());
}

TEST_F (HostDictionaries, BoxDictionaryErrors)
{
    t_object* x = make ("hostattr @bogus 1 @count 3 @other x");
    ASSERT_NE (x, nullptr); // hostattr reports the keys and goes on
    // Only the two unknown keys are reported; @count, which stands between them, raises no error.
    EXPECT_EQ (errors(), (std::vector<std::string> { "hostattr: \"bogus\" is not an attribute",
                                                     "hostattr: \"other\" is not an attribute" }));
    std::string why;
    // @count is followed directly by @gain, so it has no value. Unlike an unknown key, this
    // refuses the whole box.
    EXPECT_EQ (maxhost::createObject ("hostattr @count @gain 2", &why), nullptr);
    EXPECT_EQ (why, "box attribute @count has no value");
}

TEST_F (HostDictionaries, DictionaryByNameOverACord)
{
    t_object* from = make ("hostattr @count 12 @numdelays 2 @delays 5 6");
    t_object* to = make ("hostattr");
    ASSERT_TRUE (maxhost::connect (from, 0, to, 0));
    // Drops the records made so far, so the one outlet message counted below comes from senddict.
    maxhost::test::clearRecords();
    maxhost::sendText (from, 0, "senddict");
    const auto sent = maxhost::test::outletMessages();
    ASSERT_EQ (sent.size(), 1u);
    EXPECT_EQ (sent[0].selector, "dictionary");
    // The cord carries just the name of the dictionary, as a single symbol; the receiver has to
    // look it up while the message is being delivered.
    t_symbol* name = atom_getsym (&sent[0].atoms[0]);
    EXPECT_EQ (lastPost (to), std::string ("applied ") + name->s_name);
    long ac = 0;
    t_atom* av = nullptr;
    object_attr_getvalueof (to, gensym ("count"), &ac, &av);
    EXPECT_EQ (maxhost::atomsToText (ac, av), "12");
    sysmem_freeptr (av);
    av = nullptr;
    object_attr_getvalueof (to, gensym ("delays"), &ac, &av);
    EXPECT_EQ (maxhost::atomsToText (ac, av), "5. 6.");
    sysmem_freeptr (av);
    // Still registered, and empty once the send is over.
    t_dictionary* d = dictobj_findregistered_retain (name);
    ASSERT_NE (d, nullptr);
    EXPECT_EQ (keys (d, false), "");
    dictobj_release (d);
}
