/*
 * Builds a Max reference page for an object's class and writes it to the current working
 * directory. The source is the class attribute "classdescription", whose own properties hold the
 * inlets, outlets, arguments and a dictionary of methods. AddMethodDigest and AddMethodArgument
 * fill that dictionary, and the digest has to come first because it creates the entry that
 * arguments are appended to. Generate packs its parameters into a Record, PageText collects the
 * parts from it and returns the whole page as text, and only then is the file replaced.
 * Class-level texts such as the digest come from the labels of further attributes, read through
 * MaxAttribute.
 */
#include "max/MaxXmlDocumentation.h"

#include "max/MaxAttribute.h"
#include "max/OrvelMaxAttributes.h"
#include "max/OrvelMaxSymbols.h"
#include "max/XmlText.h"

#include "dsp/files/File.h"
#include "dsp/files/FileWriter.h"
#include "dsp/files/ReplaceFile.h"

#include <sstream>

const char* const MaxXmlDocumentation::kAuthor = "Orvel";
const char* const MaxXmlDocumentation::kRights = "Copyright (c) Orvel. All rights reserved.";

namespace
{
t_symbol* methodsKey() { return gensym ("methods"); }
t_symbol* classDescriptionKey() { return gensym ("classdescription"); }

// This attribute object is the common root for the readers and for the two Add methods. It is null
// when the class has no such attribute, which the callers check.
t_object* classDescriptionAttribute (t_class* c)
{
    return c != nullptr ? class_attr_get (c, classDescriptionKey()) : nullptr;
}

t_object* classDescriptionOf (t_object* x)
{
    return x != nullptr ? classDescriptionAttribute (x->o_class) : nullptr;
}

// Null both for a missing root and for a root that has no methods yet. AddMethodDigest uses the
// second case to create the dictionary.
t_dictionary* methodsOf (t_object* attr)
{
    return attr != nullptr ? reinterpret_cast<t_dictionary*> (object_attr_getobj (attr, methodsKey())) : nullptr;
}

/** The atoms of a class-description entry held as an atom array. */
std::vector<t_atom> entryAtoms (t_object* attr, const char* entry)
{
    std::vector<t_atom> atoms;
    long ac = 0;
    t_atom* av = nullptr;
    if (object_attr_getvalueof (attr, gensym (entry), &ac, &av) == MAX_ERR_NONE && av != nullptr)
    {
        for (long i = 0; i < ac; ++i)
        {
            // An object atom is taken to be an atom array and its content is unpacked in place,
            // while other atoms are kept as they are. An array of A and B followed by a plain C
            // gives A, B, C. A failed read gives an empty list.
            if (av[i].a_type == A_OBJ && av[i].a_w.w_obj != nullptr)
            {
                long n = 0;
                t_atom* inner = nullptr;
                // The inner atoms still belong to the atom array, so they are copied and not
                // freed. Only the outer av is released below.
                if (atomarray_getatoms (reinterpret_cast<t_atomarray*> (av[i].a_w.w_obj), &n, &inner) == MAX_ERR_NONE)
                    atoms.insert (atoms.end(), inner, inner + n);
            }
            else
                atoms.push_back (av[i]);
        }
    }
    sysmem_freeptr (av);
    return atoms;
}

// An atom that is not a symbol becomes an empty text instead of being dropped, so lists built from
// atoms keep their positions.
olv::String symbolText (const t_atom& a)
{
    return a.a_type == A_SYM && a.a_w.w_sym != nullptr ? a.a_w.w_sym->s_name : "";
}

olv::String labelOf (t_object* x, const char* attribute)
{
    return MaxAttribute (x, attribute).GetLabel (olv::String());
}

// The placeholder text is kept when there is no externalversion attribute, when its label cannot
// be read and when the label's first atom is not a symbol.
olv::String versionOf (t_object* x)
{
    MaxAttribute version (x, "externalversion");
    if (version.IsNull())
        return "unknown version";
    long ac = 0;
    t_atom* av = nullptr;
    olv::String text = "unknown version";
    if (object_attr_getvalueof (version.GetObject(), orvelmax_sym (kSym_label), &ac, &av) == MAX_ERR_NONE && ac > 0
        && av != nullptr && av[0].a_type == A_SYM)
        text = av[0].a_w.w_sym->s_name;
    sysmem_freeptr (av);
    return text;
}

olv::String markClassName (const olv::String& text, const olv::String& name)
{
    // An empty name would be found at every position, so the loop below would never end.
    if (name.empty())
        return text;
    olv::String out = text;
    const olv::String marked = "<o>" + name + "</o>";
    size_t at = out.find (name);
    while (at != olv::String::npos)
    {
        out.replace (at, name.size(), marked);
        // The marked text contains the name itself, so the search must go on behind it or it would
        // find the same place again. A five-character name found at 0 becomes twelve characters,
        // and the next search starts at 12.
        at = out.find (name, at + marked.size());
    }
    return out;
}

// Blanks are removed before the split, so "a~, b~" gives "a~" and "b~". Empty parts are kept:
// "a,,b" gives three entries and an empty label gives one empty entry.
std::vector<olv::String> seeAlsoEntries (const olv::String& label)
{
    olv::String compact;
    for (char c : label)
        if (c != ' ')
            compact += c;
    std::vector<olv::String> entries;
    size_t start = 0;
    for (;;)
    {
        const size_t comma = compact.find (',', start);
        entries.push_back (compact.substr (start, comma == olv::String::npos ? olv::String::npos : comma - start));
        if (comma == olv::String::npos)
            break;
        start = comma + 1;
    }
    return entries;
}

void noClassDescription (const char* reader)
{
    object_post (nullptr, "MaxXmlDocumentation::%s no %s class attribute", reader, "classdescription");
}

// The id is the position in the list, counted from 0, so the texts must arrive in inlet or outlet
// order. Each text is used twice, as the name and as the description, with the escaping that suits
// each place. An empty list still gives the enclosing element.
void writeInOutList (std::ostream& out, const char* comment, const char* list, const char* element,
                     const std::vector<olv::String>& texts)
{
    out << "\t<!--" << comment << "-->\n\t<" << list << ">\n";
    for (size_t i = 0; i < texts.size(); ++i)
    {
        out << "\t\t<" << element << " id=\"" << i << "\" name=\"" << orvelmax_xmlattribute (texts[i]) << "\">\n";
        out << "\t\t\t<digest>\n\t\t\t</digest>\n";
        out << "\t\t\t<description>\n\t\t\t\t" << orvelmax_xmltext (texts[i]) << "\n\t\t\t</description>\n";
        out << "\t\t</" << element << ">\n";
    }
    out << "\t</" << list << ">\n\n";
}
} // namespace

