/*
 * Leaves the target's content alone until the new content is written and closed, since a failing
 * close can also mean lost bytes.
 */
#include "dsp/files/ReplaceFile.h"

#include "dsp/files/File.h"
#include "dsp/files/FileWriter.h"
#include "dsp/files/TemporaryFile.h"

namespace olv {

bool replaceFile (const File& target, bool overwrite, const std::function<bool (FileWriter&)>& writeContent)
{
    if (! target.prepareToReplace (overwrite))
        return false;

    // Declared outside the writer's block, so the handle is closed before the file is moved or
    // deleted.
    TemporaryFile temporary (target);
    {
        FileWriter writer (temporary.getFile());
        if (! writer.isOpen())
            return false;
        const bool written = writeContent (writer);
        const bool closed = writer.close();
        if (! written || ! closed)
            return false;
    }
    return temporary.moveOverTarget();
}

} // namespace olv
