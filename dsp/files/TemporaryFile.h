#pragma once

#include "dsp/files/File.h"

namespace olv {

/** A sibling file to write first and then move over its target in one step.
    Its name is the target's name without extension, "_temp", a random
    hexadecimal number and the target's extension, numbered on until nothing
    exists at it. The destructor deletes the temporary file when it is still
    there (so after a failure nothing is left behind). */
class TemporaryFile
{
public:
    /** Option bits. */
    enum Flags
    {
        hidden = 1,         ///< the name starts with '.'
        useBrackets = 2     ///< numbered names as "name(2).ext"
    };

    /** Chooses the temporary path next to the target. Main thread. */
    explicit TemporaryFile (const File& target, int flags = 0);

    /** Deletes the temporary file if it still exists. */
    ~TemporaryFile();

    TemporaryFile (const TemporaryFile&) = delete;
    TemporaryFile& operator= (const TemporaryFile&) = delete;

    /** The temporary file to write. */
    const File& getFile() const noexcept { return temporary; }

    /** The file it will replace. */
    const File& getTargetFile() const noexcept { return target; }

    /** Moves the temporary file over the target: false when it does not
        exist; up to 5 attempts, 100 ms apart. */
    bool moveOverTarget();

private:
    File temporary;
    File target;
};

} // namespace olv
