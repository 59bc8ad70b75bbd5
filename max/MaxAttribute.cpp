/*
 * Reads one attribute of a Max object through the host's attribute calls and turns its properties
 * into plain values, texts and XML. The getters that need a property go through ReadProperty,
 * which folds "property missing" into an empty success, then they interpret the atoms and free the
 * array. A null handle gives neutral results instead of reaching the host. WriteXmlDescription
 * sits on top of the getters and writes one attribute element, with the attribute's remaining
 * properties listed inside it. Failed reads are mostly posted to the Max console and then treated
 * like a missing value.
 */
#include "max/MaxAttribute.h"

#include "max/OrvelMaxAtoms.h"
#include "max/OrvelMaxAttributes.h"
#include "max/OrvelMaxSymbols.h"
#include "max/XmlText.h"

#include "dsp/text/CLocale.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <iostream>

// A null object or name gives a null handle. The test comes first, so gensym is never called with
// a null name.
MaxAttribute::MaxAttribute (t_object* x, const char* name)
    : attr (x != nullptr && name != nullptr ? object_attr_get (x, gensym (name)) : nullptr)
{
}

MaxAttribute::MaxAttribute (t_object* x, t_symbol* name)
    : attr (x != nullptr && name != nullptr ? object_attr_get (x, name) : nullptr)
{
}

t_symbol* MaxAttribute::GetName() const
{
    return attr != nullptr ? static_cast<t_symbol*> (object_method (attr, orvelmax_common()->s_getname)) : nullptr;
}

t_symbol* MaxAttribute::GetType() const
{
    return attr != nullptr ? static_cast<t_symbol*> (object_method (attr, orvelmax_common()->s_gettype)) : nullptr;
}

long MaxAttribute::GetFlags() const
{
    if (attr == nullptr)
        return 0;
    // The host call returns a pointer-sized value, so the flags go through intptr_t before they
    // are narrowed to long.
    return static_cast<long> (reinterpret_cast<intptr_t> (object_method (attr, orvelmax_common()->s_getflags)));
}

// Does not test the handle itself, so callers check attr first. On return, either av is an array
// the caller must free, or it is null and ac is 0. Callers can therefore test ac alone before they
// look at av[0].
t_max_err MaxAttribute::ReadProperty (t_symbol* property, long& ac, t_atom*& av) const
{
    ac = 0;
    av = nullptr;
    const t_max_err e = object_attr_getvalueof (attr, property, &ac, &av);
    // The host's generic error stands for a property that does not exist. Turning it into an empty
    // success keeps callers from posting an error for every property that was never set.
    if (e == MAX_ERR_GENERIC)
    {
        sysmem_freeptr (av);
        ac = 0;
        av = nullptr;
        return MAX_ERR_NONE;
    }
    if (e != MAX_ERR_NONE)
    {
        sysmem_freeptr (av);
        ac = 0;
        av = nullptr;
    }
    // A count without an array would lead callers to index a null pointer.
    if (av == nullptr)
        ac = 0;
    return e;
}

// The answer is true unless dontreset is the integer 1. A missing property, a failed read or an
// atom of another type all leave the attribute resettable, so 0 and 2 give true and 1 gives false.
bool MaxAttribute::CanBeReset() const
{
    if (attr == nullptr)
        return false;
    long ac;
    t_atom* av;
    const t_max_err e = ReadProperty (orvelmax_sym (kSym_dontreset), ac, av);
    bool result = true;
    if (e != MAX_ERR_NONE)
        object_post (nullptr, "MaxAttribute::CanBeReset : %s in object_attr_getvalueof", orvelmax_errorname (e));
    else if (ac > 0)
    {
        if (av[0].a_type == A_LONG)
            result = av[0].a_w.w_long != 1;
        else
            object_post (nullptr, "bug ? MaxAttribute::CanBeReset()");
    }
    sysmem_freeptr (av);
    return result;
}

// Only the first atom is looked at. The default text stays in place when the property is missing,
// when the read fails and when the atom type is not handled, so the caller cannot tell these cases
// apart from the result.
olv::String MaxAttribute::GetValueOf (t_symbol* property, const olv::String& defaultText) const
{
    if (attr == nullptr || property == nullptr)
        return defaultText;
    long ac;
    t_atom* av;
    const t_max_err e = ReadProperty (property, ac, av);
    olv::String result = defaultText;
    if (e != MAX_ERR_NONE)
    {
        t_symbol* name = GetName();
        object_post (nullptr, "MaxAttribute::GetValueOf : %s in object_attr_getvalueof (%s %s)", orvelmax_errorname (e),
                     property->s_name, name != nullptr ? name->s_name : "");
    }
    else if (ac > 0)
    {
        const t_atom& a = av[0];
        if (a.a_type == A_LONG)
            result = orvelmax_tostring (orvelmax_int32 (a.a_w.w_long));
        else if (a.a_type == A_FLOAT)
        {
            // snprintf takes its decimal separator from the current locale. The scope ensures a
            // point, so 0.5 becomes "0.50" and not "0,50". Even the largest float has 39 digits
            // before the point, so the buffer cannot be too short.
            olv::CLocaleScope cLocale;
            char buffer[512];
            std::snprintf (buffer, sizeof (buffer), "%.2f", static_cast<double> (static_cast<float> (a.a_w.w_float)));
            result = buffer;
        }
        else if (a.a_type == A_SYM)
            result = a.a_w.w_sym != nullptr ? a.a_w.w_sym->s_name : "";
        else
        {
            t_symbol* name = GetName();
            object_post (nullptr, "MaxAttribute::GetValueOf : %s (%s): unhandled atom type ?",
                         name != nullptr ? name->s_name : "", property->s_name);
        }
    }
    sysmem_freeptr (av);
    return result;
}

