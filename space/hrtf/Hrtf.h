#pragma once
#include "space/hrtf/HrtfData.h"

namespace Vort {

/** An HRTF set made by name: the built-in "kemar" set, a legacy "hrtf" file
    or a SOFA file. A failing load lets its exception leave the constructor.
    Loads refuse to run inside a processor's block. */
class Hrtf : public HrtfData
{
public:
    /** The built-in set, with its search tree. */
    Hrtf();
    /** The set the name gives (see load). */
    explicit Hrtf (const olv::String& name);
    /** A deep copy of any set (points, infos, a rebuilt tree). Allocates. */
    explicit Hrtf (const HrtfData& other) : HrtfData (other) {}
    ~Hrtf() override;

    /** "hrtf" files through the legacy loader, "sofa" files through the SOFA
        loader, the empty name or one ending with "kemar" (case ignored) the
        built-in set; any other name fails with
        "error loading hrtf from: <quoted name>". Builds the search tree. */
    void load (const olv::String& name) override;
};

} // namespace Vort
