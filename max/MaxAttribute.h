#pragma once
/** A handle on one Max attribute of an object and the reader of its
    properties (label, description, default, dontreset, enumvals, invisible,
    order). A property that the host reports missing (MAX_ERR_GENERIC) reads
    as empty, not as an error. The handle owns nothing. Thread: main. */

#include "platform/maxhost/MaxApi.h"

#include "dsp/common/String.h"

#include <ostream>
#include <vector>

class MaxAttribute
{
public:
    /** The attribute of that name of the object (null handle when none). */
    MaxAttribute (t_object* x, const char* name);
    MaxAttribute (t_object* x, t_symbol* name);
    /** A handle on an attribute object. */
    explicit MaxAttribute (t_object* attribute) : attr (attribute) {}

    /** True when the handle holds no attribute. */
    bool IsNull() const { return attr == nullptr; }
    /** The attribute object (may be null). */
    t_object* GetObject() const { return attr; }
    /** The attribute's name symbol (null for a null handle). */
    t_symbol* GetName() const;
    /** The attribute's type symbol (null for a null handle). */
    t_symbol* GetType() const;
    /** The attribute's flags (0 for a null handle). */
    long GetFlags() const;

    /** Whether a reset to the default may touch the attribute (dontreset not 1). */
    bool CanBeReset() const;
    /** Text of a property's first atom (integers as is, floats with two
        decimals, symbols by name), or the default text. */
    olv::String GetValueOf (t_symbol* property, const olv::String& defaultText) const;
    olv::String GetLabel (const olv::String& defaultText = olv::String()) const;
    olv::String GetDescription (const olv::String& defaultText) const;
    /** The enumvals choices, or [defaultText]. */
    void GetEnumChoices (std::vector<olv::String>& choices, const olv::String& defaultText) const;
    /** Whether there is an order property with at least one atom. */
    bool HasOrder() const;
    /** The order value, 0 when none. */
    long GetOrder() const;
    /** Whether invisible is the integer 1. */
    bool IsInvisible() const;
    /** Whether the attribute is one of the host's box attributes. */
    bool IsBoxAttribute() const;
    /** Writes the attribute's element of a reference page's ATTRIBUTES section. */
    void WriteXmlDescription (std::ostream& out) const;

private:
    /** Reads a property; a missing one gives MAX_ERR_NONE and no atoms. The
        caller frees *av with sysmem_freeptr. */
    t_max_err ReadProperty (t_symbol* property, long& ac, t_atom*& av) const;

    t_object* attr = nullptr;
};
