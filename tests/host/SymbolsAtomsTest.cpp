// Symbols, atoms, memory, atom arrays, binbufs and the console.

#include "HostFixture.h"

#include <clocale>
#include <cmath>
#include <cstring>
#include <thread>

using maxhost::test::ConsoleLine;

// Checks the C functions for symbols, atoms, memory, atom arrays, binbufs and console output, and
// the parser for box text, mostly by direct calls on values built in the test. The fixture adds
// nothing to its base, which supplies the fresh host and helpers such as make(). Symbols are
// compared as pointers, because the same text must always give the same symbol. Memory handed to
// the test is released with sysmem_freeptr, and objects are released with object_free.
class HostSymbolsAtoms : public HostTest
{
};

TEST_F (HostSymbolsAtoms, GensymInternsAcrossThreads)
{
    // Eight threads intern the same 500 texts in different orders: every
    // thread must get the same pointer for a text, and distinct texts differ.
    constexpr int kThreads = 8, kNames = 500;
    // All rows have their full size before a thread starts, and each thread writes only its own
    // row, so the table needs no lock.
    std::vector<std::vector<t_symbol*>> got (kThreads, std::vector<t_symbol*> (kNames));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back ([t, &got] {
            for (int k = 0; k < kNames; ++k)
            {
                // Even threads count up and odd ones count down, so a text is first interned now
                // by one thread, now by another, and they meet in the middle.
                const int i = (t % 2 == 0) ? k : kNames - 1 - k;
                got[t][i] = gensym (("threaded name " + std::to_string (i)).c_str());
            }
        });
    // The results may be read only after every thread has been joined.
    for (auto& th : threads)
        th.join();
    for (int i = 0; i < kNames; ++i)
    {
        for (int t = 1; t < kThreads; ++t)
            ASSERT_EQ (got[t][i], got[0][i]);
        EXPECT_STREQ (got[0][i]->s_name, ("threaded name " + std::to_string (i)).c_str());
    }
    EXPECT_NE (got[0][1], got[0][2]);
}

TEST_F (HostSymbolsAtoms, EmptyCommaAndUniqueSymbols)
{
    t_symbol* empty = gensym ("");
    EXPECT_STREQ (empty->s_name, "");
    EXPECT_EQ (gensym (""), empty);
    EXPECT_STREQ (gensym (",")->s_name, ",");
    EXPECT_NE (gensym (","), empty);
    EXPECT_EQ (gensym ("x")->s_thing, nullptr);

    t_symbol* a = symbol_unique();
    t_symbol* b = symbol_unique();
    EXPECT_NE (a, b);
    EXPECT_EQ (gensym (a->s_name), a); // a unique symbol is an ordinary interned one
    EXPECT_EQ (gensym_tr ("label"), gensym ("label"));
    const char* text = "category";
    // This compares pointers: the text comes back as the very same string, not a copy.
    EXPECT_EQ (str_tr (text), text);
}

TEST_F (HostSymbolsAtoms, SymbolArraySortsByBytes)
{
    // Byte order: upper case before lower case, "\xc3\xa9" (é) after 'z', a
    // prefix before its extensions.
    t_symbol* v[] = { gensym ("\xc3\xa9t\xc3\xa9"), gensym ("zeta"), gensym ("Beta"), gensym ("alpha"),
                      gensym ("alph"), gensym ("_x"), gensym ("") };
    // Sorts the array of pointers in place; the symbols themselves are not changed.
    ASSERT_EQ (symbolarray_sort (7, v), MAX_ERR_NONE);
    // "_" is 0x5F, between "B" at 0x42 and "a" at 0x61. The first byte of the accented word is
    // 0xC3, which comes after "z" only if bytes are compared as unsigned; as signed values they
    // would be negative and come first.
    const char* expected[] = { "", "Beta", "_x", "alph", "alpha", "zeta", "\xc3\xa9t\xc3\xa9" };
    for (int i = 0; i < 7; ++i)
        EXPECT_STREQ (v[i]->s_name, expected[i]) << i;
}

TEST_F (HostSymbolsAtoms, CommonSymbolsAreTheInternedOnes)
{
    t_common_symbols_table* t = common_symbols_gettable();
    ASSERT_NE (t, nullptr);
    struct Case { t_symbol* got; const char* text; } cases[] = {
        { t->s_dumpout, "dumpout" }, { t->s_dictionary, "dictionary" }, { t->s_modified, "modified" },
        { t->s_getname, "getname" }, { t->s_long, "long" }, { t->s_float32, "float32" },
        { t->s_float64, "float64" }, { t->s_symbol, "symbol" }, { t->s_atom, "atom" },
        { t->s_nothing, "" }, { t->s_signal, "signal" },
    };
    // Equal text is not enough here: the table has to hold the same pointers that gensym gives,
    // since code compares symbols by address.
    for (const Case& c : cases)
        EXPECT_EQ (c.got, gensym (c.text)) << c.text;
}

