/*
 * Holds the help texts of the Max objects and answers questions about them by name. For a class,
 * the name is looked up in the type table, the type goes to create(), and the short-lived
 * documentation object is asked for one text and deleted. For a method, the name leads straight to
 * a text in the method table. Both tables are function-local statics filled by a lambda on first
 * use. An unknown name gives the empty text rather than an error, though some lookups also log it.
 */
#include "space/documentation/MaxMspExternalDocumentation.h"

#include "dsp/common/DebugLog.h"
#include "dsp/text/StringHelper.h"

#include <iostream>
#include <new>

namespace Vort
{
namespace MaxMspHelp
{
// The header declares these constants extern, which gives them external linkage; a const at
// namespace scope would otherwise be local to this source file. They are constructed during static
// initialisation, and getMethodTable reads them on its first call, so that call must not come from
// the initialiser of a static object elsewhere that may run earlier.
const olv::String numinternals =
    "The <m> numinternals </m> attribute represents the number of internal channels of the artificial reverberator. <br/>"
    " Vort uses a Feedback Delay Network (FDN) reverberator engine. <br/>"
    " Basically this can be seen as an array of delay lines which are fed back into a mixing matrix. The <m> numinternals </m> attributes represents the size of the feedback matrix. <br/>"
    " Choosing the size of this matrix is a trade-off between CPU consumption and the echo density. <br/>"
    " Increasing the size of the matrix will generate a densier reverb tail at the expense of a higher CPU load. <br/>"
    " A typical value of 8 is a good compromise between CPU load and natural sounding reverb. A value of 16 may be useful especially when dealing with a very long reverberation time or with very percussive sound (where a smaller FDN might sometimes sounds too poor). <br/>"
    " It is recommended not to use a value below 6. ";
const olv::String sourcespositions =
    "The <m> sourcespositions </m> attribute represents the position of the sources, stored as a list of 3D cartesian coordinates. <br/>"
    "Syntax : sourcespositions [list] <br/>"
    "Where [list] is a list of (3 x N)  floats N being the number of sources. The (3 x N) floats are expected as Cartesian coordinates.";
const olv::String speakerspositions =
    "The <m> speakerspositions </m> attribute represents the position of the speakers, stored as a list of 3D cartesian coordinates. <br/>"
    "Syntax : speakerspositions [list] <br/>"
    "Where [list] is a list of (3 x N)  floats N being the number of speakers. The (3 x N) floats are expected as Cartesian coordinates.";
// The letters of a format name give the order of the numbers: aed and ade carry the same three
// values with elevation and distance swapped.
const olv::String format =
    "The <m> format </m> attribute represents the type of coordinate format used for output messages. <br/>"
    "Examples : <br/>"
    " <m> xyz </m>   :   x,y,z 3D Cartesian coordinates  <br/>"
    "<m> xy </m>    :   x,y 2D Cartesian coordinates  <br/>"
    "<m> aed </m>   :   azimuth, elevation, distance  <br/>"
    "<m> ade </m>   :   azimuth, distance, elevation   <br/>"
    "<m> ad </m>    :   azimuth, distance   <br/>"
    "<m> ae </m>    :   azimuth, elevation   <br/>"
    "<m> az </m>    :   azimuth   <br/>"
    "<m> vort3 </m> :   azimuth, distance and elevation with Vort v3.x orientation   <br/>";
const olv::String windowtitle =
    "The <m> windowtitle </m> attribute allows to set the title of the floating window for the user interface.";
const olv::String clear =
    "clears the internal state of the object (memories of the filters and/or delay lines, internal buffers, etc.)";
const olv::String info =
    "posts information about the current state of the object in the Max window.";
const olv::String listener =
    "sets listener property : <m> listener [property] [value] </m> <br/>"
    "Examples : <br/>"
    "<m> listener xyz 0. 1. 0. </m>     :   sets listener position using 3D cartesian coordinates <br/>"
    "<m> listener yaw 30. </m>          :   sets listener yaw angle <br/>"
    "<m> listener pitch 25. </m>        :   sets listener pitch angle <br/>"
    "<m> listener roll 40. </m>         :   sets listener roll angle <br/>"
    "<m> listener rpy 30. 25. 40. </m>  :   sets listener roll, pitch and yaw angles <br/>";
const olv::String loudspeaker =
    "the <m> loudspkeaker </m> message is an alias to the <m> speaker </m> message.";
const olv::String loudspeakers =
    "the <m> loudspkeakers </m> message is an alias to the <m> speakers </m> message.";
const olv::String open =
    "opens the Graphical User Interface window. (or brings the window to front if it was already opened)";
// The examples fall into two groups that are easy to confuse: ad, ae and az fill the coordinates
// they leave out with defaults, while azim, dist and elev keep the current ones.
const olv::String speaker =
    "the <m> speaker </m> message sets one speaker property. <br/>"
    "syntax : speaker [index] [property] [value] <br/>"
    "Examples : <br/>"
    "<m> speaker 2 xyz 0. 1. 0. </m>     :   sets x,y,z (Cartesian) position. <br/>"
    "<m> speaker 2 xy -1. 1. </m>        :   sets the x,y coordinates and use default z (z=0). <br/>"
    "<m> speaker 2 aed -45 0 0.5 </m>    :   sets azimuth, elevation and distance. <br/>"
    "<m> speaker 2 ade -45 0.5 0 </m>    :   sets azimuth, distance and elevation. <br/>"
    "<m> speaker 2 ad 45 1    </m>       :   sets azimuth, distance and use default elevation (0). <br/>"
    "<m> speaker 2 ae 45 0 </m>          :   sets azimuth, elevation and use default distance (1m). <br/>"
    "<m> speaker 2 az 45  </m>           :   sets azimuth and use default distance (1m) and elevation (0). <br/>"
    "<m> speaker 2 azim 30  </m>         :   sets azimuth and keep current elevation and distance unchanged. <br/>"
    "<m> speaker 2 dist 2  </m>          :   sets  distance and keep current elevation and azimuth unchanged. <br/>"
    "<m> speaker 2 elev 10 </m>          :   sets  elevation and keep current distance and azimuth unchanged. <br/>"
    "<m> speaker 2 30 1 0   </m>         :   use default coordinate system (azimuth, distance, elevation). <br/>"
    "<m> speaker 2 vort3 -45 1 0 </m>    :   sets azimuth, distance and elevation with Vort v3.x orientation. <br/>";
const olv::String speakers =
    "the <m> speakers </m> message is used to set the coordinates of all the speakers at once. <br/>"
    "syntax : speakers [property] [value] <br/>";
const olv::String wclose =
    "closes the Graphical User Interface window.";
} // namespace MaxMspHelp

// Linear scan from the front, which is enough for tables of this size. The result indexes both
// names and values, and callers must test for -1 before casting it to size_t, where it would
// become a huge index.
template <typename Value>
long MaxMspDocumentationTable<Value>::indexOf (const olv::String& name) const
{
    for (size_t i = 0; i < names.size(); ++i)
        if (olv::StringHelper::equals (names[i], name, ignoreCase))
            return static_cast<long> (i);
    return -1;
}

// Setting a name that is already there replaces its value and keeps its position and its first
// spelling. With ignoreCase on, setting "Info" after "info" changes the one entry instead of
// adding a second.
template <typename Value>
void MaxMspDocumentationTable<Value>::set (const olv::String& name, const Value& value)
{
    long i = indexOf (name);
    if (i < 0)
    {
        // Both containers grow together, because an index found in names is used directly on
        // values.
        names.push_back (name);
        values.push_back (Value());
        // Taken after the append, so it is the new entry's position: the first name put into an
        // empty table makes the size 1 and the index 0.
        i = static_cast<long> (names.size()) - 1;
    }
    values[static_cast<size_t> (i)] = value;
}

// The member templates are defined in this source file and not in the header, so each value type
// used elsewhere has to be instantiated here. A table with a further value type needs its own
// line, or it fails to link.
template struct MaxMspDocumentationTable<MaxMspExternal::Type>;
template struct MaxMspDocumentationTable<olv::String>;

namespace
{
// The partner class of each main external; the family's other objects lie
// outside this system.
const char* const kVerbName = "orvelverb~";
// Each of the two names serves both as a key of the type table and as the other class's see-also
// text, so a see-also result can itself be passed back to the lookups.
const char* const kControlName = "orvelverb~.control";
} // namespace

namespace External
{
olv::String OrvelverbTilda::description() const
{
    return "orvelverb is a room reverberator with a 'low level' control interface.";
}
olv::String OrvelverbTilda::digest() const { return "Room reverberator."; }
olv::String OrvelverbTilda::seeAlso() const { return kControlName; }

olv::String OrvelverbTildaControl::description() const { return "Control interface for orvelverb~."; }
olv::String OrvelverbTildaControl::digest() const { return "Control interface for orvelverb~."; }
olv::String OrvelverbTildaControl::seeAlso() const { return kVerbName; }
} // namespace External

// Maps a type to a new object of its documentation class. A new documented class needs a case here
// as well as an entry in getTypeTable; with the entry alone, its texts would come back empty.
MaxMspExternalDocumentation* MaxMspExternalDocumentation::create (MaxMspExternal::Type type)
{
    // Switching on the int value lets types without a named enumerator, such as the 0 that getType
    // returns for an unknown name, reach the default and give null.
    switch (static_cast<int> (type))
    {
        // The nothrow form turns a failed allocation into null, which classText handles in the
        // same way as a type without documentation.
        case MaxMspExternal::OrvelverbTilda: return new (std::nothrow) External::OrvelverbTilda();
        case MaxMspExternal::OrvelverbTildaControl: return new (std::nothrow) External::OrvelverbTildaControl();
        default: return nullptr;
    }
}

const MaxMspDocumentationTable<MaxMspExternal::Type>& MaxMspExternalDocumentation::getTypeTable()
{
    // The lambda runs once, on the first call, and the language makes concurrent first calls wait
    // for it. Callers get a const reference to the finished table, which lives until the program
    // ends.
    static MaxMspDocumentationTable<MaxMspExternal::Type> table = [] {
        MaxMspDocumentationTable<MaxMspExternal::Type> t;
        // The flag comes before the entries because set() already uses it when it looks for an
        // existing name.
        t.ignoreCase = true;
        t.set (kVerbName, MaxMspExternal::OrvelverbTilda);
        t.set (kControlName, MaxMspExternal::OrvelverbTildaControl);
        return t;
    }();
    return table;
}

const MaxMspDocumentationTable<olv::String>& MaxMspExternalDocumentation::getMethodTable()
{
    // Only method names are entered. The attribute texts, such as numinternals or windowtitle, are
    // not reachable through this table, so getMethodDescription treats those names as unknown.
    static MaxMspDocumentationTable<olv::String> table = [] {
        MaxMspDocumentationTable<olv::String> t;
        t.ignoreCase = true;
        t.set ("loudspeakers", MaxMspHelp::loudspeakers);
        t.set ("loudspeaker", MaxMspHelp::loudspeaker);
        t.set ("speakers", MaxMspHelp::speakers);
        t.set ("speaker", MaxMspHelp::speaker);
        t.set ("listener", MaxMspHelp::listener);
        t.set ("open", MaxMspHelp::open);
        t.set ("wclose", MaxMspHelp::wclose);
        t.set ("info", MaxMspHelp::info);
        // Lookups compare the whole name, so the form with the slash needs its own entry; both
        // give the same text.
        t.set ("/info", MaxMspHelp::info);
        t.set ("clear", MaxMspHelp::clear);
        return t;
    }();
    return table;
}

// The returned 0 lies within the range of documented types, so it does not prove by itself that
// the name was unknown. A caller that must know asks the table's contains() first, as classText
// does.
MaxMspExternal::Type MaxMspExternalDocumentation::getType (const olv::String& className)
{
    const auto& table = getTypeTable();
    const long i = table.indexOf (className);
    if (i >= 0)
        return table.values[static_cast<size_t> (i)];
    olv::debugPrint ("unknwon external : " + className);
    return static_cast<MaxMspExternal::Type> (0);
}

namespace
{
// Shared path of the three class getters: it finds the class, creates its documentation object,
// lets read pick one text and deletes the object. For example, "ORVELVERB~" matches without regard
// to case, gives type 68 and so an OrvelverbTilda object.
template <typename Read>
olv::String classText (const olv::String& className, Read read)
{
    // Testing the name first keeps an unknown class quiet, since getType would write a debug
    // message for it.
    if (! MaxMspExternalDocumentation::getTypeTable().contains (className))
        return olv::StringHelper::emptyString();
    MaxMspExternalDocumentation* doc =
        MaxMspExternalDocumentation::create (MaxMspExternalDocumentation::getType (className));
    if (doc == nullptr)
        return olv::StringHelper::emptyString();
    // The text is returned by value, so it outlives the object deleted on the next line. That
    // delete goes through the base pointer and relies on the base's virtual destructor.
    olv::String text = read (*doc);
    delete doc;
    return text;
}
} // namespace

olv::String MaxMspExternalDocumentation::getDescription (const olv::String& className)
{
    // The lambda only selects which virtual operation is called; lookup, ownership and the empty
    // results are left to classText.
    return classText (className, [] (const MaxMspExternalDocumentation& d) { return d.description(); });
}

olv::String MaxMspExternalDocumentation::getDigest (const olv::String& className)
{
    return classText (className, [] (const MaxMspExternalDocumentation& d) { return d.digest(); });
}

olv::String MaxMspExternalDocumentation::getSeeAlso (const olv::String& className)
{
    return classText (className, [] (const MaxMspExternalDocumentation& d) { return d.seeAlso(); });
}

// Unlike the class getters, this one reports an unknown name on standard error, so it is not
// suited to probing whether a method exists.
olv::String MaxMspExternalDocumentation::getMethodDescription (const olv::String& methodName)
{
    const auto& table = getMethodTable();
    const long i = table.indexOf (methodName);
    if (i >= 0)
        return table.values[static_cast<size_t> (i)];
    std::cerr << "unknwon method : " << methodName << "\n";
    return olv::StringHelper::emptyString();
}
} // namespace Vort
