/*
 * Builds the opening text of XML files, with or without a version and date comment; the encoding
 * is only named, so the caller must encode the bytes to match.
 */
#include "dsp/text/XmlHead.h"

#include "dsp/common/Version.h"
#include "dsp/text/StringHelper.h"

namespace olv
{

String makeXmlDeclaration (const String& encoding)
{
    return "<?xml version=\"1.0\" encoding=\"" + encoding + "\" standalone=\"yes\"?>";
}

String makeXmlFileHead (const String& encoding)
{
    return makeXmlDeclaration (encoding) + "\n\n"
           "<!-- created from " + getVersionText (false) + " - "
         + StringHelper::formatTime (StringHelper::currentTimeInMilliseconds(), true, true, true, false, false)
         + " -->\n\n";
}

} // namespace olv