TEST_F (HostSymbolsAtoms, AtomGettersConvert)
{
    t_atom l, f, neg, s, o, big;
    atom_setlong (&l, 7);
    atom_setfloat (&f, 2.75);
    atom_setfloat (&neg, -2.75);
    atom_setsym (&s, gensym ("on"));
    // Only its address matters, as a pointer to put in an atom and get back.
    int dummy = 0;
    atom_setobj (&o, &dummy);
    // 2 to the power 32, plus 1: a getter that went through 32 bits would return 1.
    atom_setlong (&big, (t_atom_long (1) << 32) + 1);
    // One row gives the answer of every getter for one atom. A getter that does not fit the type
    // gives 0, 0.0, the empty symbol or a null pointer.
    struct Case { const char* name; const t_atom* a; long type; t_atom_long asLong; double asFloat; const char* asSym; void* asObj; };
    const Case cases[] = {
        { "long", &l, A_LONG, 7, 7.0, "", nullptr },
        { "float truncates", &f, A_FLOAT, 2, 2.75, "", nullptr },
        { "negative float truncates toward zero", &neg, A_FLOAT, -2, -2.75, "", nullptr },
        { "symbol", &s, A_SYM, 0, 0.0, "on", nullptr },
        { "object", &o, A_OBJ, 0, 0.0, "", &dummy },
        { "64-bit long", &big, A_LONG, (t_atom_long (1) << 32) + 1, 4294967297.0, "", nullptr },
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ (atom_gettype (c.a), c.type) << c.name;
        EXPECT_EQ (atom_getlong (c.a), c.asLong) << c.name;
        EXPECT_EQ (atom_getfloat (c.a), c.asFloat) << c.name;
        // A non-symbol atom gives the empty symbol and not null, so its name can be read without a
        // check.
        EXPECT_STREQ (atom_getsym (c.a)->s_name, c.asSym) << c.name;
        EXPECT_EQ (atom_getobj (c.a), c.asObj) << c.name;
    }
    // External objects are compiled against the same layout, so these sizes are part of the binary
    // interface.
    EXPECT_EQ (sizeof (t_atom), 16u);
    EXPECT_EQ (sizeof (t_atom_long), 8u);
}

TEST_F (HostSymbolsAtoms, FloatArrayCopiesTheShorterCount)
{
    t_atom av[3];
    atom_setlong (av, 3);
    atom_setfloat (av + 1, 0.1);
    atom_setsym (av + 2, gensym ("x"));
    // Three atoms into room for five writes 3, three into room for two writes 2, and no atoms
    // writes nothing.
    struct Case { long ac, count; int written; } cases[] = { { 3, 5, 3 }, { 3, 2, 2 }, { 0, 4, 0 } };
    for (const Case& c : cases)
    {
        // 9 marks places not written to; a symbol atom, by contrast, writes 0.
        float out[5] = { 9, 9, 9, 9, 9 };
        EXPECT_EQ (atom_getfloat_array (c.ac, av, c.count, out), MAX_ERR_NONE);
        const float expected[3] = { 3.0f, 0.1f, 0.0f };
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ (out[i], i < c.written ? expected[i] : 9.0f) << c.ac << "/" << c.count << " at " << i;
    }
}

TEST_F (HostSymbolsAtoms, AtomAllocArrayGrowsOnlyWhenNeeded)
{
    long ac = 0;
    t_atom* av = nullptr;
    char alloc = 0;
    // With a null pointer there is nothing to reuse, so memory is allocated and the flag set to 1.
    ASSERT_EQ (atom_alloc_array (4, &ac, &av, &alloc), MAX_ERR_NONE);
    EXPECT_EQ (ac, 4);
    EXPECT_EQ (alloc, 1);
    t_atom* first = av;
    // The count works both ways: going in it is the room the caller has, coming out it is the
    // number asked for. Here 6 fits in 10, so the pointer stays.
    ac = 10; // the caller's memory is big enough: kept
    ASSERT_EQ (atom_alloc_array (6, &ac, &av, &alloc), MAX_ERR_NONE);
    EXPECT_EQ (av, first);
    EXPECT_EQ (alloc, 0);
    EXPECT_EQ (ac, 6);
    // The flag is 0 after the second call, but the pointer still comes from the first one, so it
    // is released here, once.
    sysmem_freeptr (av);
}

TEST_F (HostSymbolsAtoms, MemoryCopiesOverlappingBytes)
{
    char* p = sysmem_newptrclear (16);
    ASSERT_NE (p, nullptr);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (p[i], 0);
    std::memcpy (p, "abcdefgh", 8);
    // The two ranges share four bytes. A plain copy from front to back would read bytes it had
    // already overwritten and give "abababab".
    sysmem_copyptr (p, p + 2, 6); // source first, then destination
    EXPECT_EQ (std::string (p, 8), "ababcdef");
    sysmem_freeptr (p);
}

