/*
 * Moves the stored attributes of an object to and from a Max dictionary, JSON text, a flat pattr
 * atom list and a preset record. The outgoing routes walk orvelmax_statenames and read each value
 * through orvelmax_readattributevalue; the incoming ones hand values to the attribute setters. The
 * pattr list carries no names, so its getter and setter must walk the same names with the same
 * atom counts. Presets reuse that pair. A dictionary given to the two sending functions is used
 * up, while one given to the applying or JSON functions stays with the caller.
 */
#include "max/OrvelMaxDictionaries.h"

#include "max/MaxAttribute.h"
#include "max/OrvelMaxAtoms.h"
#include "max/OrvelMaxAttributes.h"
#include "max/OrvelMaxSymbols.h"

#include "dsp/files/File.h"
#include "dsp/files/FileWriter.h"
#include "dsp/files/ReplaceFile.h"

#include <cstdarg>
#include <cstring>
#include <vector>

namespace
{
/** An atom as the glue copies it: 32-bit integers, single-precision floats. */
t_atom stored (const t_atom& a)
{
    // Copying the whole atom first keeps symbols as they are; the two numeric types are then
    // rewritten at the narrower width. A float of 0.1 becomes the nearest single-precision value,
    // about 0.100000001, and narrowing it a second time changes nothing.
    t_atom out = a;
    if (a.a_type == A_LONG)
        atom_setlong (&out, orvelmax_int32 (a.a_w.w_long));
    else if (a.a_type == A_FLOAT)
        atom_setfloat (&out, static_cast<float> (a.a_w.w_float));
    return out;
}

// The memory comes from sysmem_newptr because it is released with sysmem_freeptr, here or by the
// host that receives it from orvelmax_getvalueof. The atoms are not initialised, and the callers
// test for null.
t_atom* newAtoms (long n)
{
    return reinterpret_cast<t_atom*> (sysmem_newptr (static_cast<t_ptr_size> (n) * static_cast<t_ptr_size> (sizeof (t_atom))));
}

// Packs the first character into the highest byte: "JSON" (4A 53 4F 4E in hexadecimal) gives
// 0x4A534F4E. Indexes 0 to 3 are read, so the string needs at least four characters.
t_fourcc fourcc (const char* code)
{
    return (static_cast<t_fourcc> (code[0]) << 24) | (static_cast<t_fourcc> (code[1]) << 16)
           | (static_cast<t_fourcc> (code[2]) << 8) | static_cast<t_fourcc> (code[3]);
}
} // namespace

t_dictionary* orvelmax_statetodictionary (t_object* x)
{
    t_dictionary* d = dictionary_new();
    if (d == nullptr)
        return nullptr;
    // A name that cannot be read is posted and left out, so the dictionary may hold fewer entries
    // than there are stored attributes.
    for (const olv::String& n : orvelmax_statenames (x))
        AppendAttributeToDictionary (x, d, gensym (n.c_str()));
    return d;
}

void AppendAttributeToDictionary (t_object* x, t_dictionary* d, t_symbol* name)
{
    if (d == nullptr || name == nullptr)
        return;
    // Names may come straight from a user's dumpdict message, so an unknown one is an ordinary
    // error; a failed read of an attribute that does exist is posted as a bug instead.
    if (MaxAttribute (x, name).IsNull())
    {
        object_error (x, "no attribute %s", name->s_name);
        return;
    }
    long ac;
    t_atom* av;
    const t_max_err e = orvelmax_readattributevalue (x, name, ac, av);
    if (e != MAX_ERR_NONE)
    {
        object_bug (x, "AppendAttributeToDictionary : %s in object_attr_getvalueof (%s)", orvelmax_errorname (e),
                    name->s_name);
        return;
    }
    // One atom is stored as a plain entry of its own type, more than one as a list entry, and an
    // attribute with no atoms leaves no entry at all. The readers below therefore have to accept
    // both plain and list entries.
    if (ac == 1 && av != nullptr)
    {
        if (av[0].a_type == A_LONG)
            dictionary_appendlong (d, name, orvelmax_int32 (av[0].a_w.w_long));
        else if (av[0].a_type == A_FLOAT)
            dictionary_appendfloat (d, name, static_cast<float> (av[0].a_w.w_float));
        else if (av[0].a_type == A_SYM)
            dictionary_appendsym (d, name, av[0].a_w.w_sym);
        else
            object_warn (x, "unknown atom type in AppendAttributeToDictionary");
    }
    else if (ac > 1 && av != nullptr)
        dictionary_appendatoms (d, name, ac, av);
    sysmem_freeptr (av);
}