// Starts the entry of one method and creates the methods dictionary on first use. Without a class
// description attribute or a method name nothing happens, so the attribute must exist on the class
// before this is called.
void MaxXmlDocumentation::AddMethodDigest (t_class* c, const char* method, const char* digest)
{
    t_object* attr = classDescriptionAttribute (c);
    if (attr == nullptr || method == nullptr)
        return;
    t_dictionary* methods = methodsOf (attr);
    if (methods == nullptr)
    {
        methods = dictionary_new();
        if (methods == nullptr)
            return;
        // Once added, the dictionary belongs to the attribute. If adding fails, it is still held
        // only here and must be freed.
        if (object_addattr_format (attr, "methods", orvelmax_common()->s_object, 0, "o", methods) != MAX_ERR_NONE)
        {
            object_free (methods);
            return;
        }
    }
    // Each entry starts with two atoms, the digest and a 0. Arguments follow from index 2, which
    // is where getObjectMethodsDescription begins to read them.
    t_atom head[2];
    atom_setsym (&head[0], gensym (digest != nullptr ? digest : ""));
    atom_setlong (&head[1], 0);
    t_atomarray* entry = atomarray_new (2, head);
    if (entry != nullptr)
        dictionary_appendobject (methods, gensym (method), reinterpret_cast<t_object*> (entry));
}

