#pragma once
// The viewer glue of orvelverb~.control: the messages that move or describe
// sources, loudspeakers, the listener, areas, anchors and snapshots, the
// updates that carry every change to the plane view on the main thread, the
// setters and the array getter of the viewer attributes.
//
// Indices are 1-based in messages and 0-based here. Message handlers run on
// the thread that delivers the message and never touch the plane view: they
// store what they must and start updates (defer_medium), whose apply steps
// run on the main thread, store their values, call the view and notify
// `modified`. Attribute setters run on the main thread (low-priority
// deferred set). Nothing is locked.

#include "externals/orvelverbcontrol/OrvelVerbControlObject.h"
#include "externals/orvelverbcontrol/OrvelVerbControlViewerMath.h"

#include "dsp/geometry/Coordinates.h"
#include "dsp/geometry/Point3.h"
#include "dsp/geometry/Point3Array.h"

#include <string>

//==============================================================================
// Atom reading
/** A long converted to float, a float narrowed, any other atom 0. */
float viewer_atomtofloat (const t_atom* a);
/** On for a float unequal to 0.0 or a long unequal to 0; off for any other atom. */
bool viewer_atomtoflag (const t_atom* a);
/** xsnapshot's names: a symbol's text, a number's text as a float, else "". */
std::string viewer_atomtoname (const t_atom* a);
/** Four atoms read as numbers into r g b a. */
void viewer_atomstorgba (const t_atom* av, float rgba[4]);

//==============================================================================
// State and position messages
bool viewer_source (t_orvelverb_control* x, t_symbol* s, long ac, t_atom* av);
bool viewer_speaker (t_orvelverb_control* x, t_symbol* s, long ac, t_atom* av);
bool viewer_speakers (t_orvelverb_control* x, t_symbol* s, long ac, t_atom* av);
void viewer_listener (t_orvelverb_control* x, t_symbol* s, long ac, t_atom* av);
void viewer_rotate (t_orvelverb_control* x, t_symbol* s, long ac, t_atom* av);
void viewer_applyrotate (t_orvelverb_control* x, t_symbol* s, long ac, t_atom* av);
void viewer_applylookat (t_orvelverb_control* x, t_symbol* s, long ac, t_atom* av);
/** The registered `source` method: viewer_source, then "invalid message :
    source" with the atoms when it fails. */
void viewer_sourcemethod (t_orvelverb_control* x, t_symbol* s, long ac, t_atom* av);
/** Registered forms of the speaker handlers (their result is not used by Max). */
void viewer_speakermethod (t_orvelverb_control* x, t_symbol* s, long ac, t_atom* av);
void viewer_speakersmethod (t_orvelverb_control* x, t_symbol* s, long ac, t_atom* av);

/** Format, values per point and the format's own symbol of a format name;
    an unknown name falls back to aed with the warnings' texts. */
void viewer_resolveformat (t_symbol* s, t_orvelverb_control* x, olv::Coordinates::Format& format,
                           int& numValues, t_symbol*& formatSymbol);
/** The format's name as a symbol; false and `none` outside 0 xyz .. 22 z. */
bool viewer_formatsymbol (olv::Coordinates::Format format, t_symbol*& symbol);
bool viewer_readlistenerposition (t_orvelverb_control* x, long ac, const t_atom* av, olv::Point3& position);
bool viewer_readpoints (t_orvelverb_control* x, long ac, const t_atom* av, olv::Point3Array& points);
void viewer_getspeakerspositions (t_orvelverb_control* x, olv::Point3Array& points);

