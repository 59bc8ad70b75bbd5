#pragma once
// The Resource Manager calls the legacy externals make, over resource forks
// stored beside a file on a POSIX file system: an AppleDouble sibling "._NAME"
// or a raw fork "NAME.rsrc". Open files form a chain; GetResource searches
// the current file, then the files opened before it. Main thread only.
#include <cstdint>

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
ResFileRefNum CurResFile (void);
/** Makes an open file current; an unknown reference is ignored with resFNotFound. */
void UseResFile (ResFileRefNum refNum);
/** Opens the fork that belongs to the file at path: "DIR/._NAME" when it is an
    AppleDouble file, else "PATH.rsrc". Makes it current. Returns its
    reference, or -1 with ResError() set (resFNotFound, mapReadErr, eofErr). */
ResFileRefNum OpenResForkOfFile (const char* path);
/** Reads the Finder file type of the AppleDouble sibling of path into type;
    returns 0, or resFNotFound when there is none. */
OSErr GetFinderTypeOfFile (const char* path, ResType* type);
/** A new handle holding the resource's bytes (without the length prefix);
    owned by its file until DetachResource. Null when absent (resNotFound). */
Handle GetResource (ResType type, int16_t id);
/** Hands the resource's handle to the caller, who disposes of it. */
void DetachResource (Handle h);
/** Closes the file, disposing of its handles not detached; the file opened
    before it becomes current when it was. */
void CloseResFile (ResFileRefNum refNum);
/** Result of the last call above. */
OSErr ResError (void);

/** A new handle of size bytes (zeroed), null when out of memory. */
Handle NewHandle (long size);
/** Size in bytes of a handle's block; 0 for null. */
long GetHandleSize (Handle h);
/** Frees a handle (null is ignored). */
void DisposeHandle (Handle h);

#ifdef __cplusplus
}
#endif
