/*
 * Fills an HRTF set from the source its name selects. The constructors and load() first call
 * refuseLoadInsideBlock(), then hand the object to one of the loaders, and build the search tree
 * last, because it is made from the loaded positions. Web addresses are recognised only by the
 * naming constructor; load() decides by file extension and name ending.
 */
#include "space/hrtf/Hrtf.h"
#include "space/hrtf/HrtfFileLock.h"
#include "space/hrtf/HrtfLoaders.h"
#include "space/hrtf/HrtfSofa.h"
#include "dsp/common/Exception.h"
#include "dsp/files/File.h"
#include "dsp/text/StringHelper.h"

namespace Vort {

namespace {
bool endsWithKemar (const olv::String& name)
{
    static const char tail[] = "kemar";
    // Keeps the unsigned size() - 5 below from wrapping on short names.
    if (name.size() < 5)
        return false;
    for (size_t i = 0; i < 5; ++i)
    {
        char c = name[name.size() - 5 + i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char> (c - 'A' + 'a');
        if (c != tail[i])
            return false;
    }
    return true;
}
} // namespace

Hrtf::Hrtf()
{
    refuseLoadInsideBlock();
    HrtfLoaders::loadBuiltInSet (*this);
    buildSearchTree();
}

Hrtf::Hrtf (const olv::String& name)
{
    refuseLoadInsideBlock();
    if (isSofaWebAddress (name))
    {
        HrtfLoaders::loadSofaFile (*this, name);
        // Set after loading, so the full address replaces whatever name the set held by then.
        getInfos().name = name;
        buildSearchTree();
    }
    else
        load (name);
}

Hrtf::~Hrtf() = default;

// The branches are tried in order. A name that none accepts throws before a loader has run, so the
// current points and tree stay as they were.
void Hrtf::load (const olv::String& name)
{
    refuseLoadInsideBlock();
    const olv::File file (name);
    if (! name.empty() && file.hasFileExtension ("hrtf"))
        HrtfLoaders::loadSdifFile (*this, name);
    else if (! name.empty() && file.hasFileExtension ("sofa"))
        HrtfLoaders::loadSofaFile (*this, name);
    else if (endsWithKemar (name) || name.empty() || file.getFullPathName().empty())
        HrtfLoaders::loadBuiltInSet (*this);
    else
        OLV_THROW ("error loading hrtf from: " + olv::StringHelper::quoted (name));
    buildSearchTree();
}

} // namespace Vort