bool orvelmax_senddictionary (void* outlet, t_dictionary* d)
{
    if (d == nullptr)
        return false;
    if (outlet == nullptr)
    {
        // The dictionary was handed over with the call, so it is freed even though nothing was
        // sent. Callers must not touch it afterwards, whatever the result.
        object_free (d);
        return false;
    }
    // A fresh name for each send keeps two dumps from meeting under the same registry entry.
    t_symbol* name = symbol_unique();
    dictobj_register (d, &name);
    t_atom a;
    atom_setsym (&a, name);
    // The outlet call returns after the connected objects have handled the message. They have to
    // read the entries during it, because the dictionary is emptied right after.
    outlet_anything (outlet, orvelmax_common()->s_dictionary, 1, &a);
    dictionary_clear (d);
    // The sender's reference goes now: the dictionary leaves the registry
    // unless a receiver still retains it.
    dictobj_release (d);
    return true;
}

void orvelmax_outletdictionary (t_object* x, t_dictionary* d)
{
    void* outlet = orvelmax_getdumpoutlet (x);
    if (outlet == nullptr)
    {
        // orvelmax_senddictionary is not reached without an outlet, so its release has to be done
        // here.
        if (d != nullptr)
            object_free (d);
        return;
    }
    if (! orvelmax_senddictionary (outlet, d))
        object_error (x, "couldnt outlet dictionary");
}

bool orvelmax_applydictionary (t_object* x, t_dictionary* d)
{
    if (d == nullptr)
        return false;
    long count = 0;
    t_symbol** keys = nullptr;
    const t_max_err e = dictionary_getkeys (d, &count, &keys);
    if (e != MAX_ERR_NONE || count < 0)
    {
        // This branch is also taken when the call succeeded but gave a negative count, hence the
        // fixed text for the case without an error code.
        object_error (x, "couldnt get dict key : %s", e != MAX_ERR_NONE ? orvelmax_errorname (e) : "MAX_ERR_NONE");
        if (keys != nullptr)
            dictionary_freekeys (d, count, keys);
        return false;
    }
    // An unreadable entry is posted and skipped, and the results of the setters are not looked at.
    // True therefore means that the keys were read, not that each value was accepted.
    for (long i = 0; i < count && keys != nullptr; ++i)
    {
        t_atom entry;
        if (dictionary_getatom (d, keys[i], &entry) != MAX_ERR_NONE)
        {
            object_error (x, "entry %s is not atom ? ", keys[i]->s_name);
            continue;
        }
        long n = 0;
        t_atom* atoms = nullptr;
        // A list sits in the dictionary as an object atom around an atomarray. It is unpacked so
        // that the setter receives the plain atoms; the copy belongs to this loop and is freed
        // after the setter returns. An entry that cannot be unpacked goes to the setter as the
        // single atom it is.
        if (entry.a_type == A_OBJ && entry.a_w.w_obj != nullptr
            && atomarray_copyatoms (reinterpret_cast<t_atomarray*> (entry.a_w.w_obj), &n, &atoms) == MAX_ERR_NONE)
        {
            object_attr_setvalueof (x, keys[i], n, atoms);
            sysmem_freeptr (atoms);
        }
        else
            object_attr_setvalueof (x, keys[i], 1, &entry);
    }
    if (keys != nullptr)
        dictionary_freekeys (d, count, keys);
    return true;
}

