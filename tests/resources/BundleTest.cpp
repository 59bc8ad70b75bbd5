// Bundle lookup through an info file beside a loaded library.
#include "platform/resources/CoreFoundation.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{
namespace fs = std::filesystem;

// Gives a test its own copy of the probe library, in a new folder and loaded for the object's
// lifetime. A null info leaves the info file out, and the file's stem matches the library's, which
// is how the two are paired.
struct LoadedCopy
{
    explicit LoadedCopy (const char* info)
    {
        char tmpl[] = "/tmp/orvel_bundle_XXXXXX";
        folder = mkdtemp (tmpl);
        fs::copy_file (BUNDLE_PROBE, folder / "probe~.so");
        // The temporary stream is closed at the end of this statement, so the text is on disk
        // before dlopen runs.
        if (info != nullptr)
            std::ofstream (folder / "probe~.info") << info;
        handle = dlopen ((folder / "probe~.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    }
    ~LoadedCopy()
    {
        // Unload first, then delete the folder; the handle is null if dlopen failed.
        if (handle != nullptr)
            dlclose (handle);
        fs::remove_all (folder);
    }
    fs::path folder;
    void* handle = nullptr;
};

// Returns the version, or a different bracketed text for each stage that can fail, so one
// comparison shows how far the lookup got.
std::string versionOf (const char* identifier)
{
    CFBundleRef bundle = CFBundleGetBundleWithIdentifier (orvel_CFStringMakeConstant (identifier));
    if (bundle == nullptr)
        return "(no bundle)";
    auto version = static_cast<CFStringRef> (CFBundleGetValueForInfoDictionaryKey (bundle, kCFBundleVersionKey));
    char text[256];
    if (version == nullptr)
        return "(no key)";
    if (! CFStringGetCString (version, text, 256, kCFStringEncodingASCII))
        return "(no text)";
    return text;
}

TEST (Bundle, FindsTheLibraryByTheIdentifierOfItsInfoFile)
{
    LoadedCopy copy ("# made by the build\nCFBundleIdentifier = org.orvel.probe\nCFBundleVersion = 1.2.3\n");
    ASSERT_NE (copy.handle, nullptr);
    EXPECT_EQ (versionOf ("org.orvel.probe"), "1.2.3");
    EXPECT_EQ (versionOf ("org.orvel.other"), "(no bundle)");
}

TEST (Bundle, MissingInfoKeyOrTextFail)
{
    {
        LoadedCopy copy (nullptr);
        ASSERT_NE (copy.handle, nullptr);
        EXPECT_EQ (versionOf ("org.orvel.probe"), "(no bundle)");
    }
    {
        LoadedCopy copy ("CFBundleIdentifier = org.orvel.probe\n");
        EXPECT_EQ (versionOf ("org.orvel.probe"), "(no key)");
    }
    {
        // The byte 0xA5 is not ASCII: bundle and key are found, and only the conversion fails.
        LoadedCopy copy ("CFBundleIdentifier = org.orvel.probe\nCFBundleVersion = 1.0\xA5\n");
        EXPECT_EQ (versionOf ("org.orvel.probe"), "(no text)");
    }
    {
        // 256 digits and the terminator need 257 bytes, one more than the buffer in versionOf.
        LoadedCopy copy (("CFBundleIdentifier = org.orvel.probe\nCFBundleVersion = " + std::string (256, '9') + "\n").c_str());
        EXPECT_EQ (versionOf ("org.orvel.probe"), "(no text)");
    }
}

TEST (Bundle, CStringConversionKeepsToItsBuffer)
{
    char small[4] = "zzz";
    // "abcd" needs five bytes with its terminator, while "abc" fills the four exactly.
    EXPECT_FALSE (CFStringGetCString (CFSTR ("abcd"), small, 4, kCFStringEncodingASCII));
    EXPECT_TRUE (CFStringGetCString (CFSTR ("abc"), small, 4, kCFStringEncodingASCII));
    EXPECT_STREQ (small, "abc");
    // Text and buffer are those that just succeeded, so only the encoding can cause this refusal.
    EXPECT_FALSE (CFStringGetCString (CFSTR ("abc"), small, 4, 0x08000100));
    // This compares pointers: equal literals must give the same string object.
    EXPECT_EQ (CFSTR ("same"), CFSTR ("same"));
}
}
