#include "space/hrtf/NearfieldCompensationFilters.h"
#include "space/hrtf/HrtfFileLock.h"
#include "space/hrtf/HrtfLoaders.h"
#include "space/hrtf/HrtfSofa.h"
#include "dsp/common/Exception.h"
#include "dsp/files/File.h"
#include "dsp/text/StringHelper.h"

namespace Vort {

NearfieldCompensationFilters::NearfieldCompensationFilters()
{
    getInfos().architecture = Hrtfs::NearfieldCompensationFilter;
    getInfos().filterType = Hrtfs::BiquadCells;
}

NearfieldCompensationFilters::~NearfieldCompensationFilters() = default;

void NearfieldCompensationFilters::load (const olv::String& name)
{
    refuseLoadInsideBlock();
    const olv::File file (name);
    if (! name.empty() && file.hasFileExtension ("near"))
    {
        loadNearFile (name);
        buildSearchTree();
    }
    else if (isSofaWebAddress (name) || (! name.empty() && file.hasFileExtension ("sofa")))
    {
        HrtfLoaders::loadSofaFile (*this, name);
        getInfos().architecture = Hrtfs::NearfieldCompensationFilter;
        buildSearchTree();
    }
    else if (! name.empty())
        OLV_THROW ("invalid file extension " + olv::StringHelper::quoted (name));
    else
        getInfos().name.clear();
}

void NearfieldCompensationFilters::loadNearFile (const olv::String& name)
{
    try
    {
        HrtfLoaders::loadSdifFile (*this, name);
    }
    catch (const olv::Exception& e)
    {
        throw olv::Exception (e, OLV_LOCATION);
    }
    catch (const std::exception& e)
    {
        throw olv::Exception (e, OLV_LOCATION);
    }
    catch (...)
    {
        throw olv::Exception ("unknown exception while loading file " + olv::StringHelper::quoted (name),
                              OLV_LOCATION);
    }
}

void NearfieldCompensationFilters::setData (const olv::Matrix<float>& left, const olv::Matrix<float>& right,
                                            const olv::Vector<float>& itds, const olv::Point3Array& positions,
                                            float samplingRate, const olv::StringDictionary& nameValues)
{
    fillData (left, right, itds, positions, samplingRate, nameValues, Hrtfs::NearfieldCompensationFilter);
}

} // namespace Vort