olv::String MaxAttribute::GetLabel (const olv::String& defaultText) const
{
    return GetValueOf (orvelmax_sym (kSym_label), defaultText);
}

olv::String MaxAttribute::GetDescription (const olv::String& defaultText) const
{
    return GetValueOf (orvelmax_sym (kSym_description), defaultText);
}

// The list is cleared first and never comes back empty: a null handle, a failed read and a
// property without atoms each give the default text as the single choice.
void MaxAttribute::GetEnumChoices (std::vector<olv::String>& choices, const olv::String& defaultText) const
{
    choices.clear();
    if (attr == nullptr)
    {
        choices.push_back (defaultText);
        return;
    }
    long ac;
    t_atom* av;
    const t_max_err e = ReadProperty (orvelmax_sym (kSym_enumvals), ac, av);
    if (e != MAX_ERR_NONE)
    {
        object_post (nullptr, "MaxAttribute::GetEnumChoices : %s in object_attr_getvalueof", orvelmax_errorname (e));
        choices.push_back (defaultText);
    }
    else if (ac > 0)
    {
        for (long i = 0; i < ac; ++i)
        {
            if (av[i].a_type == A_SYM)
                choices.push_back (av[i].a_w.w_sym != nullptr ? av[i].a_w.w_sym->s_name : "");
            else
            {
                // An atom that is not a symbol still takes a place, as an empty text, so that the
                // index of each choice stays equal to the index of its atom.
                object_post (nullptr, "enumvals attribute with an atom that is not a symbol ??");
                choices.emplace_back();
            }
        }
    }
    else
        choices.push_back (defaultText);
    sysmem_freeptr (av);
}

// Only the count is needed, so the atoms are freed before the test. The type is not checked: an
// order held as a symbol counts here, while GetOrder returns 0 for it.
bool MaxAttribute::HasOrder() const
{
    if (attr == nullptr)
        return false;
    long ac;
    t_atom* av;
    const t_max_err e = ReadProperty (orvelmax_sym (kSym_order), ac, av);
    sysmem_freeptr (av);
    return e == MAX_ERR_NONE && ac > 0;
}

// A result of 0 may be a stored 0 or no order at all. Callers that need the difference have to ask
// HasOrder.
long MaxAttribute::GetOrder() const
{
    if (attr == nullptr || ! HasOrder())
        return 0;
    long ac;
    t_atom* av;
    const t_max_err e = ReadProperty (orvelmax_sym (kSym_order), ac, av);
    long order = 0;
    if (e != MAX_ERR_NONE)
        object_post (nullptr, "Error in MaxAttribute::GetOrder : %s", orvelmax_errorname (e));
    else if (ac > 0)
    {
        if (av[0].a_type == A_LONG)
            order = static_cast<long> (av[0].a_w.w_long);
        else
        {
            t_symbol* name = GetName();
            object_post (nullptr, "bug ? order attribute is supposed to be of type long for %s",
                         name != nullptr ? name->s_name : "");
        }
    }
    sysmem_freeptr (av);
    return order;
}

// The starting value is the reverse of the one in CanBeReset: a missing or unreadable property
// means the attribute is visible, and only the integer 1 hides it.
bool MaxAttribute::IsInvisible() const
{
    if (attr == nullptr)
        return false;
    long ac;
    t_atom* av;
    const t_max_err e = ReadProperty (orvelmax_sym (kSym_invisible), ac, av);
    bool result = false;
    if (e != MAX_ERR_NONE)
        object_post (nullptr, "MaxAttribute::IsInvisible : %s in object_attr_getvalueof", orvelmax_errorname (e));
    else if (ac > 0)
    {
        if (av[0].a_type == A_LONG)
            result = av[0].a_w.w_long == 1;
        else
            object_post (nullptr, "error attribute invisible not typed long ??");
    }
    sysmem_freeptr (av);
    return result;
}

