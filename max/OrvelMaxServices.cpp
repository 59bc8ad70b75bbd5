/*
 * Supplies the messages and life-cycle steps that the Max classes share. The orvelmax_add
 * functions run while a class is being set up and bind the handlers defined further down or in the
 * dictionary code. The dump, reset and postattributes handlers follow one scheme: no atoms means
 * all stored attributes, one symbol means that attribute, and other atoms are posted as invalid.
 * Documentation texts live as labels on hidden attributes, from which orvelmax_version reads the
 * version back. orvelmax_dspsetup enters an object in a set shared by all classes, and
 * orvelmax_dspfree and orvelmax_postdspstatus consult it before using the object as a t_pxobject.
 */
#include "max/OrvelMaxServices.h"

#include "max/MaxAttribute.h"
#include "max/MaxXmlDocumentation.h"
#include "max/OrvelMaxAtoms.h"
#include "max/OrvelMaxAttributes.h"
#include "max/OrvelMaxDictionaries.h"
#include "max/OrvelMaxSymbols.h"

#include "space/documentation/MaxMspExternalDocumentation.h"

#include <set>

namespace
{
const char* const kNameOfAttribute = "name of the attribute";

// Class set-up has no object yet, so the message is posted with a null object. A failed
// registration is reported and the set-up goes on.
void checked (t_max_err result, const char* name)
{
    if (result != MAX_ERR_NONE)
        object_post (nullptr, "error when adding method %s", name);
}

void document (t_class* c, const char* name, const char* digest)
{
    MaxXmlDocumentation::AddMethodDigest (c, name, digest);
}

/** The objects whose signal set-up ran, so that free tears down only those. */
std::set<const void*>& signalObjects()
{
    static std::set<const void*> objects;
    return objects;
}

/** The documentation attributes hold no value: only their label counts. */
t_max_err emptyGetter (t_object*, t_object*, long* ac, t_atom** av)
{
    if (ac != nullptr)
        *ac = 0;
    (void) av;
    return MAX_ERR_NONE;
}

t_max_err ignoringSetter (t_object*, t_object*, long, t_atom*)
{
    return MAX_ERR_NONE;
}

// Gives 0 when the attribute does not exist, cannot be read or is empty, so orvelmax_postdspstatus
// can ask for mute and bypass on a class that has neither.
long longAttribute (t_object* x, t_symbol* name)
{
    long ac = 0;
    t_atom* av = nullptr;
    long value = 0;
    if (object_attr_getvalueof (x, name, &ac, &av) == MAX_ERR_NONE && ac > 0 && av != nullptr)
        value = static_cast<long> (atom_getlong (av));
    sysmem_freeptr (av);
    return value;
}
} // namespace

void orvelmax_adddocumentationattribute (t_class* c, const char* attributeName, const char* labelText)
{
    // Offset 0 is the start of the object's own header, not a field. The custom getter and setter
    // replace the default access, so that reading or setting the attribute does not touch that
    // memory.
    t_object* attr = attr_offset_new (attributeName, orvelmax_common()->s_symbol,
                                      ATTR_GET_OPAQUE_USER | ATTR_SET_OPAQUE_USER,
                                      reinterpret_cast<method> (emptyGetter), reinterpret_cast<method> (ignoringSetter), 0);
    if (attr == nullptr)
        return;
    class_addattr (c, attr);
    // The text goes in as one symbol through the "s" format. Parsing it as a string, as the next
    // call does with "1", would split a sentence into separate atoms at its spaces.
    class_attr_addattr_format (c, attributeName, "label", orvelmax_common()->s_symbol, 0, "s",
                               gensym (labelText != nullptr ? labelText : ""));
    class_attr_addattr_parse (c, attributeName, "invisible", orvelmax_common()->s_long, 0, "1");
}

void orvelmax_adddocumentationattributes (t_class* c, const char* className, const char* versionText)
{
    const olv::String name = className != nullptr ? className : "";
    // The returned String lives until the end of the full call, and the text is turned into a
    // symbol inside it, so passing c_str() of a temporary is enough here.
    orvelmax_adddocumentationattribute (c, "classdigest", Vort::MaxMspExternalDocumentation::getDigest (name).c_str());
    orvelmax_adddocumentationattribute (c, "classdescription",
                                        Vort::MaxMspExternalDocumentation::getDescription (name).c_str());
    orvelmax_adddocumentationattribute (c, "classseealso", Vort::MaxMspExternalDocumentation::getSeeAlso (name).c_str());
    orvelmax_adddocumentationattribute (c, "externalversion", versionText);
}