olv::String orvelmax_jsontext (t_object* x, t_dictionary* d, bool& ok)
{
    ok = false;
    if (d == nullptr)
        return {};
    long count = 0;
    t_symbol** keys = nullptr;
    const t_max_err e = dictionary_getkeys_ordered (d, &count, &keys);
    if (e != MAX_ERR_NONE || count < 0)
    {
        object_error (x, "couldnt get dict key : %s", e != MAX_ERR_NONE ? orvelmax_errorname (e) : "MAX_ERR_NONE");
        if (keys != nullptr)
            dictionary_freekeys (d, count, keys);
        return {};
    }
    olv::String text = "{\n";
    for (long i = 0; i < count && keys != nullptr; ++i)
    {
        t_atom key;
        atom_setsym (&key, keys[i]);
        olv::String value;
        t_atom entry;
        if (dictionary_getatom (d, keys[i], &entry) != MAX_ERR_NONE)
        {
            object_error (x, "entry %s is not atom ? ", keys[i]->s_name);
            value = "null";
        }
        else
        {
            long n = 0;
            t_atom* atoms = nullptr;
            if (entry.a_type == A_OBJ && entry.a_w.w_obj != nullptr
                && atomarray_copyatoms (reinterpret_cast<t_atomarray*> (entry.a_w.w_obj), &n, &atoms) == MAX_ERR_NONE)
            {
                value = orvelmax_atomstovaluetext (n, atoms);
                sysmem_freeptr (atoms);
            }
            else
                value = orvelmax_atomstovaluetext (1, &entry);
            // A key needs something after its colon, so a value without text is written as null,
            // like an unreadable entry.
            if (value.empty())
                value = "null";
        }
        text += "    " + orvelmax_atomstovaluetext (1, &key) + " : " + value;
        // JSON allows no comma after the last entry. With two entries count - 1 is 1, so the line
        // for i = 0 ends in a comma and a space and the line for i = 1 does not.
        if (i != count - 1)
            text += ", ";
        text += "\n";
    }
    if (keys != nullptr)
        dictionary_freekeys (d, count, keys);
    text += "}\n";
    // Set only once the closing brace is in place. An empty dictionary gives the two braces with
    // ok true, while a failure gives no text with ok false, so callers must test ok.
    ok = true;
    return text;
}

bool orvelmax_writejsonfile (t_object* x, t_dictionary* d, const olv::String& path)
{
    if (d == nullptr)
        return false;
    bool ok = false;
    const olv::String text = orvelmax_jsontext (x, d, ok);
    if (! ok)
        return false;
    bool written = false;
    // Starts as the path given, so that the error message has a name to show even if building the
    // File throws.
    olv::String fullName = path;
    // Exceptions from the file classes stop here and count as a failed write, because the callers
    // are message handlers run by Max.
    try
    {
        const olv::File target (path);
        fullName = target.getFullPathName();
        // The parent folder must already exist, since none is created, and a folder of the same
        // name is refused before replaceFile runs. A false result from the write inside the lambda
        // is passed on to replaceFile.
        written = target.getParentFolder().isFolder() && ! target.isFolder()
                  && olv::replaceFile (target, true, [&] (olv::FileWriter& w) { return w.write (text.data(), text.size()); });
    }
    catch (...)
    {
        written = false;
    }
    if (! written)
        object_error (x, "could not write %s", fullName.c_str());
    return written;
}

olv::String orvelmax_savejsondialog()
{
    char name[MAX_FILENAME_CHARS];
    std::memset (name, 0, sizeof (name));
    std::strcpy (name, "file.json");
    short folder = 0;
    t_fourcc type = 0;
    const t_fourcc types[1] = { fourcc ("JSON") };
    // A non-zero result means that no file was chosen; the empty string returned then makes
    // orvelmax_exportdict skip the write.
    if (saveasdialog_extended (name, &folder, &type, types, 1) != 0)
        return {};
    char full[MAX_PATH_CHARS];
    std::memset (full, 0, sizeof (full));
    // The last argument, 0, asks for no existence check: the file to be saved usually does not
    // exist yet.
    if (path_topotentialname (folder, name, full, 0) != 0)
        return {};
    return full;
}

