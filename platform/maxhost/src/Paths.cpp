// Path ids, file lookup and the scripted file dialogs.

#include "HostInternal.h"

#include <cctype>
#include <cstring>
#include <deque>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace maxhost::detail
{
namespace
{
// Maps folders to small numeric ids, finds files by name and answers file dialogs from a scripted
// queue instead of asking a user. Lookups and dialogs split a full path into a file name and a
// folder id, and the path functions join the two again. The folder table and the reply queue are
// one process-wide state without a lock. The C entry points return 0 for success and 1 for failure
// or cancel.
struct PathState
{
    // Entries are not removed or reordered, so an id stays good for the life of the process.
    std::vector<std::string> folders; // path id = index + 1
    // Answers are used first in, first out; an empty optional stands for a cancelled dialog.
    std::deque<std::optional<std::string>> dialogReplies;
};

PathState& paths()
{
    static PathState* p = new PathState;
    return *p;
}

bool exists (const std::string& p, bool folder)
{
    struct stat st;
    return ::stat (p.c_str(), &st) == 0 && (folder ? S_ISDIR (st.st_mode) : S_ISREG (st.st_mode));
}

// Gives a known folder its old id and appends a new one. Folders are compared as text, so "/a" and
// "/a/" would get different ids.
short pathId (const std::string& folder)
{
    auto& f = paths().folders;
    for (size_t i = 0; i < f.size(); ++i)
        if (f[i] == folder)
            return static_cast<short> (i + 1);
    // Keeps ids within a 16-bit short. 0 is not a valid id: folderOf returns null for it.
    if (f.size() >= 32000)
        return 0;
    f.push_back (folder);
    return static_cast<short> (f.size());
}

// The pointer goes into the vector, so it can dangle once pathId adds a folder.
const std::string* folderOf (short id)
{
    auto& f = paths().folders;
    return id >= 1 && static_cast<size_t> (id) <= f.size() ? &f[static_cast<size_t> (id - 1)] : nullptr;
}

// Puts the working folder before a relative path without resolving "..", links or doubled slashes.
// If the working folder cannot be read, the path comes back unchanged.
std::string absolute (const std::string& p)
{
    if (! p.empty() && p[0] == '/')
        return p;
    char cwd[MAX_PATH_CHARS];
    if (::getcwd (cwd, sizeof cwd) == nullptr)
        return p;
    return std::string (cwd) + "/" + p;
}

// Expects a path with a slash: "/a/b.txt" gives "/a" and "b.txt". For "/b.txt" the folder would
// come out empty, so it is set to "/".
void split (const std::string& full, std::string& folder, std::string& file)
{
    const size_t slash = full.find_last_of ('/');
    folder = slash == 0 ? "/" : full.substr (0, slash);
    file = full.substr (slash + 1);
}

// Derives the type from the extension alone, ignoring case, so "Take.AIF" gives AIFF. An unknown
// or missing extension gives 0.
t_fourcc typeOf (const std::string& file)
{
    const size_t dot = file.find_last_of ('.');
    std::string ext = dot == std::string::npos ? "" : file.substr (dot + 1);
    // tolower is undefined for negative values, hence the cast for characters outside ASCII.
    for (char& c : ext)
        c = static_cast<char> (std::tolower (static_cast<unsigned char> (c)));
    auto code = [] (const char* s) {
        // Packs four characters with the first in the highest byte: "TEXT" becomes 0x54455854.
        return (t_fourcc (static_cast<unsigned char> (s[0])) << 24) | (t_fourcc (static_cast<unsigned char> (s[1])) << 16)
               | (t_fourcc (static_cast<unsigned char> (s[2])) << 8) | t_fourcc (static_cast<unsigned char> (s[3]));
    };
    if (ext == "json")
        return code ("JSON");
    if (ext == "txt" || ext == "xml" || ext == "coll")
        return code ("TEXT");
    if (ext == "wav")
        return code ("WAVE");
    if (ext == "aif" || ext == "aiff")
        return code ("AIFF");
    return 0;
}

// A missing or empty list accepts everything, including type 0; otherwise the type must be in the
// list.
bool typeAllowed (t_fourcc t, const t_fourcc* list, short n)
{
    if (n <= 0 || list == nullptr)
        return true;
    for (short i = 0; i < n; ++i)
        if (list[i] == t)
            return true;
    return false;
}

// The id must be valid even when file is absolute and the folder goes unused. On failure name is
// left untouched; on success it receives up to MAX_PATH_CHARS bytes with the terminator.
short join (short path, const char* file, char* name, bool mustExist)
{
    const std::string* folder = folderOf (path);
    if (folder == nullptr || file == nullptr || name == nullptr)
        return 1;
    // The root folder already ends in a slash, so no second one is added.
    const std::string full = file[0] == '/' ? std::string (file) : (*folder == "/" ? "/" : *folder + "/") + file;
    if (full.size() + 1 > MAX_PATH_CHARS || (mustExist && ! exists (full, false)))
        return 1;
    std::memcpy (name, full.c_str(), full.size() + 1);
    return 0;
}

/** The next scripted reply as folder and file, or nothing (cancel). */
bool nextReply (std::string& folder, std::string& file, bool mustExist)
{
    auto& replies = paths().dialogReplies;
    if (replies.empty())
        return false;
    std::optional<std::string> r = replies.front();
    // The reply is used up even if the checks below, or the caller's type check, then refuse it.
    replies.pop_front();
    if (! r || r->empty())
        return false;
    split (absolute (*r), folder, file);
    // Callers copy the file name unchecked, so this bounds what they write to MAX_FILENAME_CHARS
    // with the terminator.
    if (file.empty() || file.size() + 1 > MAX_FILENAME_CHARS)
        return false;
    // Opening needs the file itself; saving needs just its folder, since the file may be new.
    return mustExist ? exists (folder + "/" + file, false) : exists (folder, true);
}
} // namespace

// Drops unused replies but keeps the folder table, so path ids handed out earlier still work.
void resetPaths()
{
    paths().dialogReplies.clear();
}
} // namespace maxhost::detail