TEST_F (HostSymbolsAtoms, FailedAllocationIsTheNthOne)
{
    // Counting starts at this call, and sysmem_newptr and sysmem_newptrclear share the count: the
    // third request fails and the fourth works again.
    maxhost::test::failAllocation (3);
    char* a = sysmem_newptr (8);
    char* b = sysmem_newptrclear (8);
    char* c = sysmem_newptr (8);
    char* d = sysmem_newptr (8);
    EXPECT_NE (a, nullptr);
    EXPECT_NE (b, nullptr);
    EXPECT_EQ (c, nullptr);
    EXPECT_NE (d, nullptr);
    sysmem_freeptr (a);
    sysmem_freeptr (b);
    sysmem_freeptr (d);
}

TEST_F (HostSymbolsAtoms, AtomArrayKeepsCopies)
{
    t_atom av[2];
    atom_setlong (av, 1);
    atom_setsym (av + 1, gensym ("two"));
    t_atomarray* a = atomarray_new (2, av);
    ASSERT_NE (a, nullptr);
    EXPECT_STREQ (object_classname (a)->s_name, "atomarray");
    atom_setlong (av, 99); // the array holds its own copy
    t_atom more;
    atom_setfloat (&more, 3.5);
    EXPECT_EQ (atomarray_appendatoms (a, 1, &more), MAX_ERR_NONE);

    long ac = 0;
    t_atom* view = nullptr;
    // This gives a view of the array's own memory, so it is not released here and must not be used
    // once the array is freed.
    ASSERT_EQ (atomarray_getatoms (a, &ac, &view), MAX_ERR_NONE);
    ASSERT_EQ (ac, 3);
    EXPECT_EQ (atom_getlong (view), 1);
    EXPECT_STREQ (atom_getsym (view + 1)->s_name, "two");
    EXPECT_EQ (atom_getfloat (view + 2), 3.5);

    long cc = 0;
    t_atom* copy = nullptr;
    // This one gives new memory that belongs to the caller, hence the sysmem_freeptr below.
    ASSERT_EQ (atomarray_copyatoms (a, &cc, &copy), MAX_ERR_NONE);
    ASSERT_EQ (cc, 3);
    EXPECT_NE (copy, view);
    EXPECT_EQ (std::memcmp (copy, view, 3 * sizeof (t_atom)), 0);
    sysmem_freeptr (copy);
    EXPECT_EQ (object_free (a), MAX_ERR_NONE);
    // A null array is answered with an error code.
    EXPECT_EQ (atomarray_appendatoms (nullptr, 1, &more), MAX_ERR_INVALID_PTR);
}

TEST_F (HostSymbolsAtoms, BinbufKeepsRecords)
{
    void* b = binbuf_new();
    ASSERT_NE (b, nullptr);
    t_atom av[2];
    atom_setlong (av, 5);
    atom_setfloat (av + 1, 0.5);
    // Without a selector the record holds just the atoms; in the next call the selector becomes
    // the first atom, so one argument makes a record of two.
    EXPECT_EQ (binbuf_insert (b, nullptr, 2, av), MAX_ERR_NONE);
    EXPECT_EQ (binbuf_insert (b, gensym ("sel"), 1, av), MAX_ERR_NONE);
    const auto records = maxhost::test::binbufRecords (b);
    ASSERT_EQ (records.size(), 2u);
    ASSERT_EQ (records[0].size(), 2u);
    EXPECT_EQ (atom_getfloat (&records[0][1]), 0.5);
    ASSERT_EQ (records[1].size(), 2u);
    EXPECT_STREQ (atom_getsym (&records[1][0])->s_name, "sel");
    long ac = 0;
    t_atom* rec = nullptr;
    EXPECT_EQ (binbuf_getrecord (b, 1, &ac, &rec), MAX_ERR_NONE);
    EXPECT_EQ (ac, 2);
    // Records count from 0, so index 2 is just past the two that exist.
    EXPECT_EQ (binbuf_getrecord (b, 2, &ac, &rec), MAX_ERR_GENERIC);
    object_free (b);
}