t_max_err orvelmax_getvalueof (t_object* x, long* ac, t_atom** av)
{
    if (ac == nullptr || av == nullptr)
    {
        object_bug (x, "orvelmax_getvalueof : there is a problem");
        return MAX_ERR_NONE;
    }
    const std::vector<olv::String> names = orvelmax_statenames (x);
    const long total = GetNumberOfAtomsNeededToStoreAttributes (x, names);
    long capacity = 0;
    // Without usable memory from the caller, a block of exactly total atoms is made and passes to
    // the caller, who frees it. With no atoms to store, or no memory left, the result is a null
    // pointer with a count of 0.
    if (*ac < 1 || *av == nullptr)
    {
        *av = total > 0 ? newAtoms (total) : nullptr;
        *ac = *av != nullptr ? total : 0;
        capacity = *ac;
    }
    else
    {
        object_warn (x, "orvelmax_getvalueof : memory passed in");
        capacity = *ac; // the caller's memory is never grown nor freed here
    }
    long copied = 0;
    for (const olv::String& n : names)
    {
        long tmpac;
        t_atom* tmpav;
        const t_max_err e = orvelmax_readattributevalue (x, gensym (n.c_str()), tmpac, tmpav);
        if (e != MAX_ERR_NONE)
        {
            object_bug (x, "orvelmax_getvalueof : %s in object_attr_getvalueof (%s)", orvelmax_errorname (e), n.c_str());
            continue;
        }
        if (tmpac < 0 || tmpav == nullptr)
        {
            if (tmpac != 0)
                object_bug (x, "orvelmax_getvalueof : error in object_attr_getvalueof %s (tmpac=%ld)", n.c_str(), tmpac);
            sysmem_freeptr (tmpav);
            continue;
        }
        for (long i = 0; i < tmpac; ++i)
        {
            const short type = tmpav[i].a_type;
            if (type != A_LONG && type != A_FLOAT && type != A_SYM)
            {
                object_bug (x, "orvelmax_getvalueof : unknown atom type");
                continue;
            }
            // The index moves only when an atom is stored, so skipped types leave no gap and a
            // full block is not overrun. With room for 4 atoms and a total of 6, four are written
            // and the check at the end reports 6 against 4.
            if (copied < capacity)
                (*av)[copied++] = stored (tmpav[i]);
        }
        sysmem_freeptr (tmpav);
    }
    if (copied != total)
        object_error (x, "%d atoms allocated but %d atoms stored by the pattrstorage", static_cast<int> (total),
                      static_cast<int> (copied));
    return MAX_ERR_NONE;
}

t_max_err orvelmax_setvalueof (t_object* x, long ac, t_atom* av)
{
    if (ac < 1 || av == nullptr)
        return MAX_ERR_NONE;
    const std::vector<olv::String> names = orvelmax_statenames (x);
    const long total = GetNumberOfAtomsNeededToStoreAttributes (x, names);
    // The list carries no names, so a different length means that atoms could land on the wrong
    // attributes. It is refused before anything is set.
    if (ac != total)
    {
        object_error (x, "setvalueof error (received %d atoms. %d atoms were expected)", static_cast<int> (ac),
                      static_cast<int> (total));
        return MAX_ERR_NONE;
    }
    long next = 0;
    for (const olv::String& n : names)
    {
        // The count is taken again: an earlier attribute may have changed it.
        const long count = GetNumberOfAtomsNeededToStoreAttribute (x, n);
        if (count <= 0)
            continue;
        t_atom* atoms = newAtoms (count);
        if (atoms == nullptr)
        {
            object_error (x, "%s in object_attr_setvalueof %s", orvelmax_errorname (MAX_ERR_OUT_OF_MEM), n.c_str());
            return MAX_ERR_NONE;
        }
        for (long i = 0; i < count; ++i)
        {
            // Guards against an attribute that grew while the list was being applied. If three
            // attributes took 1, 3 and 1 atoms (5 in all) and setting the first makes the second
            // need 5, the second reads indexes 1 to 4 and stops here with next at 5. The first
            // attribute keeps its new value; the second and third are left alone.
            if (next >= ac)
            {
                object_error (x, "error reading atoms in orvelmax_setvalueof");
                sysmem_freeptr (atoms);
                return MAX_ERR_NONE;
            }
            const t_atom& a = av[next++];
            if (a.a_type == A_LONG || a.a_type == A_FLOAT || a.a_type == A_SYM)
                atoms[i] = stored (a);
            else
            {
                object_warn (x, "unknown atom type in orvelmax_setvalueof");
                // A zero takes the place of an atom of another type, so that the atoms after it
                // keep their positions.
                atom_setlong (&atoms[i], 0);
            }
        }
        const t_max_err e = object_attr_setvalueof (x, gensym (n.c_str()), count, atoms);
        if (e != MAX_ERR_NONE)
            object_error (x, "%s in object_attr_setvalueof %s", orvelmax_errorname (e), n.c_str());
        sysmem_freeptr (atoms);
    }
    return MAX_ERR_NONE;
}

