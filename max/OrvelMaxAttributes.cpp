/*
 * Lists an object's attributes, selects those that make up its stored state, and dumps, posts or
 * resets their values. Values are read through orvelmax_readattributevalue, except for the default
 * in ResetAttributeToDefault; the array belongs to the reader, who frees it with sysmem_freeptr.
 * The state is built by listing the names alphabetically and then filtering them.
 * DumpAllAttributes works in two passes over the names, first counting atoms and then writing
 * them, and sends its list only if both passes agree.
 */
#include "max/OrvelMaxAttributes.h"

#include "max/MaxAttribute.h"
#include "max/OrvelMaxAtoms.h"
#include "max/OrvelMaxSymbols.h"

#include <algorithm>

namespace
{
// Walks a run of enumerators, so the host parameter names must stay contiguous in OrvelMaxSymbol
// between these two ends; a name placed outside the run would pass the storable filter. Symbols
// are unique per text, so comparing pointers is enough.
bool isHostParameterName (t_symbol* name)
{
    for (int i = kSym__parameter_initial; i <= kSym_annotation_name; ++i)
        if (name == orvelmax_sym (static_cast<OrvelMaxSymbol> (i)))
            return true;
    return false;
}
} // namespace

void orvelmax_getattributenames (t_object* x, std::vector<olv::String>& names, long order)
{
    // Cleared first, so a failed or empty listing leaves no names from an earlier call.
    names.clear();
    long count = 0;
    t_symbol** symbols = nullptr;
    if (object_attr_getnames (x, &count, &symbols) != MAX_ERR_NONE || symbols == nullptr || count <= 0)
    {
        sysmem_freeptr (symbols);
        return;
    }
    // Alphabetical sorting works on the symbol array and must come before the copy; sorting by
    // order works on the copied names and must come after it.
    if (order == kListingAlphabetical)
        symbolarray_sort (count, symbols);
    names.resize (static_cast<size_t> (count));
    for (long i = 0; i < count; ++i)
        names[static_cast<size_t> (i)] = symbols[i] != nullptr ? symbols[i]->s_name : "";
    if (order == kListingByOrder)
        orvelmax_sortattributesbyorder (x, names);
    // The symbol array belongs to this function once the host has filled it; the names are copies
    // and outlive it.
    sysmem_freeptr (symbols);
}

void orvelmax_sortattributesbyorder (t_object* x, std::vector<olv::String>& names)
{
    struct Entry
    {
        olv::String name;
        long order;
    };
    // Orders are read once per name up front, so the comparison does not have to look up
    // attributes while sorting.
    std::vector<Entry> entries;
    entries.reserve (names.size());
    for (const olv::String& n : names)
        entries.push_back ({ n, MaxAttribute (x, n.c_str()).GetOrder() });
    std::stable_sort (entries.begin(), entries.end(), [] (const Entry& a, const Entry& b) {
        // Order 0 means unordered and goes behind all others. Two unordered names compare as equal
        // in both directions, which keeps the comparison valid and, with the stable sort, leaves
        // them in their incoming sequence: orders 0, 2, 1, 0 become 1, 2, 0, 0.
        if (a.order == 0 || b.order == 0)
            return a.order != 0 && b.order == 0;
        return a.order < b.order;
    });
    for (size_t i = 0; i < names.size(); ++i)
        names[i] = entries[i].name;
}

void orvelmax_keepstorableattributes (t_object* x, std::vector<olv::String>& names)
{
    std::vector<olv::String> kept;
    for (const olv::String& n : names)
    {
        MaxAttribute a (x, n.c_str());
        if (a.IsInvisible())
            continue;
        // One of the two opaque flags is enough to exclude an attribute. Documentation attributes
        // carry both and are invisible as well, so they never enter the state.
        if ((a.GetFlags() & (ATTR_GET_OPAQUE_USER | ATTR_SET_OPAQUE_USER)) != 0)
            continue;
        if (a.IsBoxAttribute())
            continue;
        if (isHostParameterName (gensym (n.c_str())))
            continue;
        // The value read comes last, after the cheaper tests on the attribute itself. A failed
        // read counts as 0 atoms and drops the name too, after posting its own message.
        if (GetNumberOfAtomsNeededToStoreAttribute (x, n) == 0)
            continue;
        kept.push_back (n);
    }
    names.swap (kept);
}

std::vector<olv::String> orvelmax_statenames (t_object* x)
{
    std::vector<olv::String> names;
    orvelmax_getattributenames (x, names, kListingAlphabetical);
    orvelmax_keepstorableattributes (x, names);
    return names;
}