namespace maxhost
{
// The path is not checked here but when a dialog takes it; an empty one then counts as a cancel.
void pushDialogReply (const std::string& file)
{
    detail::paths().dialogReplies.push_back (file);
}

void pushDialogCancel()
{
    detail::paths().dialogReplies.push_back (std::nullopt);
}

// Lists the places to look, in order of preference: the patch folder, then the search path. An
// absolute name stands alone. Whether the files exist is left to the caller.
std::vector<std::string> fileCandidates (const std::string& name)
{
    std::vector<std::string> candidates;
    if (! name.empty() && name[0] == '/')
        candidates.push_back (name);
    else
    {
        if (! getPatchFolder().empty())
            candidates.push_back (detail::absolute (getPatchFolder()) + "/" + name);
        for (const std::string& dir : getSearchPath())
            candidates.push_back (detail::absolute (dir) + "/" + name);
    }
    return candidates;
}
} // namespace maxhost

using namespace maxhost::detail;

extern "C" {

// On success name is overwritten with the bare file name and the folder goes to outvol. With a
// search folder "/lib", "sub/a.txt" becomes "a.txt" and the id of "/lib/sub". On failure the
// outputs are unchanged.
short locatefile_extended (char* name, short* outvol, t_fourcc* outtype, const t_fourcc* filetypelist, short numtypes)
{
    if (name == nullptr || name[0] == '\0')
        return 1;
    const std::string wanted = name;
    const std::vector<std::string> candidates = maxhost::fileCandidates (wanted);
    for (const std::string& c : candidates)
    {
        std::string folder, file;
        split (c, folder, file);
        const t_fourcc type = typeOf (file);
        // A file of an unwanted type does not end the search; a later folder may hold one that
        // fits.
        if (! exists (c, false) || ! typeAllowed (type, filetypelist, numtypes) || c.size() + 1 > MAX_PATH_CHARS)
            continue;
        std::memcpy (name, file.c_str(), file.size() + 1); // never longer than what was given
        if (outvol != nullptr)
            *outvol = pathId (folder);
        if (outtype != nullptr)
            *outtype = type;
        return 0;
    }
    return 1;
}

// Fails unless the result is an existing regular file.
short path_topathname (short path, const char* file, char* name)
{
    return join (path, file, name, true);
}

// With check 0 the file need not exist, so a path can be built for a file yet to be written.
short path_topotentialname (short path, const char* file, char* name, short check)
{
    return join (path, file, name, check != 0);
}

// A cancel, a missing file and a type outside the list all return 1. The name buffer needs room
// for MAX_FILENAME_CHARS.
short open_dialog (char* name, short* volptr, t_fourcc* typeptr, const t_fourcc* types, short ntypes)
{
    std::string folder, file;
    if (name == nullptr || ! nextReply (folder, file, true) || ! typeAllowed (typeOf (file), types, ntypes))
        return 1;
    std::memcpy (name, file.c_str(), file.size() + 1);
    if (volptr != nullptr)
        *volptr = pathId (folder);
    if (typeptr != nullptr)
        *typeptr = typeOf (file);
    return 0;
}

short saveasdialog_extended (char* name, short* vol, t_fourcc* type, const t_fourcc* typelist, short numtypes)
{
    std::string folder, file;
    if (name == nullptr || ! nextReply (folder, file, false))
        return 1;
    std::memcpy (name, file.c_str(), file.size() + 1);
    if (vol != nullptr)
        *vol = pathId (folder);
    // Reports the first type the caller offered and falls back on the extension when the list is
    // empty.
    if (type != nullptr)
        *type = numtypes > 0 && typelist != nullptr ? typelist[0] : typeOf (file);
    return 0;
}

} // extern "C"
