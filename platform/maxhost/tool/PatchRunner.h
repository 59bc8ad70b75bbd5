#pragma once
// Runs a patch file statement by statement (see README.md for the format).

#include "platform/maxhost/Host.h"

#include <deque>
#include <map>
#include <string>
#include <vector>

namespace maxhost
{
class PatchRunner
{
public:
    /** Runs the file; on the first error writes "PATCH:LINE: why" to standard
        error and returns false. */
    bool run (const std::string& path);

private:
    struct Timed
    {
        double frame; ///< due before the first vector starting at or after it
        int line;
        t_object* target;
        std::vector<t_atom> atoms;
    };

    bool statement (const std::vector<t_atom>& a);
    bool fail (const std::string& why);
    t_object* lookup (const t_atom& id);
    bool runDsp (double seconds);
    /** Vectors to run (at most left) before the next timed message is due. */
    long long vectorsBeforeNextMessage (long long left) const;

    std::string path;
    int line = 0;
    std::map<std::string, t_object*> ids;
    std::deque<Timed> pending; ///< the at messages not yet sent
    bool pendingSorted = true;  ///< whether pending is in time order
};
} // namespace maxhost
