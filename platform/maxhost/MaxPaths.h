#pragma once
/** Paths and file dialogs. A path id names a folder; names are POSIX. The
    headless host answers dialogs with the replies a script gave (test API,
    or the patch statement `dialog FILE` / `dialog cancel`). Thread: main. */

#include "platform/maxhost/MaxTypes.h"

MAXAPI_BEGIN

/** Size of a full path buffer, terminating zero included. */
#define MAX_PATH_CHARS 4096
/** Size of a file name buffer of the dialogs, terminating zero included. */
#define MAX_FILENAME_CHARS 512

/** Finds a file: an absolute name as is, else in the patch folder, then on
    the search path. On success returns 0, rewrites name to the bare file
    name, sets *outvol to its folder's path id and *outtype to the type its
    extension gives ('JSON', 'TEXT', 'WAVE', 'AIFF' or 0). numtypes > 0 keeps
    only files of the listed types. Non-zero when not found. */
MAXAPI_EXPORT short locatefile_extended(char* name, short* outvol, t_fourcc* outtype,
                                        const t_fourcc* filetypelist, short numtypes);
/** Joins folder and file into name (MAX_PATH_CHARS); non-zero when the file
    does not exist, the path id is unknown or the result is too long. */
MAXAPI_EXPORT short path_topathname(short path, const char* file, char* name);
/** The same without checking that the file exists. */
MAXAPI_EXPORT short path_topotentialname(short path, const char* file, char* name, short check);
/** Open dialog: the next scripted reply (an existing file) gives its name
    (MAX_FILENAME_CHARS), folder id and type and returns 0; else 1 (cancel). */
MAXAPI_EXPORT short open_dialog(char* name, short* volptr, t_fourcc* typeptr, const t_fourcc* types,
                                short ntypes);
/** Save dialog: name holds the proposed name on entry; the next scripted
    reply (in an existing folder) gives the chosen name and folder and returns
    0; else 1 (cancel). */
MAXAPI_EXPORT short saveasdialog_extended(char* name, short* vol, t_fourcc* type, const t_fourcc* typelist,
                                          short numtypes);

MAXAPI_END