bool MaxAttribute::IsBoxAttribute() const
{
    t_symbol* name = GetName();
    if (name == nullptr)
        return false;
    static const OrvelMaxSymbol kBox[] = {
        kSym_annotation, kSym_hidden, kSym_hint, kSym_ignoreclick, kSym_patching_rect, kSym_patching_position,
        kSym_patching_size, kSym_presentation, kSym_presentation_position, kSym_presentation_rect,
        kSym_presentation_size, kSym_varname, kSym_background, kSym_parameter_enable
    };
    // Symbols are unique in the host, so comparing pointers is enough and no text is compared.
    for (OrvelMaxSymbol s : kBox)
        if (name == orvelmax_sym (s))
            return true;
    return false;
}

namespace
{
// Both float widths and the plain float symbol share one name on the page. Types outside these
// groups, such as object types, become "unknown".
const char* typeText (t_symbol* type)
{
    t_common_symbols_table* c = orvelmax_common();
    if (type == c->s_long)
        return "int";
    if (type == c->s_float32 || type == c->s_float64 || type == orvelmax_sym (kSym_float))
        return "float";
    if (type == c->s_symbol)
        return "symbol";
    return "unknown";
}

void trimEnd (olv::String& text)
{
    // isspace is undefined for negative values, which bytes of UTF-8 text can be where char is
    // signed. The cast prevents that.
    while (! text.empty() && std::isspace (static_cast<unsigned char> (text.back())))
        text.pop_back();
}
} // namespace

void MaxAttribute::WriteXmlDescription (std::ostream& out) const
{
    if (attr == nullptr)
        return;
    t_symbol* name = GetName();
    const long flags = GetFlags();
    // A set opaque flag means that users may not read or write the attribute, so it turns into 0
    // in the page's get and set fields.
    const int g = (flags & ATTR_GET_OPAQUE_USER) ? 0 : 1;
    const int s = (flags & ATTR_SET_OPAQUE_USER) ? 0 : 1;
    const olv::String nameText = name != nullptr ? name->s_name : "";
    out << "\t\t<attribute name=\"" << orvelmax_xmlattribute (nameText) << "\" get=\"" << g << "\" set=\"" << s
        << "\" type=\"" << typeText (GetType()) << "\" size=\"1\">\n";
    const olv::String label = GetLabel();
    out << "\t\t\t<digest>\n\t\t\t\t" << orvelmax_xmltext (label) << "\n\t\t\t</digest>\n";

    // The description property when it holds an atom, else the label.
    olv::String description = label;
    {
        long ac;
        t_atom* av;
        if (ReadProperty (orvelmax_sym (kSym_description), ac, av) == MAX_ERR_NONE && ac > 0)
            description = GetDescription (label);
        sysmem_freeptr (av);
    }
    out << "\t\t\t<description>\n\t\t\t\t" << orvelmax_xmltext (description) << "\n\t\t\t</description>\n";

    out << "\t\t\t<attributelist>\n";
    long count = 0;
    t_symbol** props = nullptr;
    if (object_attr_getnames (attr, &count, &props) == MAX_ERR_NONE && props != nullptr && count > 0)
    {
        // Sorting makes the order of the list independent of the order in which the host returns
        // the properties.
        symbolarray_sort (count, props);
        for (long i = 0; i < count; ++i)
        {
            t_symbol* p = props[i];
            // The description already has its own element above, and the page's digest is filled
            // from the label, so neither is repeated in this list.
            if (p == orvelmax_sym (kSym_description) || p == orvelmax_sym (kSym_digest))
                continue;
            // Properties carry no flags of their own in the host; their type
            // shows in the tag of their value (set in the declared type).
            long pac;
            t_atom* pav;
            const char* ptype = "unknown";
            if (ReadProperty (p, pac, pav) == MAX_ERR_NONE && pac > 0)
                ptype = pav[0].a_type == A_LONG ? "int" : pav[0].a_type == A_FLOAT ? "float"
                                                   : pav[0].a_type == A_SYM       ? "symbol"
                                                                                 : "unknown";
            sysmem_freeptr (pav);
            olv::String value;
            if (p == orvelmax_sym (kSym_enumvals))
            {
                std::vector<olv::String> choices;
                GetEnumChoices (choices, olv::String());
                // Choices "a" and "b" are joined to "a b " and trimmed to "a b". Without atoms,
                // the single empty choice adds one blank, which the trim removes, so the value
                // ends up empty.
                for (const olv::String& c : choices)
                    value += c + " ";
                trimEnd (value);
                std::cerr << "value = |" << value << "|" << std::endl;
            }
            else
            {
                value = GetValueOf (p, olv::String());
                trimEnd (value);
            }
            out << "\t\t\t\t<attribute name=\"" << orvelmax_xmlattribute (p->s_name) << "\" get=\"1\" set=\"1\" type=\""
                << ptype << "\" value=\"" << orvelmax_xmlattribute (value)
                << "\" />\n";
        }
    }
    // The array of names belongs to this method, while the symbols in it belong to the host, so
    // only the array is freed.
    sysmem_freeptr (props);
    out << "\t\t\t</attributelist>\n";
    out << "\t\t</attribute>\n";
}
