// Bundles as loaded libraries with an info file beside them; see CoreFoundation.h.
#include "platform/resources/CoreFoundation.h"

#include <link.h>

#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct __CFString
{
    // Held in a heap object of its own, so the address handed out as a CFStringRef stays put while
    // the maps that own it grow.
    std::string text;
};

struct __CFBundle
{
    std::string library;
    std::map<std::string, std::string> info;
    // Strings already handed out for keys of info, kept here so that their pointers outlive the
    // call that returned them.
    std::map<std::string, std::unique_ptr<__CFString>> values;
};

namespace
{
// Built on first use, since kCFBundleVersionKey below calls in during static initialisation.
// Nothing erases an entry, so a constant's pointer holds until the table is destroyed at exit.
std::map<std::string, std::unique_ptr<__CFString>>& constants()
{
    static std::map<std::string, std::unique_ptr<__CFString>> table;
    return table;
}

std::map<std::string, std::unique_ptr<__CFBundle>>& bundles()
{
    static std::map<std::string, std::unique_ptr<__CFBundle>> table; // by library path
    return table;
}

std::string trim (const std::string& s)
{
    const size_t b = s.find_first_not_of (" \t\r");
    if (b == std::string::npos)
        return {};
    return s.substr (b, s.find_last_not_of (" \t\r") - b + 1);
}

// "DIR/STEM.EXT" -> "DIR/STEM.info"; empty when the name has no folder part.
std::string infoPathOf (const std::string& library)
{
    const size_t slash = library.find_last_of ('/');
    if (slash == std::string::npos)
        return {};
    // A dot counts as the start of an extension only after the last slash: "/a/libx.so" gives
    // "/a/libx.info", while "/a.b/libx" keeps its whole name and gives "/a.b/libx.info".
    const size_t dot = library.find_last_of ('.');
    const std::string stem = dot != std::string::npos && dot > slash ? library.substr (0, dot) : library;
    return stem + ".info";
}

bool readInfo (const std::string& path, std::map<std::string, std::string>& info)
{
    std::ifstream in (path);
    if (! in)
        return false;
    std::string line;
    while (std::getline (in, line))
    {
        // The split is at the first '=', so "k = a=b" gives key "k" and value "a=b". Blank lines,
        // lines starting with '#' and lines without '=' are skipped; a repeated key keeps its last
        // value.
        const size_t eq = line.find ('=');
        if (eq == std::string::npos || trim (line).empty() || trim (line)[0] == '#')
            continue;
        info[trim (line.substr (0, eq))] = trim (line.substr (eq + 1));
    }
    return true;
}

int collectLibrary (dl_phdr_info* phdr, size_t, void* out)
{
    // Objects reported without a name, as the main program usually is, have no path to look beside
    // and are left out.
    if (phdr->dlpi_name != nullptr && *phdr->dlpi_name != 0)
        static_cast<std::vector<std::string>*> (out)->push_back (phdr->dlpi_name);
    // Zero tells dl_iterate_phdr to go on; another value would end the walk at this library.
    return 0;
}
}

extern "C" {

CFStringRef orvel_CFStringMakeConstant (const char* text)
{
    auto& slot = constants()[text == nullptr ? "" : text];
    if (! slot)
        slot.reset (new __CFString { text == nullptr ? "" : text });
    return slot.get();
}

const CFStringRef kCFBundleVersionKey = orvel_CFStringMakeConstant ("CFBundleVersion");

CFBundleRef CFBundleGetBundleWithIdentifier (CFStringRef identifier)
{
    if (identifier == nullptr)
        return nullptr;
    std::vector<std::string> libraries;
    // Only the names are gathered during the walk; the info files are read after it has ended.
    dl_iterate_phdr (collectLibrary, &libraries);
    for (const auto& library : libraries)
    {
        std::map<std::string, std::string> info;
        const std::string infoPath = infoPathOf (library);
        if (infoPath.empty() || ! readInfo (infoPath, info))
            continue;
        auto found = info.find ("CFBundleIdentifier");
        if (found == info.end() || found->second != identifier->text)
            continue;
        // One bundle object per library path, reused by later look-ups, so the same library gives
        // the same CFBundleRef.
        auto& bundle = bundles()[library];
        if (! bundle)
            bundle.reset (new __CFBundle { library, {}, {} });
        // The freshly read info replaces the old one, so an edited file shows at the next look-up.
        // The strings in values are left alone here.
        bundle->info = std::move (info);
        return bundle.get();
    }
    return nullptr;
}

CFTypeRef CFBundleGetValueForInfoDictionaryKey (CFBundleRef bundle, CFStringRef key)
{
    if (bundle == nullptr || key == nullptr)
        return nullptr;
    auto found = bundle->info.find (key->text);
    if (found == bundle->info.end())
        return nullptr;
    auto& value = bundle->values[key->text];
    // An unchanged value gives the same pointer again. When the info text has changed, the old
    // string is freed, so a pointer from an earlier call for this key ends here.
    if (! value || value->text != found->second)
        value.reset (new __CFString { found->second });
    return value.get();
}

Boolean CFStringGetCString (CFStringRef s, char* buffer, CFIndex bufferSize, CFStringEncoding encoding)
{
    if (s == nullptr || buffer == nullptr || bufferSize <= 0 || encoding != kCFStringEncodingASCII)
        return 0;
    // The terminator needs a byte too: "1.20" fits a buffer of 5 but not one of 4.
    if (s->text.size() >= size_t (bufferSize))
        return 0;
    // A zero byte inside the text would cut the C string short, so it fails like a non-ASCII
    // character. The check runs before the copy, so a failure leaves the buffer untouched.
    for (unsigned char c : s->text)
        if (c == 0 || c > 0x7F)
            return 0;
    std::memcpy (buffer, s->text.c_str(), s->text.size() + 1);
    return 1;
}
}