//==============================================================================
// Deferred updates of the plane view (wrappers: any thread)
void viewer_updatelisteneryaw (t_orvelverb_control* x, float yaw, bool notify = true);
void viewer_updatelistenerpitch (t_orvelverb_control* x, float pitch, bool notify = true);
void viewer_updatelistenerroll (t_orvelverb_control* x, float roll, bool notify = true);
void viewer_updatelistenerorientation (t_orvelverb_control* x, float roll, float pitch, float yaw, bool notify = true);
void viewer_updatelistenerposition (t_orvelverb_control* x, const olv::Point3& p, bool notify = true);
void viewer_updatesourceposition (t_orvelverb_control* x, long i, const olv::Point3& p, bool notify = true);
void viewer_updatesourceaperture (t_orvelverb_control* x, long i, float degrees, bool notify = true);
void viewer_updatesourceyaw (t_orvelverb_control* x, long i, float degrees, bool notify = true);
void viewer_updatesourceradius (t_orvelverb_control* x, long i, float metres, bool notify = true);
void viewer_updatesourcecolor (t_orvelverb_control* x, long i, float r, float g, float b, float a);
void viewer_updatesourcename (t_orvelverb_control* x, long i, t_symbol* name, bool notify = true);
void viewer_updatesourceorientationmode (t_orvelverb_control* x, long i, t_symbol* mode);
void viewer_updatesourcevisible (t_orvelverb_control* x, long i, bool visible, bool notify = true);
void viewer_updatesourcelookat (t_orvelverb_control* x, long i, float px, float py, float pz, bool notify = true);
void viewer_updatespeakercolor (t_orvelverb_control* x, long i, float r, float g, float b, float a);
void viewer_updatespeakername (t_orvelverb_control* x, long i, t_symbol* name, bool notify = true);
void viewer_updatespeakervisible (t_orvelverb_control* x, long i, bool visible, bool notify = true);
/** The source's aperture and coordinates display, also on the main thread. */
void viewer_updatesourceaperturevisible (t_orvelverb_control* x, long i, bool visible);
void viewer_updatesourcecoordinatesvisible (t_orvelverb_control* x, long i, bool visible);

// Apply steps (main thread; Max method form)
void viewer_applysourceposition (t_orvelverb_control* x, t_symbol* s, long ac, t_atom* av);
void viewer_applysourceaperture (t_orvelverb_control* x, t_symbol* s, long ac, t_atom* av);
void viewer_applysourceyaw (t_orvelverb_control* x, t_symbol* s, long ac, t_atom* av);
void viewer_applysourceradius (t_orvelverb_control* x, t_symbol* s, long ac, t_atom* av);
void viewer_applysourcecolor (t_orvelverb_control* x, t_symbol* s, long ac, t_atom* av);
void viewer_applysourcename (t_orvelverb_control* x, t_symbol* s, long ac, t_atom* av);
void viewer_applysourceorientationmode (t_orvelverb_control* x, t_symbol* s, long ac, t_atom* av);
void viewer_applysourcevisible (t_orvelverb_control* x, t_symbol* s, long ac, t_atom* av);
void viewer_applyspeakercolor (t_orvelverb_control* x, t_symbol* s, long ac, t_atom* av);
void viewer_applyspeakername (t_orvelverb_control* x, t_symbol* s, long ac, t_atom* av);
void viewer_applyspeakervisible (t_orvelverb_control* x, t_symbol* s, long ac, t_atom* av);
void viewer_applylistenerposition (t_orvelverb_control* x, t_symbol* s, long ac, t_atom* av);
void viewer_applylistenerorientation (t_orvelverb_control* x, t_symbol* s, long ac, t_atom* av);
void viewer_applyspeakerspositions (t_orvelverb_control* x, t_symbol* s, long ac, t_atom* av);
void viewer_applysourceaperturevisible (t_orvelverb_control* x, t_symbol* s, long ac, t_atom* av);
void viewer_applysourcecoordinatesvisible (t_orvelverb_control* x, t_symbol* s, long ac, t_atom* av);

/** Every source position (one step per source), the loudspeaker positions
    (one step of 3 n + 1 atoms; nothing for n = 0), the listener position. */
void viewer_pushsourcespositions (t_orvelverb_control* x, bool notify);
void viewer_pushspeakerspositions (t_orvelverb_control* x, bool notify);
void viewer_pushlistenerposition (t_orvelverb_control* x, bool notify);
/** Creation's last viewer step: defers viewer_initialupdate. */
void viewer_deferinitialupdate (t_orvelverb_control* x);
/** Default colours, positions, names and levels of a new object. */
void viewer_initialupdate (t_orvelverb_control* x, t_symbol* s, long ac, t_atom* av);

