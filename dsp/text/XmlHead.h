#pragma once

#include "dsp/common/String.h"

namespace olv
{
/** The head every XML file of the library starts with: the declaration
    (version 1.0, the encoding, standalone "yes"), a blank line, the
    comment "<!-- created from " + version text + " - " + the current date
    and time + " -->" and a blank line; lines end with LF. The element tree
    follows it. */
String makeXmlFileHead (const String& encoding = "UTF-8");

/** The declaration alone, for documents written on one line. */
String makeXmlDeclaration (const String& encoding = "UTF-8");
} // namespace olv
