#pragma once
// Checks of XML text from outside before JUCE's XML parser sees it. That
// parser is lenient in ways that hurt: it expands the entities of a
// document type declaration and reads the files they name, accepts closing
// tags that do not match, loops forever or reads out of step on some
// malformed tags, and walks malformed UTF-8 past the end of its text.

#include "dsp/common/String.h"

namespace olv
{
/** True for well-formed UTF-8 without zero bytes. */
bool isValidUtf8 (const String& text);

/** True when the markup holds only comments, CDATA sections, processing
    instructions before the root, and tags of ASCII names with name="value"
    attributes (no '<' inside a value), properly nested, at most 256 deep,
    with one root. A document type declaration (or any other "<!") fails. */
bool isAcceptableXmlText (const String& text);
} // namespace olv
