#pragma once
// The viewer's number rules without host headers: the source yaw wrap, the
// clamps of the apertures, radii and colours, the names of the coordinate
// formats, and the default layouts of sources and loudspeakers written into
// packed x y z float arrays (x right, y front, z up, metres).

#include "dsp/common/String.h"
#include "dsp/geometry/Coordinates.h"

/** Wraps a source yaw in degrees into [-180, 180) by the exact floating
    remainder of (degrees + 180) over 360, minus 180 (540 gives -180, -190
    gives 170, 180 gives -180). False, out untouched, for NaN and +-inf.
    Thread: any. */
bool viewer_wrapyaw (float degrees, float& out) noexcept;

/** max with lo first, then min with hi: NaN gives lo. Thread: any. */
float viewer_clamp (float value, float lo, float hi) noexcept;

/** The aperture clamp, 10 to 180 degrees. */
inline float viewer_clampaperture (float degrees) noexcept { return viewer_clamp (degrees, 10.0f, 180.0f); }
/** The radius clamp, 0.2 to 30 metres. */
inline float viewer_clampradius (float metres) noexcept { return viewer_clamp (metres, 0.2f, 30.0f); }
/** A colour component clamped to 0..1. */
inline float viewer_clampcolour (float v) noexcept { return viewer_clamp (v, 0.0f, 1.0f); }

/** The name of a coordinate format for 0 xyz to 22 z; false and "none" for
    any other format. */
bool viewer_formatname (olv::Coordinates::Format format, olv::String& name);

/** Writes n points of the circle (point i at azimuth 360 i / n, distance 1,
    elevation 0) into xyz (3 n floats); n = 0 writes nothing. */
void viewer_defaultsourcespositions (float* xyz, unsigned n);
/** Writes the default layout of n loudspeakers (the usual layouts for 1 to
    8, the circle above) into xyz (3 n floats); n = 0 writes nothing. */
void viewer_defaultspeakerspositions (float* xyz, unsigned n);
/** Copies n points of three floats. */
void viewer_copypoints (float* destination, const float* source, unsigned n) noexcept;
