#pragma once
#include "space/hrtf/HrtfData.h"

namespace Vort {

/** The near-field compensation filters of the near-field binaural panner: an
    HRTF set of architecture NearfieldCompensationFilter, loaded from a legacy
    "near" file or a SOFA file. */
class NearfieldCompensationFilters : public HrtfData
{
public:
    /** No points, architecture NearfieldCompensationFilter, BiquadCells. */
    NearfieldCompensationFilters();
    ~NearfieldCompensationFilters() override;

    /** "near" files through loadNearFile, SOFA files (architecture forced to
        NearfieldCompensationFilter); the empty name only empties the name;
        any other name fails with "invalid file extension <quoted name>".
        Builds the search tree after a load. */
    void load (const olv::String& name) override;

    /** The legacy loader, its failures raised again from here. */
    void loadNearFile (const olv::String& name);

    void setData (const olv::Matrix<float>& left, const olv::Matrix<float>& right,
                  const olv::Vector<float>& itds, const olv::Point3Array& positions,
                  float samplingRate, const olv::StringDictionary& nameValues) override;
};

} // namespace Vort
