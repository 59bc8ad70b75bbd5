#pragma once
// The Core Foundation bundle calls the legacy externals make at set-up. A
// bundle is a loaded shared library with an info file "STEM.info" beside it
// (lines "key = value", written by the build); its identifier is the value of
// CFBundleIdentifier. Main thread only.
#include <cstdint>

#ifndef ORVEL_RESOURCES_API
/** The calls are exported by the library that holds the layer (libmax4api.so),
    so that every external shares one chain of open resource files. */
#define ORVEL_RESOURCES_API __attribute__ ((visibility ("default")))
#endif
#ifdef __cplusplus
extern "C" {
#endif

typedef const struct __CFString* CFStringRef;
typedef const void* CFTypeRef;
typedef struct __CFBundle* CFBundleRef;
typedef uint32_t CFStringEncoding;
typedef long CFIndex;
typedef unsigned char Boolean;

enum { kCFStringEncodingASCII = 0x0600 };

/** An interned, never freed string for a C text (what CFSTR gives). */
ORVEL_RESOURCES_API CFStringRef orvel_CFStringMakeConstant (const char* text);
#define CFSTR(text) orvel_CFStringMakeConstant ("" text "")

/** The key of the bundle's version ("CFBundleVersion"). */
extern ORVEL_RESOURCES_API const CFStringRef kCFBundleVersionKey;

/** The loaded library whose info file names this identifier, else null.
    Looks again at every call (libraries load and unload). */
ORVEL_RESOURCES_API CFBundleRef CFBundleGetBundleWithIdentifier (CFStringRef identifier);
/** The value of a key of the bundle's info file as a string, else null. */
ORVEL_RESOURCES_API CFTypeRef CFBundleGetValueForInfoDictionaryKey (CFBundleRef bundle, CFStringRef key);
/** Copies the text zero-terminated into buffer (bufferSize bytes); false when
    a character is not in the encoding (ASCII only) or the text does not fit. */
ORVEL_RESOURCES_API Boolean CFStringGetCString (CFStringRef s, char* buffer, CFIndex bufferSize, CFStringEncoding encoding);

#ifdef __cplusplus
}
#endif
