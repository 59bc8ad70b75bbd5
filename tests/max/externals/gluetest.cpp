// gluetest~: a small signal class built with the glue, for the host tests.
// Attributes: count (32-bit long, clip 1..16, dontreset), gain (float),
// direct (6 floats), title (symbol), mode (enumvals), secret (invisible),
// locked (opaque to the user), empty (a float array holding nothing), mute
// and bypass. Plain creation arguments pick failure paths: "fail" gives up
// after the signal set-up, "failearly" before it, "needcount" requires
// count and title in the box. Outlets: one signal outlet, then the dump outlet.
#include "max/MaxXmlDocumentation.h"
#include "max/OrvelMaxAtoms.h"
#include "max/OrvelMaxDictionaries.h"
#include "max/OrvelMaxServices.h"
#include "max/OrvelMaxSymbols.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace
{
// The attributes registered in the main entry point reach these fields by byte offset, so each
// field's type and size must agree with its registration. The int32_t fields count, mute and
// bypass are registered with a field size of 4, while the t_atom_long fields use the default size
// of a long attribute.
struct t_gluetest
{
    // Must stay the first member: one and the same pointer serves as the host's object header and
    // as the t_gluetest.
    t_pxobject ob;
    int32_t count;
    float gain;
    float direct[6];
    t_symbol* title;
    t_atom_long mode;
    t_atom_long secret;
    t_atom_long locked;
    // The attribute empty takes its element count from this field. The constructor does not set
    // it, and the tests rely on it being 0, so that empty yields no atoms.
    int32_t numempty;
    float empty[4];
    int32_t mute;
    int32_t bypass;
};

// Set at the end of the main entry point. gluetest_new allocates from it, so no instance can be
// made before that.
t_class* gluetest_class = nullptr;

// Also runs for an object given up by orvelmax_abandon. The post is how the failed-creation tests
// see that it ran, and they expect it to be the last post.
void gluetest_free (t_gluetest* x)
{
    object_post (&x->ob.z_ob, "free");
    orvelmax_dspfree (&x->ob.z_ob);
}

bool hasPlainSymbol (long ac, t_atom* av, const char* word)
{
    // The atom type is checked first because a_w is a union: the bits of a number must not be read
    // as a symbol pointer.
    for (long i = 0; i < ac; ++i)
        if (av[i].a_type == A_SYM && std::strcmp (av[i].a_w.w_sym->s_name, word) == 0)
            return true;
    return false;
}

// Builds in a fixed order: allocation, signal set-up, outlets, defaults, box attributes. Every
// failure after the allocation goes through orvelmax_abandon, so the half-built object is released
// and the caller gets its return value.
void* gluetest_new (t_symbol* s, long ac, t_atom* av)
{
    (void) s;
    auto* x = static_cast<t_gluetest*> (orvelmax_alloc (gluetest_class));
    if (x == nullptr)
        return nullptr;
    t_object* ob = &x->ob.z_ob;
    // Gives up while the object has no signal set-up and no outlets, so gluetest_free has to cope
    // with that state too.
    if (hasPlainSymbol (ac, av, "failearly"))
        return orvelmax_abandon (ob);
    orvelmax_dspsetup (ob, 1, 0, 1);
    // Outlets are added from right to left. The dump outlet is made first and so has index 1, the
    // signal outlet index 0; swapping the calls would swap the indices that assist and the tests
    // use.
    orvelmax_createdumpoutlet (ob);
    outlet_new (ob, "signal");
    if (hasPlainSymbol (ac, av, "fail"))
        return orvelmax_abandon (ob);
    // The 2 is the number of attribute names that follow and must be kept in step with them. With
    // "needcount @count 3" the title is missing, the read fails and the object is given up.
    if (hasPlainSymbol (ac, av, "needcount")
        && ! orvelmax_readattributesfromdictionary (ob, ac, av, 2, "count", "title"))
        return orvelmax_abandon (ob);
    x->count = 2; // kept by the reset: count is marked dontreset
    // Defaults come before the box attributes, so "@gain 0.25" replaces the default 0.5. In the
    // other order the reset would undo what the box asked for.
    orvelmax_resetallattributes (ob);
    orvelmax_processdictionaryarg (ob, ac, av, 1);
    return x;
}

void gluetest_assist (t_gluetest* x, void* b, long io, long index, char* text)
{
    (void) x, (void) b;
    // An io of 1 means an inlet; other values mean an outlet, where index 0 is the signal. Text
    // must have room for 512 bytes, since strncpy fills up to 511 and the terminator goes at index
    // 511.
    std::strncpy (text, io == 1 ? "signal in" : index == 0 ? "signal out" : "dump out", 511);
    text[511] = '\0';
}

void gluetest_perform (t_object*, t_object*, double**, long, double** outs, long numouts, long frames, long, void*)
{
    // The outputs are written although they are silent: left alone, the buffers would pass on
    // whatever they held before.
    for (long o = 0; o < numouts; ++o)
        for (long i = 0; i < frames; ++i)
            outs[o][i] = 0.0;
}

void gluetest_dsp64 (t_gluetest* x, t_object* dsp64, short*, double, long, long)
{
    dsp_add64 (dsp64, &x->ob.z_ob, gluetest_perform, 0, nullptr);
}

void gluetest_postdspstate (t_gluetest* x)
{
    object_post (&x->ob.z_ob, "dsp state of gluetest~");
}

// Takes any list of atoms. The two floats x and y are just documented for the reference page and
// are not checked here.
void gluetest_move (t_gluetest* x, t_symbol*, long ac, t_atom* av)
{
    orvelmax_postwithatoms (&x->ob.z_ob, ac, av, "move");
}

// Without a fieldSize the host uses the size of the type, which is 8 bytes for a long. An int32_t
// field must therefore pass 4, or setting count would also overwrite gain, its neighbour.
t_object* addAttribute (t_class* c, const char* name, t_symbol* type, long flags, long offset, long fieldSize = 0)
{
    t_object* a = attr_offset_new (name, type, flags, nullptr, nullptr, offset);
    if (fieldSize != 0)
        attr_setfieldsize (a, fieldSize);
    class_addattr (c, a);
    return a;
}

// The text is parsed into atoms at its blanks, so "0 0 0 0 177 5657" gives six default values and
// "off on auto" three choices.
void property (t_class* c, const char* attr, const char* prop, t_symbol* type, const char* text)
{
    class_attr_addattr_parse (c, attr, prop, type, 0, text);
}

// Goes through gensym and the "s" format rather than the parser, so a label with blanks such as
// "number of things" stays one symbol.
void label (t_class* c, const char* attr, const char* text)
{
    class_attr_addattr_format (c, attr, "label", orvelmax_common()->s_symbol, 0, "s", gensym (text));
}
} // namespace