// Appends one argument to an entry made by AddMethodDigest. If that entry does not exist the call
// has no effect and reports nothing. Calls must come in the order of the arguments, since each one
// adds to the end.
void MaxXmlDocumentation::AddMethodArgument (t_class* c, const char* method, const char* argument, const char* type)
{
    t_dictionary* methods = methodsOf (classDescriptionAttribute (c));
    if (methods == nullptr || method == nullptr)
        return;
    t_atom entry;
    if (dictionary_getatom (methods, gensym (method), &entry) != MAX_ERR_NONE || entry.a_type != A_OBJ
        || entry.a_w.w_obj == nullptr)
        return;
    t_atom pair[2];
    atom_setsym (&pair[0], gensym (argument != nullptr ? argument : ""));
    atom_setsym (&pair[1], gensym (type != nullptr ? type : ""));
    // The atom refers to the array held by the dictionary, so appending changes the stored entry
    // and it need not be put back. The first argument lands at indexes 2 and 3, the second at 4
    // and 5.
    atomarray_appendatoms (reinterpret_cast<t_atomarray*> (entry.a_w.w_obj), 2, pair);
}

// A missing class description is posted to the console, while a description without methods is
// normal and leaves the list empty. Entries that are not atom arrays are skipped.
void MaxXmlDocumentation::getObjectMethodsDescription (const Record& record, std::vector<Method>& methods)
{
    methods.clear();
    t_object* attr = classDescriptionOf (record.object);
    if (attr == nullptr)
    {
        noClassDescription ("getObjectMethodsDescription");
        return;
    }
    t_dictionary* d = methodsOf (attr);
    if (d == nullptr)
        return;
    long count = 0;
    t_symbol** keys = nullptr;
    if (dictionary_getkeys_ordered (d, &count, &keys) != MAX_ERR_NONE || keys == nullptr)
        return;
    for (long i = 0; i < count; ++i)
    {
        t_atom entry;
        if (dictionary_getatom (d, keys[i], &entry) != MAX_ERR_NONE || entry.a_type != A_OBJ)
            continue;
        long n = 0;
        t_atom* av = nullptr;
        if (atomarray_getatoms (reinterpret_cast<t_atomarray*> (entry.a_w.w_obj), &n, &av) != MAX_ERR_NONE)
            continue;
        Method m;
        m.name = keys[i]->s_name;
        if (n > 0)
            m.digest = symbolText (av[0]);
        // Name and type are read as pairs, and a pair counts only when both atoms exist. With n =
        // 6, k takes 2 and 4 and gives two arguments; with n = 5 only the pair at 2 is read. Both
        // lists therefore have equal length, which PageText needs when it uses one index for both.
        for (long k = 2; k + 1 < n; k += 2)
        {
            m.argumentNames.push_back (symbolText (av[k]));
            m.argumentTypes.push_back (symbolText (av[k + 1]));
        }
        methods.push_back (m);
    }
    dictionary_freekeys (d, count, keys);
}

// Gives one text for each atom, and its index becomes the inlet's id on the page.
void MaxXmlDocumentation::GetObjectListOfInletsDescription (const Record& record, std::vector<olv::String>& inlets)
{
    inlets.clear();
    t_object* attr = classDescriptionOf (record.object);
    if (attr == nullptr)
    {
        noClassDescription ("GetObjectListOfInletsDescription");
        return;
    }
    for (const t_atom& a : entryAtoms (attr, "inlets"))
        inlets.push_back (symbolText (a));
}

void MaxXmlDocumentation::GetObjectListOfOutletsDescription (const Record& record, std::vector<olv::String>& outlets)
{
    outlets.clear();
    t_object* attr = classDescriptionOf (record.object);
    if (attr == nullptr)
    {
        noClassDescription ("GetObjectListOfOutletsDescription");
        return;
    }
    for (const t_atom& a : entryAtoms (attr, "outlets"))
        outlets.push_back (symbolText (a));
}