void orvelmax_addassistmethod (t_class* c, method handler)
{
    // A_CANT marks a method that Max calls directly with C arguments and that a patch message
    // cannot reach. Max does not check the handler's signature, so it has to match the one
    // expected for this name.
    class_addmethod (c, handler, "assist", A_CANT, 0);
}

void orvelmax_adddsp64method (t_class* c, method handler)
{
    class_addmethod (c, handler, "dsp64", A_CANT, 0);
}

void orvelmax_usedictionaryconstructor (t_class* c)
{
    // With this flag the constructor receives the box dictionary among its atoms, which
    // object_dictionaryarg needs to find it. The flag is added with OR so that the other class
    // flags stay set.
    if (c != nullptr)
        c->c_flags |= CLASS_FLAG_NEWDICTIONARY;
}

void orvelmax_addservicemethods (t_class* c)
{
    class_addmethod (c, reinterpret_cast<method> (orvelmax_generatexml), "generatexml", 0);
    document (c, "generatexml", "this method is for service use only.");

    class_addmethod (c, reinterpret_cast<method> (orvelmax_version), "version", 0);
    document (c, "version", "post version of the object to the Max window.");

    checked (class_addmethod (c, reinterpret_cast<method> (orvelmax_postattributes), "postattributes", A_GIMME, 0),
             "postattributes");
    document (c, "postattributes",
              "post the value of an attribute to Max window. <br/> if no attribute name is specified this post the "
              "value of all attributes.");
    MaxXmlDocumentation::AddMethodArgument (c, "postattributes", kNameOfAttribute, "symbol");

    // pattr calls this pair directly with pointers to a count and an atom block, hence A_CANT.
    // They must be added together, as the setter understands only the nameless list that the
    // getter makes.
    class_addmethod (c, reinterpret_cast<method> (orvelmax_getvalueof), "getvalueof", A_CANT, 0);
    class_addmethod (c, reinterpret_cast<method> (orvelmax_setvalueof), "setvalueof", A_CANT, 0);
    class_addmethod (c, reinterpret_cast<method> (orvelmax_preset), "preset", 0);

    checked (class_addmethod (c, reinterpret_cast<method> (orvelmax_recallpreset), "recallpreset", A_GIMME, 0),
             "recallpreset");
    document (c, "recallpreset",
              "this method is provided for compatibility with the Max/MSP <m>preset</m> object. This method is "
              "called by the preset object when recalling a preset. This should not be used in any other situation.");

    checked (class_addmethod (c, reinterpret_cast<method> (orvelmax_exportdict), "exportdict", A_GIMME, 0),
             "exportdict");
    document (c, "exportdict", "export current state as a JSON file.");

    checked (class_addmethod (c, reinterpret_cast<method> (orvelmax_dumpdict), "dumpdict", A_GIMME, 0), "dumpdict");
    document (c, "dumpdict", "outputs current state as a dictionary (through the dump outlet).");

    // One symbol, the name of a registered dictionary, is the form that orvelmax_senddictionary
    // sends. The dump outlet of one object can therefore feed another object directly.
    class_addmethod (c, reinterpret_cast<method> (orvelmax_dictionary), "dictionary", A_SYM, 0);
    document (c, "dictionary", "receives and parses a dictionary (of attributes).");
}

void orvelmax_adddumpmethod (t_class* c)
{
    checked (class_addmethod (c, reinterpret_cast<method> (orvelmax_dump), "dump", A_GIMME, 0), "dump");
    document (c, "dump",
              "dump value of an attribute. <br/> if no attribute-name is specified this will dump the value of all "
              "attributes.");
    MaxXmlDocumentation::AddMethodArgument (c, "dump", kNameOfAttribute, "symbol");
}

void orvelmax_addresetmethod (t_class* c)
{
    checked (class_addmethod (c, reinterpret_cast<method> (orvelmax_reset), "reset", A_GIMME, 0), "reset");
    document (c, "reset",
              "reset one attribute to its default value. <br/> if no attribute name is specified this will reset the "
              "value of all attributes.");
    MaxXmlDocumentation::AddMethodArgument (c, "reset", kNameOfAttribute, "symbol");
}