// Sets the glue up before asking for its common symbols, and registers the class after all
// methods, attributes and the signal set-up are in place. The order of registration shows from
// outside: the tests check the order of the method list and of the attributes, and compare the
// page with a golden file. The documentation texts carry quotes, ampersands, angle brackets and
// tags on purpose, so that the page writer has to escape them. An attribute must be added before
// its label and properties, which find it by name.
MAXHOST_EXT_MAIN
{
    orvelmax_init();
    t_common_symbols_table* cs = orvelmax_common();
    t_class* c = class_new ("gluetest~", reinterpret_cast<method> (gluetest_new), reinterpret_cast<method> (gluetest_free),
                            sizeof (t_gluetest), nullptr, A_GIMME, 0);
    orvelmax_adddocumentationattribute (c, "classdigest", "Tests the <m>glue</m> & its \"pages\".");
    orvelmax_adddocumentationattribute (c, "classdescription",
                                        "gluetest~ checks the glue; a gluetest~ compares 1 < 2 & 3 > 2.");
    orvelmax_adddocumentationattribute (c, "classseealso", "orvelverb~, orvelverb~.control");
    orvelmax_adddocumentationattribute (c, "externalversion", "1.2.3");
    orvelmax_usedictionaryconstructor (c);
    orvelmax_addservicemethods (c);
    orvelmax_adddumpmethod (c);
    orvelmax_addresetmethod (c);
    orvelmax_addpostdspstatusmethod (c);
    orvelmax_addpostdspstatemethod (c, reinterpret_cast<method> (gluetest_postdspstate));
    orvelmax_addassistmethod (c, reinterpret_cast<method> (gluetest_assist));
    orvelmax_adddsp64method (c, reinterpret_cast<method> (gluetest_dsp64));
    orvelmax_addgimmemethod (c, reinterpret_cast<method> (gluetest_move), "move");
    MaxXmlDocumentation::AddMethodDigest (c, "move", "moves it <br/>to x & y.");
    MaxXmlDocumentation::AddMethodArgument (c, "move", "x", "float");
    MaxXmlDocumentation::AddMethodArgument (c, "move", "y", "float");

    t_object* a = addAttribute (c, "count", cs->s_long, 0, offsetof (t_gluetest, count), 4);
    attr_addfilter_clip (a, 1, 16, 1, 1);
    label (c, "count", "number of things");
    property (c, "count", "default", cs->s_long, "2");
    property (c, "count", "dontreset", cs->s_long, "1");
    property (c, "count", "order", cs->s_long, "3");

    addAttribute (c, "gain", cs->s_float32, 0, offsetof (t_gluetest, gain));
    label (c, "gain", "gain");
    class_attr_addattr_format (c, "gain", "description", cs->s_symbol, 0, "s",
                               gensym ("linear <m>gain</m> of \"a\" & b"));
    property (c, "gain", "default", cs->s_float32, "0.5");

    class_addattr (c, attr_offset_array_new ("direct", cs->s_float32, 6, 0, nullptr, nullptr, 0,
                                             offsetof (t_gluetest, direct)));
    label (c, "direct", "direct filter");
    property (c, "direct", "default", cs->s_float32, "0 0 0 0 177 5657");

    addAttribute (c, "title", cs->s_symbol, 0, offsetof (t_gluetest, title));
    label (c, "title", "title");
    property (c, "title", "default", cs->s_symbol, "untitled");

    addAttribute (c, "mode", cs->s_long, 0, offsetof (t_gluetest, mode));
    label (c, "mode", "mode");
    property (c, "mode", "enumvals", cs->s_symbol, "off on auto");
    property (c, "mode", "default", cs->s_long, "1");
    property (c, "mode", "order", cs->s_long, "1");

    addAttribute (c, "secret", cs->s_long, 0, offsetof (t_gluetest, secret));
    property (c, "secret", "invisible", cs->s_long, "1");
    property (c, "secret", "default", cs->s_long, "7");

    addAttribute (c, "locked", cs->s_long, ATTR_GET_OPAQUE_USER | ATTR_SET_OPAQUE_USER, offsetof (t_gluetest, locked));
    property (c, "locked", "default", cs->s_long, "9");

    class_addattr (c, attr_offset_array_new ("empty", cs->s_float32, 4, 0, nullptr, nullptr,
                                             offsetof (t_gluetest, numempty), offsetof (t_gluetest, empty)));

    addAttribute (c, "mute", cs->s_long, 0, offsetof (t_gluetest, mute), 4);
    property (c, "mute", "default", cs->s_long, "0");
    addAttribute (c, "bypass", cs->s_long, 0, offsetof (t_gluetest, bypass), 4);
    property (c, "bypass", "default", cs->s_long, "0");

    class_dspinit (c);
    class_register (CLASS_BOX, c);
    gluetest_class = c;
    return 0;
}
