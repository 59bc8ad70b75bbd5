#pragma once
// The snapshot files of the control's viewer: where a named one lives and
// the version text written into it.

#include "dsp/common/String.h"

/** The full path of the snapshot file named in a readsnapshot or
    writesnapshot message: a text starting with "/" unchanged, any other
    joined to the user's home folder (olv::File::joinPath). */
olv::String viewer_getsnapshotpath (const olv::String& text);

/** The version written into snapshot files: "4.9.2". */
olv::String viewer_getversiontext();