void orvelmax_addpostdspstatusmethod (t_class* c)
{
    class_addmethod (c, reinterpret_cast<method> (orvelmax_postdspstatus), "postdspstatus", 0);
    document (c, "postdspstatus", "post information about the dsp status in the Max window.");
}

void orvelmax_addpostdspstatemethod (t_class* c, method handler)
{
    class_addmethod (c, handler, "postdspstate", 0);
    document (c, "postdspstate", "post information about the dsp connections.");
}

void orvelmax_addgimmemethod (t_class* c, method handler, const char* name)
{
    checked (class_addmethod (c, handler, name, A_GIMME, 0), name);
}

void orvelmax_addnothingmethod (t_class* c, method handler, const char* name)
{
    checked (class_addmethod (c, handler, name, 0), name);
}

void* orvelmax_alloc (t_class* c)
{
    return object_alloc (c);
}

// Lets a constructor give up in one statement: it frees the half-built object and returns the null
// that tells Max no object was made. The free routine of the class runs on the way, so it has to
// cope with members that were not set up yet.
void* orvelmax_abandon (t_object* x)
{
    if (x != nullptr)
        object_free (x);
    return nullptr;
}

void orvelmax_dspsetup (t_object* x, long inlets, long outlets, long noInPlace)
{
    // The object's struct must begin with a t_pxobject, because the same address is used as both
    // types.
    auto* px = reinterpret_cast<t_pxobject*> (x);
    z_dsp_setup (px, inlets);
    signalObjects().insert (x);
    // Max places each new outlet to the left of the earlier ones, so an outlet meant to sit right
    // of the signal outlets must be created before this call. A count of 0 or less adds none.
    for (long i = 0; i < outlets; ++i)
        outlet_new (x, "signal");
    // Tells MSP not to share memory between input and output vectors, for processing that still
    // reads its inputs after writing outputs. The flag is assigned, not added, so other z_misc
    // flags have to be set after this call.
    if (noInPlace == 1)
        px->z_misc = Z_NO_INPLACE;
}

void orvelmax_dspfree (t_object* x)
{
    // Erasing does the test and the removal in one step. An object freed before its signal set-up,
    // or passed here twice, is not handed to z_dsp_free, and a later object at the same address
    // does not inherit the entry.
    if (signalObjects().erase (x) == 0)
        return;
    z_dsp_free (reinterpret_cast<t_pxobject*> (x));
}

void orvelmax_resetallattributes (t_object* x)
{
    // Zero atoms select the branch of orvelmax_reset that goes through all the stored attributes.
    orvelmax_reset (x, orvelmax_sym (kSym_reset), 0, nullptr);
}

void orvelmax_dump (t_object* x, t_symbol* s, long ac, t_atom* av)
{
    (void) s;
    void* outlet = orvelmax_getdumpoutlet (x);
    if (outlet == nullptr)
        return;
    if (ac <= 0 || av == nullptr)
        DumpAllAttributes (x, outlet, orvelmax_statenames (x));
    else if (orvelmax_checkatoms ("s", av, ac, false))
        DumpAttribute (x, av[0].a_w.w_sym, outlet);
    else
        orvelmax_errorwithatoms (x, ac, av, "invalid message : dump");
}

void orvelmax_reset (t_object* x, t_symbol* s, long ac, t_atom* av)
{
    (void) s;
    if (ac <= 0 || av == nullptr)
    {
        for (const olv::String& n : orvelmax_statenames (x))
            ResetAttributeToDefault (x, n, false, false);
    }
    else if (orvelmax_checkatoms ("s", av, ac, true))
        ResetAttributeToDefault (x, av[0].a_w.w_sym->s_name, false, true);
    else
        orvelmax_errorwithatoms (x, ac, av, "invalid message : reset");
}

void orvelmax_postattributes (t_object* x, t_symbol* s, long ac, t_atom* av)
{
    (void) s;
    if (ac <= 0 || av == nullptr)
    {
        const std::vector<olv::String> names = orvelmax_statenames (x);
        object_post (x, "found %d attributes", static_cast<int> (names.size()));
        for (const olv::String& n : names)
            PostValueOfAttribute (x, n);
    }
    else if (orvelmax_checkatoms ("s", av, ac, true))
        PostValueOfAttribute (x, av[0].a_w.w_sym->s_name);
    else
        orvelmax_errorwithatoms (x, ac, av, "invalid message : postattributes");
}

