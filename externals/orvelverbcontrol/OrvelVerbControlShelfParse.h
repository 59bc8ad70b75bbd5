#pragma once
/** The filter descriptions of the control's filter messages (direct, room,
    early, cluster), parsed into a shelving-filter record. */

#include "dsp/dsp/filters/HLShelfParameters.h"
#include "platform/maxhost/MaxApi.h"

/** Parses a filter description into the record; true when a form matched
    (the record then holds the new values), false otherwise (untouched).

    The forms, tried in this order and chosen by the atom types alone (once
    chosen, a wrong keyword fails the whole parse):
    1. a symbol `hlshelf` or `params` then six numbers: G0 Gl Gm Gh fl fh;
    2. six numbers: G0 Gl Gm Gh fl fh;
    3. `gains` then four numbers: G0 Gl Gm Gh;
    4. `freqs` then two numbers: fl fh;
    5. `G0`, `Gl`, `Gm`, `Gh` (dB), `g0`, `gl`, `gm`, `gh` (power ratio v,
       stored as 10 log10(max(v, 2^-23)) dB), `fl` or `fh` (Hz), then a number.
    Further atoms are ignored. Integers and floats are numbers. Each stored
    value is clamped: G0 to -200..30 dB, Gl, Gm, Gh to -30..30 dB, fl and fh
    to 20..20000 Hz. A number that is not finite fails the parse.
    Thread: any (after the glue's start-up). */
bool parseHLShelfParameters (olv::HLShelfParameters& record, long ac, const t_atom* av);
