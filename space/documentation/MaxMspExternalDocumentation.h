#pragma once
/** Documentation registry of the family's Max objects.

    Each documented Max class has a small documentation class returning its
    long description, one-line digest and see-also list (class names joined
    by ", "). Lookups go by Max class name, letter case ignored. The tables
    are built on first use (thread-safe) and only read afterwards. Uses no
    host code. */

#include "dsp/common/String.h"
#include "dsp/containers/Vector.h"

#include <vector>

namespace Vort
{
namespace MaxMspExternal
{
/** The documented Max classes, 0 to 151. Only the values of this system's
    classes are named; the others document objects outside it. */
enum Type : int
{
    OrvelverbTilda = 68,
    OrvelverbTildaControl = 69,
    lastType = 151,
    numTypes = 152
};
} // namespace MaxMspExternal

/** A text table keyed by name: names and values at the same positions, in
    insertion order, each name once; lookups ignore ASCII letter case when
    the flag is set. */
template <typename Value>
struct MaxMspDocumentationTable
{
    bool ignoreCase = true;
    std::vector<olv::String> names;
    olv::Vector<Value> values;

    /** Position of the first equal name, -1 when none. */
    long indexOf (const olv::String& name) const;
    /** True when the table holds the name. */
    bool contains (const olv::String& name) const { return indexOf (name) >= 0; }
    /** Find-or-insert: appends a missing name with a default value, then sets
        the value at the name's position. */
    void set (const olv::String& name, const Value& value);
};

/** Base of the documentation classes: one per documented Max class, holding
    no data, each operation returning a constant. */
class MaxMspExternalDocumentation
{
public:
    virtual ~MaxMspExternalDocumentation() = default;
    /** The documented class's type. */
    virtual MaxMspExternal::Type type() const = 0;
    /** The long description (with the reference page's inline markup). */
    virtual olv::String description() const = 0;
    /** The one-line digest. */
    virtual olv::String digest() const = 0;
    /** The see-also class names, joined by ", " (empty when none). */
    virtual olv::String seeAlso() const = 0;

    /** A new documentation object of a type (the caller deletes it), or null
        for a type without one, above 151, or when allocation fails. */
    static MaxMspExternalDocumentation* create (MaxMspExternal::Type type);
    /** The type of a Max class name; 0 (logged "unknwon external : ") when unknown. */
    static MaxMspExternal::Type getType (const olv::String& className);
    /** The class's description, or the empty text. */
    static olv::String getDescription (const olv::String& className);
    /** The class's digest, or the empty text. */
    static olv::String getDigest (const olv::String& className);
    /** The class's see-also list, or the empty text. */
    static olv::String getSeeAlso (const olv::String& className);
    /** The text of a shared method; unknown names write "unknwon method : "
        and the name to standard error and give the empty text. */
    static olv::String getMethodDescription (const olv::String& methodName);

    /** The name table (class name to type), built on first use. */
    static const MaxMspDocumentationTable<MaxMspExternal::Type>& getTypeTable();
    /** The method table (method name to text), built on first use. */
    static const MaxMspDocumentationTable<olv::String>& getMethodTable();
};

namespace External
{
/** Documentation of orvelverb~. */
class OrvelverbTilda : public MaxMspExternalDocumentation
{
public:
    MaxMspExternal::Type type() const override { return MaxMspExternal::OrvelverbTilda; }
    olv::String description() const override;
    olv::String digest() const override;
    olv::String seeAlso() const override;
};

/** Documentation of orvelverb~.control. */
class OrvelverbTildaControl : public MaxMspExternalDocumentation
{
public:
    MaxMspExternal::Type type() const override { return MaxMspExternal::OrvelverbTildaControl; }
    olv::String description() const override;
    olv::String digest() const override;
    olv::String seeAlso() const override;
};
} // namespace External

/** Help texts shared by the externals, built at load: attribute
    descriptions and the texts of the shared methods. */
namespace MaxMspHelp
{
extern const olv::String numinternals;
extern const olv::String sourcespositions;
extern const olv::String speakerspositions;
extern const olv::String format;
extern const olv::String windowtitle;
extern const olv::String clear;
extern const olv::String info;
extern const olv::String listener;
extern const olv::String loudspeaker;
extern const olv::String loudspeakers;
extern const olv::String open;
extern const olv::String speaker;
extern const olv::String speakers;
extern const olv::String wclose;
} // namespace MaxMspHelp
} // namespace Vort