// The entry is a flat run of triples: name, description, type. The three lists always have the
// same length.
void MaxXmlDocumentation::GetObjectListOfArguments (const Record& record, std::vector<olv::String>& names,
                                                    std::vector<olv::String>& descriptions,
                                                    std::vector<olv::String>& types)
{
    names.clear();
    descriptions.clear();
    types.clear();
    t_object* attr = classDescriptionOf (record.object);
    if (attr == nullptr)
    {
        noClassDescription ("GetObjectListOfArguments");
        return;
    }
    const std::vector<t_atom> atoms = entryAtoms (attr, "arguments");
    // An incomplete triple at the end is dropped. With 7 atoms, i takes 0 and 3, and the atom at 6
    // is left out.
    for (size_t i = 0; i + 2 < atoms.size(); i += 3)
    {
        names.push_back (symbolText (atoms[i]));
        descriptions.push_back (symbolText (atoms[i + 1]));
        types.push_back (symbolText (atoms[i + 2]));
    }
}

// Builds the page in memory and leaves the disk alone. The parts are independent reads, so a
// missing one gives an empty element and the page stays complete. Texts go through
// orvelmax_xmlattribute inside quotes and through orvelmax_xmltext between tags; a new field has
// to follow the same split.
olv::String MaxXmlDocumentation::PageText (const Record& record)
{
    t_object* x = record.object;
    t_symbol* classSymbol = object_classname (x);
    const olv::String className = classSymbol != nullptr ? classSymbol->s_name : "";
    std::ostringstream out;
    out << "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>\n\n";
    out << "<?xml-stylesheet href=\"" << orvelmax_xmlattribute (record.stylesheet) << "\" type=\"text/xsl\"?>\n\n";
    out << "<c74object name=\"" << orvelmax_xmlattribute (className) << "\">\n";
    out << "\t<digest>\n\t\t" << orvelmax_xmltext (labelOf (x, "classdigest")) << "\n\t</digest>\n";
    // The class name is marked before the text conversion, so orvelmax_xmltext receives the
    // description with the marks already in it.
    out << "\t<description>\n\t\t"
        << orvelmax_xmltext (markClassName (labelOf (x, "classdescription"), className)) << "\n\t</description>\n\n";

    out << "\t<!--METADATA-->\n\t<metadatalist>\n";
    const std::pair<const char*, olv::String> metadata[] = {
        { "author", kAuthor }, { "copyright", record.rights }, { "version", versionOf (x) }
    };
    for (const auto& m : metadata)
        out << "\t\t<metadata name=\"" << m.first << "\">\n\t\t" << orvelmax_xmltext (m.second)
            << "\n\t\t</metadata>\n";
    out << "\t</metadatalist>\n\n";

    std::vector<olv::String> inlets, outlets;
    GetObjectListOfInletsDescription (record, inlets);
    GetObjectListOfOutletsDescription (record, outlets);
    writeInOutList (out, "INLETS", "inletlist", "inlet", inlets);
    writeInOutList (out, "OUTLETS", "outletlist", "outlet", outlets);

    std::vector<olv::String> argNames, argDescriptions, argTypes;
    GetObjectListOfArguments (record, argNames, argDescriptions, argTypes);
    out << "\t<!--ARGUMENTS-->\n\t<objarglist>\n";
    for (size_t i = 0; i < argNames.size(); ++i)
    {
        out << "\t\t<objarg name=\"" << orvelmax_xmlattribute (argNames[i]) << "\" type=\""
            << orvelmax_xmlattribute (argTypes[i]) << "\" optional=\"1\"> \n";
        out << "\t\t\t<digest>\n\t\t\t</digest>\n";
        out << "\t\t\t<description>\n\t\t\t" << orvelmax_xmltext (argDescriptions[i]) << "\n\t\t\t</description>\n";
        out << "\t\t</objarg>\n";
    }
    out << "\t</objarglist>\n\n";

    out << "\t<!--ATTRIBUTES-->\n\t<attributelist>\n";
    std::vector<olv::String> names;
    // The second call works on the same list, so it must come after the names are collected. The
    // order set by listingOrder is then the order on the page.
    orvelmax_getattributenames (x, names, record.listingOrder);
    orvelmax_keepstorableattributes (x, names);
    for (const olv::String& n : names)
    {
        // The handle is temporary and owns nothing. A name that leads to no attribute writes no
        // element, only the line break below.
        MaxAttribute (x, n.c_str()).WriteXmlDescription (out);
        out << "\n";
    }
    out << "\t</attributelist>\n\n";

    out << "\t<!--MESSAGES-->\n\t<methodlist>\n";
    std::vector<Method> methods;
    getObjectMethodsDescription (record, methods);
    for (const Method& m : methods)
    {
        out << "\t\t<method name=\"" << orvelmax_xmlattribute (m.name) << "\">\n\t\t\t<arglist>\n";
        for (size_t i = 0; i < m.argumentNames.size(); ++i)
            out << "\t\t\t\t<arg name=\"" << orvelmax_xmlattribute (m.argumentNames[i]) << "\" type=\""
                << orvelmax_xmlattribute (m.argumentTypes[i]) << "\" optional=\"0\" id=\"0\" />\n";
        out << "\t\t\t</arglist>\n\t\t\t<digest>\n\t\t\t</digest>\n";
        out << "\t\t\t<description>\n\t\t\t\t" << orvelmax_xmltext (m.digest) << "\n\t\t\t</description>\n";
        out << "\t\t</method>\n";
    }
    out << "\t</methodlist>\n\n";

    out << "\t<!--SEEALSO-->\n\t<seealsolist>\n";
    for (const olv::String& s : seeAlsoEntries (labelOf (x, "classseealso")))
        out << "\t\t<seealso name=\"" << orvelmax_xmlattribute (s) << "\" />\n";
    out << "\t</seealsolist>\n\n";
    out << "\t<!--MENU ITEMS-->\n\t<menuitemlist>\n\t</menuitemlist>\n\n";
    out << "\t<!--EXAMPLE-->\n\t<examplelist>\n\t</examplelist>\n\n";
    out << "\n</c74object>\n\n";
    return out.str();
}