void orvelmax_preset (t_object* x)
{
    const std::vector<olv::String> names = orvelmax_statenames (x);
    const long total = GetNumberOfAtomsNeededToStoreAttributes (x, names);
    // Three leading atoms name the object, its class and the message to call at recall; the values
    // follow from index 3. A state of 5 atoms makes a record of 8.
    t_atom* record = newAtoms (total + 3);
    if (record == nullptr)
    {
        object_error (x, "error in orvelmax_preset");
        return;
    }
    atom_setobj (&record[0], x);
    atom_setsym (&record[1], object_classname (x));
    atom_setsym (&record[2], orvelmax_sym (kSym_recallpreset));
    // Zero and null make orvelmax_getvalueof allocate the list itself, so it has to be freed here
    // on both ways out.
    long ac = 0;
    t_atom* av = nullptr;
    orvelmax_getvalueof (x, &ac, &av);
    // The copy below takes total atoms from av, so a list of another length must not get past this
    // point. An object without stored values also ends here.
    if (ac < 1 || av == nullptr || ac != total)
    {
        object_error (x, "error in orvelmax_preset");
        sysmem_freeptr (av);
        sysmem_freeptr (record);
        return;
    }
    std::memcpy (record + 3, av, static_cast<size_t> (total) * sizeof (t_atom));
    // The symbol is bound to a binbuf while a preset object collects; with nothing bound, the
    // record is simply dropped.
    t_object* binbuf = gensym ("_preset")->s_thing;
    if (binbuf != nullptr)
        binbuf_insert (binbuf, nullptr, total + 3, record);
    sysmem_freeptr (av);
    sysmem_freeptr (record);
}

void orvelmax_recallpreset (t_object* x, t_symbol* s, long ac, t_atom* av)
{
    (void) s;
    orvelmax_setvalueof (x, ac, av);
}

bool orvelmax_readattributesfromdictionary (t_object* x, long ac, t_atom* av, long count, ...)
{
    t_dictionary* d = object_dictionaryarg (ac, av);
    if (d == nullptr)
    {
        object_bug (x, "couldnt process dictionnary");
        return false;
    }
    bool allSet = true;
    va_list names;
    va_start (names, count);
    for (long i = 0; i < count; ++i)
    {
        // The arguments are untyped, so count has to equal the number of const char* names passed;
        // a larger count would read arguments that are not there.
        const char* name = va_arg (names, const char*);
        t_symbol* key = gensym (name != nullptr ? name : "");
        if (dictionary_hasentry (d, key) == 0)
        {
            object_error (x, "dictionary doesnt have entry for %s", key->s_name);
            allSet = false;
            // The remaining names are still applied after a missing one. False therefore means
            // that some entries were not found, not that the object is unchanged.
            continue;
        }
        t_atom value;
        if (dictionary_getatom (d, key, &value) != MAX_ERR_NONE)
        {
            object_error (x, "error getting atom value from dict for entry %s", key->s_name);
            allSet = false;
            continue;
        }
        // A list is handed whole, so that the attribute's setter judges it.
        long listCount = 0;
        t_atom* list = nullptr;
        const bool isList = value.a_type == A_OBJ && value.a_w.w_obj != nullptr
                            && object_classname (value.a_w.w_obj) == gensym ("atomarray");
        if (isList
            && atomarray_getatoms (reinterpret_cast<t_atomarray*> (value.a_w.w_obj), &listCount, &list) == MAX_ERR_NONE)
        {
            // atomarray_getatoms lends the array's own memory, unlike atomarray_copyatoms. The
            // setter gets a separate copy, and the list itself must not be freed here.
            std::vector<t_atom> copy (list, list + listCount);
            object_attr_setvalueof (x, key, static_cast<long> (copy.size()), copy.data());
        }
        else
            object_attr_setvalueof (x, key, 1, &value);
    }
    va_end (names);
    if (! allSet)
    {
        object_error (x, "error parsing dictionary");
        return false;
    }
    return true;
}

bool orvelmax_processdictionaryarg (t_object* x, long ac, t_atom* av, long check)
{
    t_dictionary* d = object_dictionaryarg (ac, av);
    if (d == nullptr)
    {
        object_bug (x, "couldnt process dictionnary");
        return false;
    }
    // The check posts keys that match no attribute of the object. It does not stop the processing,
    // and any value of check other than 1 skips it.
    if (check == 1)
        attr_dictionary_check (x, d);
    attr_dictionary_process (x, d);
    return true;
}
