/*
 * Turns snapshot file names into full paths and builds the version text.
 */
#include "externals/orvelverbcontrol/ViewerFiles.h"

#include "dsp/files/File.h"
#include "dsp/text/StringHelper.h"

olv::String viewer_getsnapshotpath (const olv::String& text)
{
    // Only a slash at index 0 counts: "a/b" is still joined to home.
    if (olv::StringHelper::indexOfChar (text, '/', false) == 0)
        return text;
    return olv::File::joinPath (olv::File::getUserHomeDirectory(), text);
}

olv::String viewer_getversiontext()
{
    using olv::StringHelper::toString;
    return toString (4u) + "." + toString (9u) + "." + toString (2u);
}