// Returns true only when the page has been written. Either outcome is also posted on the object,
// with the full path. A null stylesheet or rights text is taken as empty.
bool MaxXmlDocumentation::Generate (t_object* x, const char* stylesheet, long listingOrder, const char* rights)
{
    // Must come before PageText, which looks up symbols through orvelmax_sym both here and in
    // MaxAttribute.
    orvelmax_initsymbols();
    Record record;
    record.object = x;
    record.listingOrder = listingOrder;
    record.stylesheet = stylesheet != nullptr ? stylesheet : "";
    record.rights = rights != nullptr ? rights : "";
    t_symbol* classSymbol = object_classname (x);
    const olv::String className = classSymbol != nullptr ? classSymbol->s_name : "";
    const olv::String folder = olv::File::getCurrentWorkingDirectory();
    const olv::String fileName = folder + "/" + className + ".maxref.xml";
    // The page is finished before the target is touched, so building it never leaves a partly
    // written file.
    const olv::String page = PageText (record);
    bool written = false;
    try
    {
        const olv::File target (fileName);
        // The tests run from left to right: the replacement starts only if the folder exists and
        // the target name is not itself a folder. The callback writes the whole page in one call
        // and hands the writer's result back to replaceFile.
        written = target.getParentFolder().isFolder() && ! target.isFolder()
                  && olv::replaceFile (target, true, [&] (olv::FileWriter& w) { return w.write (page.data(), page.size()); });
    }
    catch (...)
    {
        // An exception from the file work counts as a failed write, so the caller gets the same
        // message and false result as for a refused target.
        written = false;
    }
    if (! written)
    {
        object_error (x, "could not create %s", fileName.c_str());
        return false;
    }
    object_post (x, "documentation generated in %s", fileName.c_str());
    return true;
}
