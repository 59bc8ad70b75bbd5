#pragma once

#include <functional>

namespace olv {

class File;
class FileWriter;

/** Replaces a file safely, the one way the library writes a file anew.

    First target.prepareToReplace (overwrite) (throws "File already exists ..."
    without overwrite, "... is a folder" for a folder); then writeContent is
    called with a FileWriter on a fresh TemporaryFile next to the target; when
    it returns true and the file closes cleanly, the temporary file is renamed
    over the target in one step. On any failure (the temporary cannot be
    opened, writeContent returns false or throws, the close or the rename
    fails) the target stays as it was and the temporary file is removed.

    Returns true when the target was replaced. Exceptions of writeContent
    pass to the caller. Main thread; may sleep while retrying. */
bool replaceFile (const File& target, bool overwrite, const std::function<bool (FileWriter&)>& writeContent);

} // namespace olv
