#pragma once
// The Resource Manager calls the legacy externals make, over resource forks
// stored beside a file on a POSIX file system: an AppleDouble sibling "._NAME"
// or a raw fork "NAME.rsrc". Open files form a chain; GetResource searches
// the current file, then the files opened before it. Main thread only.
#include <cstdint>

#ifndef ORVEL_RESOURCES_API
/** The calls are exported by the library that holds the layer (libmax4api.so),
    so that every external shares one chain of open resource files. */
#define ORVEL_RESOURCES_API __attribute__ ((visibility ("default")))
#endif
#ifdef __cplusplus
extern "C" {
#endif

typedef char** Handle;
typedef int16_t OSErr;
typedef uint32_t ResType;
typedef int16_t ResFileRefNum;

enum
{
    noErr = 0,
    eofErr = -39,        ///< the fork or sibling is shorter than its layout says
    resNotFound = -192,  ///< no resource of that type and id
    resFNotFound = -193, ///< no resource fork for the file
    mapReadErr = -199,   ///< the map is not a valid resource map
    memFullErr = -108
};

/** The current resource file; 0 (no resources) when none is open. */
ORVEL_RESOURCES_API ResFileRefNum CurResFile (void);
/** Makes an open file current; an unknown reference is ignored with resFNotFound. */
ORVEL_RESOURCES_API void UseResFile (ResFileRefNum refNum);
/** Opens the fork that belongs to the file at path: "DIR/._NAME" when it is an
    AppleDouble file, else "PATH.rsrc". Makes it current. Returns its
    reference, or -1 with ResError() set (resFNotFound, mapReadErr, eofErr). */
ORVEL_RESOURCES_API ResFileRefNum OpenResForkOfFile (const char* path);
/** Reads the Finder file type of the AppleDouble sibling of path into type;
    returns 0, or resFNotFound when there is none. */
ORVEL_RESOURCES_API OSErr GetFinderTypeOfFile (const char* path, ResType* type);
/** A new handle holding the resource's bytes (without the length prefix);
    owned by its file until DetachResource. Null when absent (resNotFound). */
ORVEL_RESOURCES_API Handle GetResource (ResType type, int16_t id);
/** Hands the resource's handle to the caller, who disposes of it. */
ORVEL_RESOURCES_API void DetachResource (Handle h);
/** Closes the file, disposing of its handles not detached; the file opened
    before it becomes current when it was. */
ORVEL_RESOURCES_API void CloseResFile (ResFileRefNum refNum);
/** Result of the last call above. */
ORVEL_RESOURCES_API OSErr ResError (void);

/** A new handle of size bytes (zeroed), null when out of memory. */
ORVEL_RESOURCES_API Handle NewHandle (long size);
/** Size in bytes of a handle's block; 0 for null. */
ORVEL_RESOURCES_API long GetHandleSize (Handle h);
/** Frees a handle (null is ignored). */
ORVEL_RESOURCES_API void DisposeHandle (Handle h);

#ifdef __cplusplus
}
#endif