long GetNumberOfAtomsNeededToStoreAttribute (t_object* x, const olv::String& name)
{
    long ac;
    t_atom* av;
    const t_max_err e = orvelmax_readattributevalue (x, gensym (name.c_str()), ac, av);
    // The value is needed just for its length, so it is freed before the result is looked at.
    // After an error av is already null.
    sysmem_freeptr (av);
    if (e != MAX_ERR_NONE)
    {
        object_bug (x, "GetNumberOfAtomsNeededToStoreAttribute : %s in object_attr_getvalueof (%s)",
                    orvelmax_errorname (e), name.c_str());
        return 0;
    }
    if (ac < 0)
    {
        object_bug (x, "GetNumberOfAtomsNeededToStoreAttribute : error in object_attr_getvalueof %s (ac=%ld)",
                    name.c_str(), ac);
        return 0;
    }
    return ac;
}

long GetNumberOfAtomsNeededToStoreAttributes (t_object* x, const std::vector<olv::String>& names)
{
    long total = 0;
    for (const olv::String& n : names)
        total += GetNumberOfAtomsNeededToStoreAttribute (x, n);
    return total;
}

void DumpAllAttributes (t_object* x, void* outlet, const std::vector<olv::String>& names)
{
    if (outlet == nullptr)
    {
        object_error (x, "no dump outlet");
        return;
    }
    // Two extra atoms per name hold its symbol and the closing comma. Attributes with 1 and 3
    // values need 4 + 2 * 2 = 8 atoms. The names should have at least one value, as those from
    // orvelmax_statenames do, because an empty value writes nothing although its two atoms were
    // counted.
    const long computed = GetNumberOfAtomsNeededToStoreAttributes (x, names) + 2 * static_cast<long> (names.size());
    // At least one atom is requested, so an empty name list does not ask for a block of zero
    // bytes.
    auto* atoms = reinterpret_cast<t_atom*> (sysmem_newptr (static_cast<t_ptr_size> (std::max (computed, 1L))
                                                            * static_cast<t_ptr_size> (sizeof (t_atom))));
    if (atoms == nullptr)
    {
        object_error (x, "%d atoms allocated but %d atoms dumped", static_cast<int> (computed), 0);
        return;
    }
    long written = 0;
    // Writes stop at the allocation; an overrun shows in the count check.
    auto put = [&] (const t_atom& a) {
        if (written < computed)
            atoms[written] = a;
        // Counts the atoms that did not fit as well, so the final comparison sees how many were
        // wanted.
        ++written;
    };
    for (const olv::String& n : names)
    {
        t_symbol* name = gensym (n.c_str());
        long ac;
        t_atom* av;
        const t_max_err e = orvelmax_readattributevalue (x, name, ac, av);
        if (e != MAX_ERR_NONE)
        {
            object_bug (x, "DumpAllAttributes : %s in object_attr_getvalueof (%s)", orvelmax_errorname (e), n.c_str());
            // Nothing to free here, since a failed read leaves av null. The skipped atoms make the
            // counts differ, so no list goes out.
            continue;
        }
        if (ac > 0 && av != nullptr)
        {
            t_atom a;
            atom_setsym (&a, name);
            put (a);
            for (long i = 0; i < ac; ++i)
            {
                // Numbers are rebuilt in a fresh atom to narrow them to 32 bits and single
                // precision; a symbol atom is copied whole.
                if (av[i].a_type == A_LONG)
                    atom_setlong (&a, orvelmax_int32 (av[i].a_w.w_long));
                else if (av[i].a_type == A_FLOAT)
                    atom_setfloat (&a, static_cast<float> (av[i].a_w.w_float));
                else if (av[i].a_type == A_SYM)
                    a = av[i];
                else
                {
                    object_warn (x, "unknown atom type in orvelmax_dumpattributes");
                    continue;
                }
                put (a);
            }
            atom_setsym (&a, orvelmax_sym (kSym_comma));
            put (a);
        }
        sysmem_freeptr (av);
    }
    // The list is sent whole or not at all. With fewer atoms written than counted, the end of the
    // array would hold uninitialised atoms.
    if (written == computed)
        outlet_list (outlet, nullptr, computed, atoms);
    else
        object_error (x, "%d atoms allocated but %d atoms dumped", static_cast<int> (computed), static_cast<int> (written));
    sysmem_freeptr (atoms);
}