TEST_F (HostSymbolsAtoms, ConsoleKeepsKindClassObjectAndBytes)
{
    t_object* p = make ("hostprobe");
    // Drops what the object posted when it was made, so the list below can be complete.
    maxhost::test::clearRecords();
    maxhost::sendText (p, 0, "formats");
    const auto& lines = maxhost::test::console();
    struct Want { ConsoleLine::Kind kind; const char* cls; bool withObject; const char* text; };
    // The lines are expected in exactly this order. Those posted without an object have an empty
    // class name and a null object. The second row holds a two-byte character and a control byte,
    // which must arrive unchanged.
    const Want want[] = {
        { ConsoleLine::Warning, "hostprobe", true, "long 1099511627776 float 0.5" },
        { ConsoleLine::Error, "hostprobe", true, "bytes \xc3\xa9\x01 kept" },
        { ConsoleLine::Bug, "", false, "no object" },
        { ConsoleLine::Post, "", false, "plain post 3" },
        { ConsoleLine::Error, "", false, "plain error" },
        { ConsoleLine::Alert, "", false, "alert text" },
    };
    // Stops the test on a different count, since the loop below uses one index for both lists.
    ASSERT_EQ (lines.size(), std::size (want));
    for (size_t i = 0; i < lines.size(); ++i)
    {
        EXPECT_EQ (lines[i].kind, want[i].kind) << i;
        EXPECT_EQ (lines[i].className, want[i].cls) << i;
        EXPECT_EQ (lines[i].object, want[i].withObject ? p : nullptr) << i;
        EXPECT_EQ (lines[i].text, want[i].text) << i;
    }
}

TEST_F (HostSymbolsAtoms, NumbersUseTheCLocaleWhateverTheProcessLocale)
{
    // Copied into a string because a later setlocale call may overwrite the text it returned.
    const std::string saved = std::setlocale (LC_ALL, nullptr);
    // German uses a comma as its decimal sign, so functions that follow the locale would print
    // "0,5" and stop reading "0.5" after the 0.
    if (std::setlocale (LC_ALL, "de_DE.UTF-8") == nullptr)
        GTEST_SKIP() << "de_DE.UTF-8 not installed";
    object_post (nullptr, "%g %.2f", 0.5, 1.25);
    const auto parsed = maxhost::parseAtoms ("0.5 1e3");
    // The locale belongs to the whole process, so it is put back before the checks: a failing
    // ASSERT leaves the function at once.
    std::setlocale (LC_ALL, saved.c_str());
    EXPECT_EQ (posts().back(), "0.5 1.25");
    ASSERT_EQ (parsed.atoms.size(), 2u);
    EXPECT_EQ (parsed.atoms[0].a_type, A_FLOAT);
    EXPECT_EQ (atom_getfloat (&parsed.atoms[0]), 0.5);
    EXPECT_EQ (atom_getfloat (&parsed.atoms[1]), 1000.0);
}

// A word is a number only if all of it reads as one, so "1.2.3", "0x10" and a lone "-" are
// symbols. A point or an exponent makes a float, and so does a whole number too large for 64 bits.
// Quotes or a backslash make a symbol even of digits. Commas and semicolons are atoms of their
// own, with or without spaces around them.
TEST_F (HostSymbolsAtoms, BoxTextParsesAsAMessageBox)
{
    struct Case { const char* text; const char* types; const char* shown; };
    // types: l long, f float, s symbol, , comma, ; semicolon
    const Case cases[] = {
        { "12 -3 +4", "lll", "12 -3 4" },
        { "-0.0 2.", "ff", "-0. 2." },
        { "1.5 1. .5 -2e3 1e-2", "fffff", "1.5 1. 0.5 -2000. 0.01" },
        { "abc - + e5 1.2.3 0x10", "ssssss", "abc - + e5 1.2.3 0x10" },
        { "\"two words\" \"12\" \\13", "sss", "\"two words\" \"12\" \"13\"" },
        { "a,b; c", "s,s;s", "a , b ; c" },
        { "99999999999999999999", "f", "1e+20" },
    };
    for (const Case& c : cases)
    {
        const auto p = maxhost::parseAtoms (c.text);
        ASSERT_TRUE (p.error.empty()) << c.text;
        std::string types;
        // One letter for each atom, so that the types of a whole line are compared in one go.
        for (const t_atom& a : p.atoms)
            types += a.a_type == A_LONG ? 'l' : a.a_type == A_FLOAT ? 'f' : a.a_type == A_SYM ? 's' : a.a_type == A_COMMA ? ',' : ';';
        EXPECT_EQ (types, c.types) << c.text;
        // The text shown reads back as the same types: a whole float keeps its point, as in "2.",
        // and a symbol made of digits gets quotes. The spelling may change, as "+4" becomes "4"
        // and ".5" becomes "0.5".
        EXPECT_EQ (maxhost::atomsToText (static_cast<long> (p.atoms.size()), p.atoms.data()), c.shown) << c.text;
    }
    EXPECT_FALSE (maxhost::parseAtoms ("a \"open").error.empty());
    // With the second argument true, # starts a comment that runs to the end, which leaves just
    // the one atom.
    EXPECT_EQ (maxhost::parseAtoms ("a # comment", true).atoms.size(), 1u);
}
