/*
 * Turns a fixed list of words into interned Max symbols, so that a symbol can be fetched by its
 * position instead of by a gensym call on its text. orvelmax_init fills the table up front, and
 * the two symbol accessors fill it on first use if that has not happened yet. The state is shared
 * through three globals: the array, a pointer that stays null until the array is filled, and the
 * host's table of common symbols. Words, array entries and OrvelMaxSymbol positions must agree one
 * for one, because the position is the only link between them.
 */
#include "max/OrvelMaxSymbols.h"

#include "dsp/math/VectorOps.h"

// Storage for the interned symbols, where entry i belongs to kWords[i]. The entries are null until
// orvelmax_buildsymbolstable runs, so code that reads the array directly must run after
// initialization; orvelmax_sym takes care of that itself.
t_symbol* orvelmax_symbolstable[kNumOrvelMaxSymbols] = {};
// Null means that the table has not been built; afterwards it points to orvelmax_symbolstable.
// orvelmax_sym tests nothing else, so this must not be set before the entries are filled.
t_symbol** orvelmax_symbols = nullptr;
// Borrowed from the host, so it is not freed here. Null until the first fetch, which is the
// condition orvelmax_common tests.
t_common_symbols_table* orvelmax_commonsymbols = nullptr;

namespace
{
// The index of a word is its identity: inserting or removing one in the middle shifts every later
// word, and position 20 would no longer give "bang". Change this list together with the
// OrvelMaxSymbol positions and kNumOrvelMaxSymbols. Surplus words do not compile, but missing ones
// leave null pointers at the end, which the build loop would hand to gensym. The order is not
// alphabetical throughout ("ad" is 332, after "zoomlock" at 331), so a binary search would fail.
// Case matters: "kemar" (147) and "KEMAR" (148) become two different symbols.
const char* const kWords[kNumOrvelMaxSymbols] = {
    "active", // 0
    "add", // 1
    "air", // 2
    "annotation", // 3
    "anchor", // 4
    "angular", // 5
    "aperture", // 6
    "append", // 7
    "area", // 8
    "areas", // 9
    "attr_modified", // 10
    "autodrywet", // 11
    "autofrontback", // 12
    "axis", // 13
    "az", // 14
    "azim", // 15
    "azimelev", // 16
    "azimuth", // 17
    "background", // 18
    "backgroundcolor", // 19
    "bang", // 20
    "barycenter", // 21
    "binaural", // 22
    "bitdepth", // 23
    "bgcolor", // 24
    "blocksize", // 25
    "bpatcher", // 26
    "bpc", // 27
    "bril", // 28
    "buffer", // 29
    "buffering", // 30
    "buffername", // 31
    "buffer_modified", // 32
    "buffersize", // 33
    "buffer~", // 34
    "bug", // 35
    "bypass", // 36
    "cascade", // 37
    "cascades", // 38
    "category", // 39
    "channel", // 40
    "cluster", // 41
    "clear", // 42
    "cm", // 43
    "color", // 44
    "colormap", // 45
    "column", // 46
    ",", // 47
    "count", // 48
    "crit", // 49
    "crossfadetime", // 50
    "cursor", // 51
    "cursorcolor", // 52
    "cutoff", // 53
    "curvecolor", // 54
    "dB", // 55
    "dblclick", // 56
    "decoding", // 57
    "default", // 58
    "deg", // 59
    "delay", // 60
    "delays", // 61
    "description", // 62
    "digest", // 63
    "direct", // 64
    "directeq", // 65
    "dirty", // 66
    "dist", // 67
    "distr", // 68
    "distance", // 69
    "dontreset", // 70
    "done", // 71
    "doppler", // 72
    "down", // 73
    "drywet", // 74
    "drop", // 75
    "dropmode", // 76
    "dsp_add64", // 77
    "dynamic", // 78
    "early", // 79
    "echodensity", // 80
    "emitter", // 81
    "", // 82
    "enabled", // 83
    "end", // 84
    "enumvals", // 85
    "error", // 86
    "face", // 87
    "fact", // 88
    "fadein", // 89
    "fadeout", // 90
    "false", // 91
    "fftsize", // 92
    "fh", // 93
    "filelist", // 94
    "filename", // 95
    "filesaved", // 96
    "filesize", // 97
    "filter", // 98
    "fir", // 99
    "fgcolor", // 100
    "fl", // 101
    "float", // 102
    "float64", // 103
    "folder", // 104
    "font", // 105
    "free", // 106
    "freq", // 107
    "freqs", // 108
    "format", // 109
    "front", // 110
    "frontback", // 111
    "frontal", // 112
    "fullpath", // 113
    "FullPacket", // 114
    "g0", // 115
    "G0", // 116
    "gh", // 117
    "Gh", // 118
    "gl", // 119
    "Gl", // 120
    "gm", // 121
    "Gm", // 122
    "gain", // 123
    "gains", // 124
    "getname", // 125
    "globalsymbol_binding", // 126
    "globalsymbol_unbinding", // 127
    "grids", // 128
    "gridcolor", // 129
    "groupref", // 130
    "header", // 131
    "heaviness", // 132
    "height", // 133
    "hidden", // 134
    "hint", // 135
    "ignoreclick", // 136
    "iir", // 137
    "irsaved", // 138
    "image", // 139
    "infinite", // 140
    "inputdelay", // 141
    "inputlevel", // 142
    "interpolationmode", // 143
    "interpolationtime", // 144
    "invisible", // 145
    "iterations", // 146
    "kemar", // 147
    "KEMAR", // 148
    "kurtosis", // 149
    "label", // 150
    "latency", // 151
    "length", // 152
    "level", // 153
    "levels", // 154
    "list", // 155
    "listener", // 156
    "liveness", // 157
    "locked", // 158
    "long", // 159
    "lookat", // 160
    "low", // 161
    "m", // 162
    "magnitude", // 163
    "marker", // 164
    "markerspos", // 165
    "matrix", // 166
    "max", // 167
    "maxvalue", // 168
    "maxorder", // 169
    "min", // 170
    "minvalue", // 171
    "mode", // 172
    "mouse", // 173
    "mm", // 174
    "multipleoutlets", // 175
    "mute", // 176
    "name", // 177
    "namespace", // 178
    "nativewindow", // 179
    "nearfield", // 180
    "noise", // 181
    "none", // 182
    "norm", // 183
    "normalize", // 184
    "null", // 185
    "numanchors", // 186
    "numchannels", // 187
    "numcols", // 188
    "numdelays", // 189
    "numinputs", // 190
    "numinternals", // 191
    "numleds", // 192
    "nummarkers", // 193
    "numoutputs", // 194
    "numrows", // 195
    "numsources", // 196
    "numreverbs", // 197
    "numspeakers", // 198
    "offset", // 199
    "omni", // 200
    "options", // 201
    "order", // 202
    "orientation", // 203
    "output", // 204
    "outputlevel", // 205
    "overlap", // 206
    "oversampling", // 207
    "overwrite", // 208
    "panning", // 209
    "parallel", // 210
    "parameter_enable", // 211
    "params", // 212
    "patching_position", // 213
    "patching_rect", // 214
    "patching_size", // 215
    "patcherview", // 216
    "pause", // 217
    "peak", // 218
    "peakhold", // 219
    "peripheric", // 220
    "perform", // 221
    "phase", // 222
    "phi", // 223
    "pitch", // 224
    "post", // 225
    "pres", // 226
    "presentation", // 227
    "presentation_position", // 228
    "presentation_rect", // 229
    "presentation_size", // 230
    "progress", // 231
    "Q", // 232
    "rad", // 233
    "radius", // 234
    "ramp", // 235
    "rate", // 236
    "recallpreset", // 237
    "receiver", // 238
    "rect", // 239
    "remove", // 240
    "renderer", // 241
    "reset", // 242
    "reverb", // 243
    "rms", // 244
    "robust", // 245
    "roll", // 246
    "rolloff", // 247
    "room", // 248
    "roomsize", // 249
    "route", // 250
    "row", // 251
    "rt10", // 252
    "rt20", // 253
    "rt30", // 254
    "samplerate", // 255
    "samples", // 256
    "selected", // 257
    "selection", // 258
    "selstart", // 259
    "selend", // 260
    "shape", // 261
    "showcursor", // 262
    "size", // 263
    "sizeinsamps", // 264
    "solo", // 265
    "soundspeed", // 266
    "source", // 267
    "sources", // 268
    "sourcecolor", // 269
    "vortnamespace", // 270
    "span", // 271
    "speaker", // 272
    "speakers", // 273
    "spread", // 274
    "spreadxyz", // 275
    "sr", // 276
    "standard", // 277
    "start", // 278
    "status", // 279
    "stereo", // 280
    "subgain", // 281
    "subtype", // 282
    "sum", // 283
    "symbol", // 284
    "tab", // 285
    "taps", // 286
    "thickness", // 287
    "threshold", // 288
    "times", // 289
    "tmax", // 290
    "tod", // 291
    "top", // 292
    "tr0", // 293
    "trl", // 294
    "trm", // 295
    "trh", // 296
    "trans2bin", // 297
    "trim", // 298
    "true", // 299
    "type", // 300
    "units", // 301
    "unwrap", // 302
    "varname", // 303
    "verbose", // 304
    "velocity", // 305
    "viewername", // 306
    "visible", // 307
    "vzoom", // 308
    "warning", // 309
    "waveform", // 310
    "wclose", // 311
    "weights", // 312
    "wfs", // 313
    "width", // 314
    "window", // 315
    "windowmoveable", // 316
    "windowresizeable", // 317
    "windowsize", // 318
    "windowtitle", // 319
    "windowtopleft", // 320
    "x", // 321
    "xy", // 322
    "xyz", // 323
    "y", // 324
    "ymax", // 325
    "ymin", // 326
    "yaw", // 327
    "z", // 328
    "zoom", // 329
    "zoomfactor", // 330
    "zoomlock", // 331
    "ad", // 332
    "ade", // 333
    "ae", // 334
    "aed", // 335
    "azim++", // 336
    "dist++", // 337
    "dist*=", // 338
    "elev", // 339
    "elevation", // 340
    "elev++", // 341
    "vort3", // 342
    "x++", // 343
    "y++", // 344
    "z++", // 345
    "airfreq", // 346
    "cluster_distr", // 347
    "cluster_end", // 348
    "cluster_start", // 349
    "crossearselection", // 350
    "dbap", // 351
    "delayscorrection", // 352
    "distanceattenuation", // 353
    "early_distr", // 354
    "early_end", // 355
    "early_shape", // 356
    "early_start", // 357
    "early_width", // 358
    "env", // 359
    "hlshelf", // 360
    "panr", // 361
    "transaural", // 362
    "sourcespositions", // 363
    "speakerspositions", // 364
    "hrtffile", // 365
    "nearfieldhrtffile", // 366
    "nfcompensationfilters", // 367
    "warmth", // 368
    "prer", // 369
    "revp", // 370
    "gainscorrection", // 371
    "sourcemute", // 372
    "sourcesolo", // 373
    "pan_rev", // 374
    "modaldensity", // 375
    "vbap", // 376
    "vbap2d", // 377
    "hoa2d", // 378
    "hoa3d", // 379
    "nfchoa2d", // 380
    "nfchoa3d", // 381
    "orientationmode", // 382
    "reverb_start", // 383
    "roomairabsorption", // 384
    "roomairrolloff", // 385
    "numcascades", // 386
    "reverberance", // 387
    "listenerposition", // 388
    "listeneryaw", // 389
    "listenerpitch", // 390
    "listenerroll", // 391
    "transauralfile", // 392
    "showaperture", // 393
    "showcriteria", // 394
    "showviewer", // 395
    "speakerseq", // 396
    "speakerstimealignment", // 397
    "reverbid", // 398
    "rpy", // 399
    "outputfiltersfreq", // 400
    "outputfiltersQ", // 401
    "outputfiltersgain", // 402
    "outputfilterstype", // 403
    "sourceairabsorption", // 404
    "roomactive", // 405
    "_parameter_initial", // 406
    "_parameter_initial_enable", // 407
    "_parameter_invisible", // 408
    "_parameter_longname", // 409
    "_parameter_order", // 410
    "_parameter_shortname", // 411
    "_parameter_type", // 412
    "annotation_name", // 413
};
} // namespace

