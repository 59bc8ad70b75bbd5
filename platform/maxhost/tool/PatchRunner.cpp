// The statements of a patch file: obj, connect, send, at, dialog, dsp, wait.

#include "PatchRunner.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iostream>
#include <sys/stat.h>

namespace maxhost
{
namespace
{
// Reads a patch line by line, parses each line into atoms and carries out the statement named by
// the first one, stopping at the first error. Created objects are stored in ids, where connect,
// send and at find them again. An at statement only queues a message in pending; the next dsp
// statement sorts that queue and splits its run of vectors so that each message goes out between
// two of them.
bool isNumber (const t_atom& a)
{
    return a.a_type == A_LONG || a.a_type == A_FLOAT;
}

// Ids are compared as text, so a number can serve as an id as well as a word.
std::string idText (const t_atom& a)
{
    return atomToText (a);
}

// Needs at least one atom; run skips empty lines before it gets here.
bool isAtStatement (const std::vector<t_atom>& a)
{
    return a[0].a_type == A_SYM && std::string (a[0].a_w.w_sym->s_name) == "at";
}
} // namespace

// Returns false in every case, so a caller can report and leave with one return statement.
bool PatchRunner::fail (const std::string& why)
{
    std::cerr << path << ":" << line << ": " << why << std::endl;
    return false;
}

t_object* PatchRunner::lookup (const t_atom& id)
{
    auto it = ids.find (idText (id));
    return it != ids.end() ? it->second : nullptr;
}

bool PatchRunner::run (const std::string& file)
{
    path = file;
    // A folder would read as an empty patch, and a FIFO would block the open.
    struct stat st {};
    // When stat itself fails, the check is passed over and the open below reports the problem.
    if (::stat (file.c_str(), &st) == 0 && ! S_ISREG (st.st_mode))
    {
        std::cerr << file << (S_ISDIR (st.st_mode) ? ": is a folder" : ": is not a regular file") << std::endl;
        return false;
    }
    std::ifstream in (file, std::ios::binary);
    if (! in)
    {
        std::cerr << file << ": cannot open the patch" << std::endl;
        return false;
    }
    std::string text;
    while (std::getline (in, text))
    {
        ++line;
        // The binary open keeps the carriage return of a CRLF line end, which would otherwise
        // reach the parser.
        if (! text.empty() && text.back() == '\r')
            text.pop_back();
        ParsedAtoms p = parseAtoms (text, true);
        if (! p.error.empty())
            return fail ("bad statement: " + p.error);
        if (p.atoms.empty())
            continue;
        for (const t_atom& a : p.atoms)
            if (a.a_type == A_COMMA || a.a_type == A_SEMI)
                return fail ("bad statement: bare , or ;");
        if (! statement (p.atoms))
            return false;
        // An at statement only joins the timed list: nothing new to run.
        if (! isAtStatement (p.atoms))
            runUntilIdle();
    }
    stopChain();
    return true;
}

// A false result means fail has already written the message, so the caller just stops. Each branch
// checks the atom count before it reads an atom by index.
bool PatchRunner::statement (const std::vector<t_atom>& a)
{
    // A first atom that is not a symbol leaves word empty, so no branch matches and the last line
    // reports the atom's own text.
    const std::string word = a[0].a_type == A_SYM ? a[0].a_w.w_sym->s_name : "";
    const size_t n = a.size();
    if (word == "obj")
    {
        if (n < 3 || a[2].a_type != A_SYM)
            return fail ("bad statement: obj ID CLASS ARGS...");
        const std::string id = idText (a[1]);
        if (ids.count (id) != 0)
            return fail ("bad id: " + id + " is already used");
        std::string why;
        // The class name is passed as the first atom, followed by its arguments: "obj a foo 1" has
        // n = 4 and passes 2 atoms.
        t_object* x = createObject (static_cast<long> (n - 2), a.data() + 2, &why);
        if (x == nullptr)
            return fail (why);
        ids[id] = x;
        return true;
    }
    if (word == "connect")
    {
        if (n != 5 || a[2].a_type != A_LONG || a[4].a_type != A_LONG)
            return fail ("bad statement: connect ID OUTLET ID INLET");
        t_object* from = lookup (a[1]);
        t_object* to = lookup (a[3]);
        if (from == nullptr || to == nullptr)
            return fail ("bad id: " + idText (from == nullptr ? a[1] : a[3]));
        std::string why;
        if (! connect (from, static_cast<long> (a[2].a_w.w_long), to, static_cast<long> (a[4].a_w.w_long), &why))
            return fail ("bad index: " + why);
        return true;
    }
    if (word == "send")
    {
        if (n < 3)
            return fail ("bad statement: send ID [INLET] SELECTOR ATOMS...");
        t_object* x = lookup (a[1]);
        if (x == nullptr)
            return fail ("bad id: " + idText (a[1]));
        size_t first = 2;
        long inlet = 0;
        // A leading integer is an inlet only when something follows it. "send x 1 bang" sends bang
        // to inlet 1, while "send x 5" sends the 5 itself to inlet 0.
        if (a[2].a_type == A_LONG && n > 3)
        {
            inlet = static_cast<long> (a[2].a_w.w_long);
            first = 3;
            if (inlet < 0 || inlet >= getInletCount (x))
                return fail ("bad index: no inlet " + std::to_string (inlet));
        }
        sendAtoms (x, inlet, static_cast<long> (n - first), a.data() + first);
        return true;
    }
    if (word == "at")
    {
        if (n < 4 || ! isNumber (a[1]))
            return fail ("bad statement: at SECONDS ID SELECTOR ATOMS...");
        const double seconds = atom_getfloat (&a[1]);
        t_object* x = lookup (a[2]);
        if (x == nullptr)
            return fail ("bad id: " + idText (a[2]));
        const double frame = seconds * sys_getsr();
        // The time counts from frame 0 of the chain, not from this statement. A NaN would slip
        // through the comparison, hence the separate finite test; a time equal to the current
        // frame is accepted.
        if (! std::isfinite (seconds) || frame < static_cast<double> (getChainFrames()))
            return fail ("bad statement: time " + atomToText (a[1]) + " s is in the past");
        // Sorted once, when the next dsp statement starts.
        pending.push_back ({ frame, line, x, std::vector<t_atom> (a.begin() + 3, a.end()) });
        pendingSorted = false;
        return true;
    }
    if (word == "dialog")
    {
        if (n != 2 || a[1].a_type != A_SYM)
            return fail ("bad statement: dialog FILE or dialog cancel");
        if (std::string (a[1].a_w.w_sym->s_name) == "cancel")
            pushDialogCancel();
        else
            pushDialogReply (a[1].a_w.w_sym->s_name);
        return true;
    }
    if (word == "dsp")
    {
        // Written as a negated >= so that NaN is refused too. Infinity passes here and is stopped
        // by the frame limit in runDsp.
        if (n != 2 || ! isNumber (a[1]) || ! (atom_getfloat (&a[1]) >= 0.0))
            return fail ("bad statement: dsp SECONDS");
        return runDsp (atom_getfloat (&a[1]));
    }
    if (word == "wait")
    {
        if (n != 2 || ! isNumber (a[1]) || ! (atom_getfloat (&a[1]) >= 0.0) || ! std::isfinite (atom_getfloat (&a[1])))
            return fail ("bad statement: wait SECONDS");
        waitRealTime (atom_getfloat (&a[1]));
        return true;
    }
    return fail ("bad statement: " + (word.empty() ? atomToText (a[0]) : word));
}

// With start 0, vectors of 64 and a message at frame 100, the guess is ceil(100 / 64) = 2. Two
// vectors run, and the message goes out before the one that starts at frame 128.
long long PatchRunner::vectorsBeforeNextMessage (long long left) const
{
    constexpr long long kMaxRun = 1 << 20; // vectors per hand-off at most
    left = std::min (left, kMaxRun);
    if (pending.empty())
        return left;
    // The first vector k (from now) that starts at or after the message's frame.
    const long long start = getChainFrames();
    const long long vs = sys_getblksize();
    const double frame = pending.front().frame;
    const double guess = std::ceil ((frame - static_cast<double> (start)) / static_cast<double> (vs));
    // Returning here also keeps a huge guess from being cast to an integer it does not fit.
    if (! (guess < static_cast<double> (left)))
        return left;
    // At least 1, so a hand-off is never asked for zero vectors while some are left.
    long long k = std::max (1LL, static_cast<long long> (guess));
    // The two loops correct a guess that floating-point rounding put off by a vector: down while
    // an earlier start already reaches the frame, up while this one falls short.
    while (k > 1 && static_cast<double> (start + (k - 1) * vs) >= frame)
        --k;
    while (k < left && static_cast<double> (start + k * vs) < frame)
        ++k;
    return k;
}

bool PatchRunner::runDsp (double seconds)
{
    const long vs = sys_getblksize();
    const double frames = std::round (seconds * sys_getsr());
    // Also catches infinity, whose cast to long long below would be undefined.
    if (frames > 1e12)
        return fail ("bad statement: dsp time too long");
    // Rounds up to whole vectors: 1 s at 44100 Hz with vectors of 64 gives 690 vectors, or 44160
    // frames.
    const long long vectors = (static_cast<long long> (frames) + vs - 1) / vs;
    setPlannedFrames (vectors * vs);
    if (! startChain())
        return fail ("the signal chain cannot start (signal loop)");
    // By time, and by line among messages due at the same time.
    if (! pendingSorted)
        std::stable_sort (pending.begin(), pending.end(),
                          [] (const Timed& p, const Timed& q) { return p.frame < q.frame; });
    // Taking messages from the front keeps the order, so only a new at statement makes another
    // sort necessary.
    pendingSorted = true;
    // Messages due after the start of the last vector stay in pending for a later dsp statement.
    for (long long v = 0; v < vectors;)
    {
        // Messages due at or before this vector's start run first, in line order.
        const double now = static_cast<double> (getChainFrames());
        while (! pending.empty() && pending.front().frame <= now)
        {
            const Timed t = std::move (pending.front());
            pending.pop_front();
            // A timed message to an object without inlets is dropped silently, whereas send
            // reports an error when an explicit inlet does not exist.
            if (getInletCount (t.target) > 0)
                sendAtoms (t.target, 0, static_cast<long> (t.atoms.size()), t.atoms.data());
        }
        // The vectors up to the next message's start run in one hand-off, which
        // ends early when they leave work to the main thread.
        const long ran = runVectorsUntilWork (static_cast<long> (vectorsBeforeNextMessage (vectors - v)));
        // Without the minimum of 1, a hand-off that ran nothing would leave v unchanged and the
        // loop would not end.
        v += std::max (ran, 1L); // a chain that cannot restart runs nothing, as before
        runUntilIdle();
    }
    stopChain();
    setPlannedFrames (0);
    return true;
}
} // namespace maxhost
