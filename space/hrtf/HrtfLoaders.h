#pragma once
#include "dsp/common/String.h"
#include "space/hrtf/HrtfData.h"
#include "space/hrtf/HrtfInfos.h"

namespace Vort {

/** The loaders of HRTF sets: legacy SDIF files ("hrtf", "near"), SOFA files
    of the SimpleFreeFieldHRIR and SimpleFreeFieldSOS conventions, and the
    built-in set. Each fills a set in place and does not build its search
    tree. Every call holds hrtfFileMutex() while it uses the SDIF, SOFA or
    netCDF libraries, and refuses to run inside a processor's block. */
namespace HrtfLoaders {

/** The legacy loader. */
void loadSdifFile (HrtfData& set, const olv::String& name);

/** Reads the "HrtfInfos" table of the file into a fresh infos block; true
    when all fifteen entries are present, no integer is negative, NumChannels
    is 2, NumPoints is at most min(file size / 24, 2^20) and FiltersLength
    at most 65536. */
bool readSdifInfos (const olv::String& path, HrtfInfos& infos);

/** Resolves the name, tests the conventions and loads the file. */
void loadSofaFile (HrtfData& set, const olv::String& name);
void loadSofaHrir (HrtfData& set, const olv::String& name);
void loadSofaSos (HrtfData& set, const olv::String& name);

/** resolveSofaName: the absolute path of an existing file; web addresses
    and missing files fail. */
olv::String resolveSofaPath (const olv::String& name);

/** The built-in "kemar" set. */
void loadBuiltInSet (HrtfData& set);

} // namespace HrtfLoaders
} // namespace Vort
