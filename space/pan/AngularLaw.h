#pragma once

// The angular panning law: a source between the two loudspeakers that
// surround it in angle, with a cosine/sine (constant-power) law.

#include "dsp/geometry/Point3.h"

namespace Vort
{
namespace AngularLaw
{
/** One loudspeaker of the angle table: its angle atan2f (y, x) in radians
    (mathematical convention, -pi..pi) and its output channel. */
struct Entry
{
    float angle = 0.0f;
    unsigned speaker = 0;
};

/** Fills entries (room for n) with the loudspeakers in ascending angle order
    and returns how many it holds. Elevation and distance are ignored. When
    two loudspeakers have exactly the same angle the later one replaces the
    earlier, which never receives a gain. Never allocates. */
unsigned buildTable (const olv::Point3* speakers, unsigned n, Entry* entries) noexcept;

/** The numOutputs gains of a source at p: cos t on the lower and sin t on the
    upper loudspeaker of the arc that holds the source's angle (the arc from
    the largest angle round to the smallest when it lies outside them), t
    moving linearly in angle from 0 to pi/2 along the arc. One output: gain
    1. A table of one entry (every loudspeaker at one angle): gain 1 on it.
    A source at the origin has angle 0. Never allocates. */
void computeGains (const Entry* entries, unsigned count, unsigned numOutputs, const olv::Point3& p,
                   float* gains) noexcept;
} // namespace AngularLaw
} // namespace Vort
