#pragma once
/** Position messages: an optional 1-based index, an optional coordinate
    format symbol and numbers, read into olv::Point3 positions (x right,
    y front, z up, metres; azimuths in navigation degrees, 0 to the front,
    positive clockwise). A position whose numbers cannot be read is never
    changed. The object is used only to post messages. Thread: main. */

#include "platform/maxhost/MaxApi.h"

#include "dsp/geometry/Coordinates.h"
#include "dsp/geometry/Point3.h"
#include "dsp/geometry/Point3Array.h"

/** The format of one of the 23 format symbols; false (format untouched) otherwise. */
bool orvelmax_getcoordinatesformat (t_symbol* s, olv::Coordinates::Format& format);
/** Reads the numbers of one position in a format and applies them (relative
    formats change the given position). False, position unchanged, when the
    atoms do not hold the numbers. */
bool orvelmax_readcoordinates (olv::Point3& position, olv::Coordinates::Format format, long ac, const t_atom* av);
/** Parses a source message: [index] [format] numbers. */
bool orvelmax_parsesourcewithformat (t_object* x, long numSources, long ac, const t_atom* av, long& sourceIndex,
                                     olv::Point3& position, olv::Coordinates::Format& format);
bool orvelmax_parsesource (t_object* x, long numSources, long ac, const t_atom* av, long& sourceIndex,
                           olv::Point3& position);
/** Parses a speaker message: [index] [format] numbers; the index stays when none is given. */
bool orvelmax_parsespeaker (t_object* x, long numSpeakers, long ac, const t_atom* av, olv::Point3& position,
                            long& speakerIndex);
/** Parses a speakers message: [format] then the numbers of every loudspeaker.
    May throw the library's "out of memory" exception when the list grows. */
bool orvelmax_parsespeakerswithformat (t_object* x, long numSpeakers, long ac, const t_atom* av,
                                       olv::Point3Array& positions, olv::Coordinates::Format& format);
bool orvelmax_parsespeakers (t_object* x, long numSpeakers, long ac, const t_atom* av, olv::Point3Array& positions);