void orvelmax_version (t_object* x)
{
    MaxAttribute version (x, "externalversion");
    if (version.IsNull())
    {
        object_error (x, "Couldnt get external version");
        return;
    }
    long ac = 0;
    t_atom* av = nullptr;
    // The attribute itself holds no value, so the question goes to the attribute object, whose
    // label carries the version text. Asking x for the value would give zero atoms.
    if (object_attr_getvalueof (version.GetObject(), orvelmax_sym (kSym_label), &ac, &av) == MAX_ERR_NONE && ac > 0
        && av != nullptr && av[0].a_type == A_SYM)
        object_post (x, "Version %s", av[0].a_w.w_sym->s_name);
    else
        object_post (x, "unknown version");
    sysmem_freeptr (av);
}

void orvelmax_postdspstatus (t_object* x)
{
    const long mute = longAttribute (x, orvelmax_sym (kSym_mute));
    const long bypass = longAttribute (x, orvelmax_sym (kSym_bypass));
    // The set is asked first, because z_disabled exists only in a t_pxobject; the && keeps other
    // objects from being read as one.
    const bool disabled = signalObjects().count (x) != 0 && reinterpret_cast<t_pxobject*> (x)->z_disabled != 0;
    // Muting is tested before bypass and wins over it: with bypass at 1 and z_disabled set, the
    // message says muted. The line about the global dsp state is posted separately in each case.
    if (mute == 1 || disabled)
        object_post (x, "dsp processing is muted");
    else if (bypass == 1)
        object_post (x, "dsp processing is bypassed");
    else
        object_post (x, "dsp processing is enabled");
    object_post (x, sys_getdspstate() != 0 ? "dsp is on" : "dsp is off");
}

void orvelmax_generatexml (t_object* x)
{
    MaxXmlDocumentation::Generate (x, "./_c74_ref.xsl", kListingAlphabetical, MaxXmlDocumentation::kRights);
}

void orvelmax_dumpdict (t_object* x, t_symbol* s, long ac, t_atom* av)
{
    (void) s;
    t_dictionary* d = nullptr;
    if (ac > 0 && av != nullptr)
    {
        d = dictionary_new();
        if (d == nullptr)
            return;
        for (long i = 0; i < ac; ++i)
        {
            // One atom that is not a symbol cancels the whole message, including entries already
            // collected. A symbol that names no attribute is only posted, and the others are still
            // sent.
            if (av[i].a_type != A_SYM)
            {
                orvelmax_errorwithatoms (x, ac, av, "invalid message : dumpdict");
                dictionary_clear (d);
                object_free (d);
                return;
            }
            AppendAttributeToDictionary (x, d, av[i].a_w.w_sym);
        }
    }
    else
    {
        d = orvelmax_statetodictionary (x);
        if (d == nullptr)
            return;
    }
    // From here the dictionary belongs to the callee, so it is not freed in this method, unlike in
    // orvelmax_exportdict.
    orvelmax_outletdictionary (x, d);
}

void orvelmax_exportdict (t_object* x, t_symbol* s, long ac, t_atom* av)
{
    (void) s;
    t_dictionary* d = orvelmax_statetodictionary (x);
    if (d == nullptr)
        return;
    olv::String path;
    // Only the first atom counts, and only if it is a symbol; a number opens the save dialog just
    // as no argument does.
    if (ac > 0 && av != nullptr && av[0].a_type == A_SYM)
        path = av[0].a_w.w_sym->s_name;
    else
        path = orvelmax_savejsondialog();
    // An empty path means that the dialog gave no file, so nothing is written or posted, but the
    // dictionary is still freed below.
    if (! path.empty())
        orvelmax_writejsonfile (x, d, path);
    object_free (d);
}

void orvelmax_dictionary (t_object* x, t_symbol* name)
{
    // The lookup adds a reference that keeps the dictionary alive while the setters run, even if
    // its sender lets go of it. The release after the apply call balances it on success and
    // failure alike.
    t_dictionary* d = name != nullptr ? dictobj_findregistered_retain (name) : nullptr;
    if (d == nullptr)
    {
        object_error (x, "unable to reference dictionary named %s", name != nullptr ? name->s_name : "");
        return;
    }
    const bool ok = orvelmax_applydictionary (x, d);
    dictobj_release (d);
    if (! ok)
        object_error (x, "error parsing dictionary named %s", name->s_name);
}