void DumpAttribute (t_object* x, t_symbol* name, void* outlet)
{
    if (outlet == nullptr)
    {
        object_error (x, "no dump outlet");
        return;
    }
    // Tested before reading, so a mistyped name gives a plain user error instead of the object_bug
    // message meant for failed reads.
    if (MaxAttribute (x, name).IsNull())
    {
        object_error (x, "no attribute %s", name->s_name);
        return;
    }
    long ac;
    t_atom* av;
    const t_max_err e = orvelmax_readattributevalue (x, name, ac, av);
    // Unlike DumpAllAttributes, the values go out as read, without narrowing. An empty value sends
    // nothing.
    if (e != MAX_ERR_NONE)
        object_bug (x, "DumpAttribute : %s in object_attr_getvalueof (%s)", orvelmax_errorname (e), name->s_name);
    else if (ac > 0 && av != nullptr)
        outlet_anything (outlet, name, ac, av);
    sysmem_freeptr (av);
}

void DumpAttribute (t_object* x, const olv::String& name, void* outlet)
{
    DumpAttribute (x, gensym (name.c_str()), outlet);
}

void PostValueOfAttribute (t_object* x, const olv::String& name)
{
    t_symbol* s = gensym (name.c_str());
    if (MaxAttribute (x, s).IsNull())
    {
        object_error (x, "no attribute %s", name.c_str());
        return;
    }
    long ac;
    t_atom* av;
    const t_max_err e = orvelmax_readattributevalue (x, s, ac, av);
    if (e != MAX_ERR_NONE)
        object_bug (x, "PostValueOfAttribute : %s in object_attr_getvalueof (%s)", orvelmax_errorname (e), name.c_str());
    else if (ac > 0 && av != nullptr)
        orvelmax_postwithatoms (x, ac, av, name.c_str());
    sysmem_freeptr (av);
}

void ResetAttributeToDefault (t_object* x, const olv::String& name, bool force, bool warn)
{
    MaxAttribute a (x, name.c_str());
    if (a.IsNull())
    {
        object_error (x, "no attribute %s", name.c_str());
        return;
    }
    // An attribute that refuses resetting is skipped silently unless force is set.
    if (! a.CanBeReset() && ! force)
        return;
    long ac = 0;
    t_atom* av = nullptr;
    // The default is a property of the attribute object, so it is read from there, while the value
    // is then set on x.
    const t_max_err e = object_attr_getvalueof (a.GetObject(), orvelmax_sym (kSym_default), &ac, &av);
    // MAX_ERR_GENERIC is handled like a missing default and gives at most a warning, if warn is
    // set; other errors are reported through object_bug.
    if (e == MAX_ERR_NONE || e == MAX_ERR_GENERIC)
    {
        if (e == MAX_ERR_NONE && ac > 0 && av != nullptr)
            object_attr_setvalueof (x, gensym (name.c_str()), ac, av);
        else if (warn)
            object_warn (x, "attribute %s doesnt have a default value", name.c_str());
    }
    else
        object_bug (x, "ResetAttributeToDefault : %s in object_attr_getvalueof default %s", orvelmax_errorname (e),
                    name.c_str());
    sysmem_freeptr (av);
}

t_max_err orvelmax_readattributevalue (t_object* x, t_symbol* name, long& ac, t_atom*& av)
{
    ac = 0;
    av = nullptr;
    const t_max_err e = object_attr_getvalueof (x, name, &ac, &av);
    // Resets both outputs after freeing, so callers can free av again without harm and never see a
    // stale count.
    if (e != MAX_ERR_NONE)
    {
        sysmem_freeptr (av);
        av = nullptr;
        ac = 0;
    }
    return e;
}

void orvelmax_adddocumentationattribute (t_class* c, const char* name, size_t offset, const olv::String& label)
{
    t_common_symbols_table* cs = orvelmax_common();
    // The offset is that of a symbol pointer field in the object's struct. No accessor methods are
    // given, so the attribute works directly on that field.
    t_object* attr = attr_offset_new (name, cs->s_symbol, ATTR_GET_OPAQUE_USER | ATTR_SET_OPAQUE_USER, nullptr, nullptr,
                                      static_cast<long> (offset));
    if (attr == nullptr)
        return;
    // The attribute has to be in the class before its properties are added, because the calls
    // below find it by name.
    class_addattr (c, attr);
    class_attr_addattr_parse (c, name, "invisible", cs->s_long, 0, "1");
    class_attr_addattr_format (c, name, "label", cs->s_symbol, 0, "s", gensym_tr (label.c_str()));
    class_attr_addattr_format (c, name, "category", cs->s_symbol, 0, "s", gensym_tr ("documentation"));
}
