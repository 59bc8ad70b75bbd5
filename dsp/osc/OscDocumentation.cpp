/*
 * Collects documentation rows of address, argument text and description and prints them as text
 * lines. Rows arrive one at a time or from another list, and both ways pass through add, so its
 * filter and duplicate check hold for merged lists too. Printing keeps the order of insertion.
 */
#include "dsp/osc/OscDocumentation.h"

#include "dsp/text/StringHelper.h"

#include <algorithm>

namespace olv
{

bool OscDocumentation::Entry::operator== (const Entry& other) const
{
    // The description counts as well, so one address with two different descriptions stays as two
    // entries.
    return address.getText() == other.address.getText()
        && arguments == other.arguments
        && description == other.description;
}

void OscDocumentation::add (const OscPatternAddress& address, const String& arguments, const String& description)
{
    if (description.empty() || address.getText() == "/")
        return;

    Entry entry { address, arguments, description };

    if (std::find (entries.begin(), entries.end(), entry) != entries.end())
        return;

    entries.push_back (std::move (entry));
}

void OscDocumentation::merge (const OscDocumentation& other)
{
    if (&other == this)
        return;     // every entry is already present

    for (const auto& e : other.entries)
        add (e.address, e.arguments, e.description);
}

std::vector<String> OscDocumentation::toTextLines (bool aligned) const
{
    std::vector<String> lines;
    lines.reserve (entries.size());

    if (! aligned)
    {
        for (const auto& e : entries)
            lines.push_back (e.address.getText() + " " + e.arguments + " : " + e.description);

        return lines;
    }

    // Two passes, since the column width is known only after the last entry. "/dump" (5) beside
    // "/preset/load [string]" (21) gets 16 spaces, which lines up the colons.
    std::vector<String> left;
    size_t width = 0;

    for (const auto& e : entries)
    {
        left.push_back (e.arguments.empty() ? e.address.getText()
                                            : e.address.getText() + " " + e.arguments);
        width = std::max (width, left.back().size());
    }

    for (size_t i = 0; i < entries.size(); ++i)
        lines.push_back (StringHelper::paddedRight (left[i], width, " ") + " : " + entries[i].description);

    return lines;
}

} // namespace olv
