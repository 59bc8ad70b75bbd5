/*
 * Picks a random sibling name for a target, lets the caller write there and moves the result over
 * the target. The constructor only chooses the path; deletion is left to the destructor, whether
 * or not a move took place.
 */
#include "dsp/files/TemporaryFile.h"

#include "dsp/common/Clock.h"
#include "dsp/common/Random.h"
#include "dsp/text/StringHelper.h"

namespace olv {

namespace {

constexpr int kMoveAttempts = 5;
constexpr int kMovePauseMs = 100;

} // namespace

TemporaryFile::TemporaryFile (const File& target_, int flags) : target (target_)
{
    String name = target.getNameWithoutExtension() + "_temp"
                  + StringHelper::toHexString (Random::shared().next32());
    if ((flags & hidden) != 0)
        name = "." + name;
    temporary = target.getParentFolder().findUnusedChildPath (name, target.getExtension(), (flags & useBrackets) != 0);
}

TemporaryFile::~TemporaryFile()
{
    temporary.deleteFile();
}

bool TemporaryFile::moveOverTarget()
{
    if (! temporary.exists())
        return false;
    for (int attempt = 0; attempt < kMoveAttempts; ++attempt)
    {
        if (temporary.moveFileTo (target))
            return true;
        // The pause follows each failed attempt, so a move that keeps failing blocks the caller
        // for about 500 ms.
        Clock::sleepMilliseconds (kMovePauseMs);
    }
    return false;
}

} // namespace olv