//==============================================================================
// Areas, anchors, zoom and snapshots (each message defers its step)
void viewer_adjustzoom (t_orvelverb_control* x);
void viewer_applyadjustzoom (t_orvelverb_control* x, t_symbol* s, long ac, t_atom* av);
void viewer_anchor (t_orvelverb_control* x, t_symbol* s, long ac, t_atom* av);
void viewer_applyanchor (t_orvelverb_control* x, t_symbol* s, long ac, t_atom* av);
void viewer_areas (t_orvelverb_control* x, t_symbol* s, long ac, t_atom* av);
void viewer_applyareas (t_orvelverb_control* x, t_symbol* s, long ac, t_atom* av);
void viewer_clearsnapshot (t_orvelverb_control* x, t_symbol* s, long ac, t_atom* av);
void viewer_applyclearsnapshot (t_orvelverb_control* x, t_symbol* s, long ac, t_atom* av);
void viewer_xsnapshot (t_orvelverb_control* x, t_symbol* s, long ac, t_atom* av);
void viewer_applyxsnapshot (t_orvelverb_control* x, t_symbol* s, long ac, t_atom* av);
void viewer_readsnapshot (t_orvelverb_control* x, t_symbol* s, long ac, t_atom* av);
void viewer_applyreadsnapshot (t_orvelverb_control* x, t_symbol* s, long ac, t_atom* av);
void viewer_recall (t_orvelverb_control* x, t_symbol* s, long ac, t_atom* av);
void viewer_applyrecall (t_orvelverb_control* x, t_symbol* s, long ac, t_atom* av);
void viewer_writesnapshot (t_orvelverb_control* x, t_symbol* s, long ac, t_atom* av);
void viewer_applywritesnapshot (t_orvelverb_control* x, t_symbol* s, long ac, t_atom* av);
void viewer_store (t_orvelverb_control* x, t_symbol* s, long ac, t_atom* av);
void viewer_applystore (t_orvelverb_control* x, t_symbol* s, long ac, t_atom* av);
/** `clear`, then one `append` per non-empty name, on the snapshot-list
    outlet; nothing while that outlet is null (it always is). */
void viewer_outputsnapshotnames (t_orvelverb_control* x);

//==============================================================================
// Attribute setters and the array getter
/** The custom setter of a viewer attribute by name (display and defer
    excluded); null for a name without one. For the attribute table. */
method viewer_findattributesetter (const char* attributeName);
/** The array getter for radius, yaw, aperture, sourcecolor, speakerslevels
    and sourceslevels; null for any other name. */
method viewer_findattributegetter (const char* attributeName);
/** The number of names viewer_findattributesetter knows (73) and name k. */
int viewer_getnumattributesetters();
const char* viewer_getattributesettername (int k);

t_max_err viewer_attr_getarray (t_orvelverb_control* x, t_object* attr, long* ac, t_atom** av);
t_max_err viewer_setlisteneryaw (t_orvelverb_control* x, t_object* attr, long ac, t_atom* av);
t_max_err viewer_setlistenerpitch (t_orvelverb_control* x, t_object* attr, long ac, t_atom* av);
t_max_err viewer_setlistenerroll (t_orvelverb_control* x, t_object* attr, long ac, t_atom* av);
/** Copies the settings the view's own menu changes into the attribute fields. */
void viewer_copyviewersettings (t_orvelverb_control* x);

//==============================================================================
// Registration (the class's main, at the places of the method table)
/** writesnapshot, readsnapshot, clearsnapshot, store, recall, xsnapshot,
    listener, rotate, areas, area, anchor (A_GIMME) and adjustzoom (none). */
void viewer_addmethods (t_class* c);
/** source (A_GIMME). */
void viewer_addsourcemethod (t_class* c);
/** loudspeakers, speakers, loudspeaker, speaker (A_GIMME), each followed by
    its digest; speaker also gets its three argument entries. */
void viewer_addspeakermethods (t_class* c);
