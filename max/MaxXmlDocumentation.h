#pragma once
/** The reference page of a Max class and the keeper of its method
    documentation.

    A class's documentation lives in the class: the labels of its hidden
    attributes classdigest, classdescription, classseealso and
    externalversion, the properties of its attributes, and the dictionary
    "methods" attached to the classdescription attribute (one key per
    method, in documentation order; each value an atom array: the digest,
    0, then name and type per argument). Generate writes it as
    CLASS.maxref.xml in the current folder. Thread: main. */

#include "platform/maxhost/MaxApi.h"

#include "dsp/common/String.h"

#include <vector>

class MaxXmlDocumentation
{
public:
    /** The record of one page. */
    struct Record
    {
        t_object* object = nullptr;
        long listingOrder = 1;
        olv::String stylesheet;
        olv::String rights;
    };

    /** One documented method. */
    struct Method
    {
        olv::String name;
        olv::String digest;
        std::vector<olv::String> argumentNames;
        std::vector<olv::String> argumentTypes;
    };

    /** The fixed author text of the pages. */
    static const char* const kAuthor;
    /** The fixed rights text the generatexml handler passes. */
    static const char* const kRights;

    /** Files a method's digest in the class's methods dictionary (created on
        first use); nothing happens without the classdescription attribute. */
    static void AddMethodDigest (t_class* c, const char* method, const char* digest);
    /** Appends an argument (name, type) to a documented method. */
    static void AddMethodArgument (t_class* c, const char* method, const char* argument, const char* type);

    /** Writes the page of the object's class into the current folder
        (replacing any earlier page); posts "documentation generated in %s"
        with the full name, or "could not create %s". True when written. */
    static bool Generate (t_object* x, const char* stylesheet, long listingOrder, const char* rights);
    /** The page's text (what Generate writes). */
    static olv::String PageText (const Record& record);

    static void getObjectMethodsDescription (const Record& record, std::vector<Method>& methods);
    static void GetObjectListOfInletsDescription (const Record& record, std::vector<olv::String>& inlets);
    static void GetObjectListOfOutletsDescription (const Record& record, std::vector<olv::String>& outlets);
    static void GetObjectListOfArguments (const Record& record, std::vector<olv::String>& names,
                                          std::vector<olv::String>& descriptions, std::vector<olv::String>& types);
};
