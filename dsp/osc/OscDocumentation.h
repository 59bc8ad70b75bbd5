#pragma once

#include "dsp/common/String.h"
#include "dsp/containers/Vector.h"
#include "dsp/osc/OscAddress.h"

#include <vector>

namespace olv
{

/** The addresses an endpoint answers, each with an argument text (such as
    "[string]") and a description. */
class OscDocumentation
{
public:
    /** One documented address. */
    struct Entry
    {
        OscPatternAddress address;
        String arguments;
        String description;

        /** Equal when the address texts, argument texts and descriptions are. */
        bool operator== (const Entry& other) const;
    };

    /** Appends an entry, unless its description is empty, its address text is
        "/" or an equal entry is already present. */
    void add (const OscPatternAddress& address, const String& arguments, const String& description);

    /** Adds the other list's entries in order, under the rule of add. */
    void merge (const OscDocumentation& other);

    /** The entries in order. */
    const Vector<Entry>& getEntries() const noexcept       { return entries; }

    /** One line per entry. Unaligned: address, a space, the argument text,
        " : " and the description. Aligned: the address followed by a space
        and the argument text when there is one, padded with spaces to the
        widest such column of the list, then " : " and the description. */
    std::vector<String> toTextLines (bool aligned) const;

private:
    Vector<Entry> entries;
};

} // namespace olv