// Prepares the vector library and then the symbols. The result of initializeIpp is discarded, so
// the returned true carries no information about it.
bool orvelmax_init()
{
    (void) olv::initializeIpp();
    // Runs unconditionally, even if an accessor has already built the table. Repeating it is
    // harmless, since gensym gives the same pointer for the same text and symbols handed out
    // earlier stay valid.
    orvelmax_initsymbols();
    return true;
}

// Fills both tables together, so whichever accessor is called first also prepares the other one's
// data.
void orvelmax_initsymbols()
{
    orvelmax_getcommonsymbols();
    // The pointer is assigned only after the builder has returned, so a non-null orvelmax_symbols
    // means that every entry has been through gensym.
    orvelmax_symbols = orvelmax_buildsymbolstable();
}

void orvelmax_getcommonsymbols()
{
    orvelmax_commonsymbols = common_symbols_gettable();
}

// Interns each word into the static array and returns that array, not a copy; the caller must not
// free it. It does not set orvelmax_symbols itself, which is left to orvelmax_initsymbols.
t_symbol** orvelmax_buildsymbolstable()
{
    // Entry i is taken from word i, which keeps the positions aligned: kWords[155] is "list", so
    // orvelmax_symbolstable[155] becomes the symbol for list.
    for (int i = 0; i < kNumOrvelMaxSymbols; ++i)
        orvelmax_symbolstable[i] = gensym (kWords[i]);
    return orvelmax_symbolstable;
}

// Reads the constant words and not the symbols, so it works before any initialization. The text
// has static lifetime and must not be freed or changed.
const char* orvelmax_symbolword (int position)
{
    // Both ends are checked because the argument is a plain int: 20 gives "bang", while -1 and
    // kNumOrvelMaxSymbols both give the empty text instead of reading outside the array.
    return position >= 0 && position < kNumOrvelMaxSymbols ? kWords[position] : "";
}

// Gives the interned symbol, which can be compared by pointer with the selector of a message.
// Unlike orvelmax_symbolword it does no range check, so the position must be below
// kNumOrvelMaxSymbols.
t_symbol* orvelmax_sym (OrvelMaxSymbol position)
{
    // Covers a caller that arrives before orvelmax_init. Later calls cost one comparison and one
    // array read.
    if (orvelmax_symbols == nullptr)
        orvelmax_initsymbols();
    return orvelmax_symbols[position];
}

// Counterpart of orvelmax_sym for the host's common symbols, with its own null test, since the two
// pointers are set one after the other.
t_common_symbols_table* orvelmax_common()
{
    // Goes through the full initialization, not just the fetch, so the word table is rebuilt with
    // the same symbols if it already existed.
    if (orvelmax_commonsymbols == nullptr)
        orvelmax_initsymbols();
    return orvelmax_commonsymbols;
}
