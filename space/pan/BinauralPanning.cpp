/*
 * Holds the listener and interaural delay settings shared by the two-ear panners and turns each
 * source into head coordinates before the concrete class computes it. Listener changes go through
 * refreshAllSources, so that the sources are recomputed from them. HRTF sets may also arrive on
 * the loader's thread: requestHrtf queues a name, and hrtfLoaded hands the finished set to
 * installSet under the engine lock. A class that takes sets has to call cancelLoads before its own
 * members go.
 */
#include "space/pan/BinauralPanning.h"

#include "dsp/common/Exception.h"
#include "dsp/text/StringHelper.h"

#include <cmath>

namespace Vort
{
BinauralPanning::BinauralPanning (unsigned numInputs, unsigned numOutputs)
    : Pan (numInputs, numOutputs),
      relativePositions (numInputs),
      listenerPosition (0.0f, 0.0f, 0.0f),
      listenerOrientation (0.0f, 0.0f, 0.0f, 1.0f)
{
    for (auto& p : relativePositions)
        p = olv::Point3 (0.0f, 0.0f, 0.0f);
    itd.setType (InterauralTimeDifference::measurement);
    itd.setLatencyMode (InterauralTimeDifference::fixedlatency);
    itd.setHeadRadius (defaultHeadRadius);
}

BinauralPanning::~BinauralPanning() = default;

std::string BinauralPanning::getOutletDescription (int outlet) const
{
    if (outlet < 0 || outlet >= (int) getNumOutputs())
        return "dumpout";
    return outlet == 0 ? "left" : "right";
}

void BinauralPanning::setHeadRadius (float metres)
{
    checkFinite (metres, "head radius");
    headRadius = metres;
    itd.setHeadRadius (metres);
}

void BinauralPanning::setItdType (const InterauralTimeDifference::Type& t)
{
    if (t == itd.getType())
        return;
    itd.setType (t);
    refreshAllSources();
}

void BinauralPanning::setListenerPosition (const olv::Point3& position)
{
    if (! position.isFinite())
        OLV_THROW ("listener position is not finite");
    listenerPosition = position;
    refreshAllSources();
}

void BinauralPanning::setListenerOrientation (const olv::Quaternion& orientation)
{
    if (! (std::isfinite (orientation.x) && std::isfinite (orientation.y) && std::isfinite (orientation.z)
           && std::isfinite (orientation.w)))
        OLV_THROW ("listener orientation is not finite");
    listenerOrientation = orientation.normalized();
    refreshAllSources();
}

void BinauralPanning::setItdLatencyMode (const InterauralTimeDifference::LatencyMode& mode)
{
    if (mode == itd.getLatencyMode())
        return;
    itd.setLatencyMode (mode);
    refreshAllSources();
}

void BinauralPanning::setFirMode (const olv::Fir::Mode&) {}

void BinauralPanning::updateSource (unsigned source, const olv::Point3& position, bool immediate)
{
    olv::Point3& p = relativePositions[source];
    // The offset is taken before the rotation, so the head turns about the listener and not about
    // the world's origin. With the listener at (1, 0, 0) and unrotated, a source at (1, 2, 0)
    // becomes (0, 2, 0), straight ahead.
    p = position;
    p -= listenerPosition;
    p.rotate (listenerOrientation);
    updateSourceDirection (source, p, immediate, false);
}

//==============================================================================
bool BinauralPanning::isAcceptable (const HrtfData& set) noexcept
{
    return set.getArchitecture() == Hrtfs::Binaural && set.getNumChannels() == 2
           && (set.getFilterType() == Hrtfs::BiquadCells || set.getFilterType() == Hrtfs::FIR);
}

unsigned BinauralPanning::coefficientCount (const HrtfData& set) noexcept
{
    const unsigned n = set.getNumCoefficients();
    return n == 0 ? 36u : n;
}

bool BinauralPanning::installSet (std::unique_ptr<HrtfData>)
{
    // The parameter owns the candidate, so it is deleted on return.
    return false;
}

void BinauralPanning::prepareLoader()
{
    // Fetching the instance is enough to create the shared loader, so a later requestHrtf at the
    // start of a block finds it ready.
    HrtfLoader::instance();
}

void BinauralPanning::cancelLoads()
{
    if (loaderUsed.load())
        HrtfLoader::instance().cancel (this);
}

bool BinauralPanning::requestHrtf (const olv::String& name)
{
    if (! takesHrtfSets())
        return true;
    // Set before the request, so that cancelLoads sees it even while the loader is already at work
    // on this name.
    loaderUsed.store (true);
    if (HrtfLoader::instance().request (this, name.c_str(), HrtfLoader::Kind::hrtf))
        return true;
    oscReceiver.postError ("cannot load hrtf from: " + olv::StringHelper::quoted (name)
                           + " (too many loads pending or name too long)");
    return false;
}

void BinauralPanning::hrtfLoaded (std::unique_ptr<HrtfData> set, HrtfLoader::Kind)
{
    // The name is taken first, because installSet takes the set over and may delete it.
    const olv::String name = set->getInfos().getName();
    bool installed = false;
    {
        // The lock covers the install alone; the message is posted after it is released.
        ScopedEngineLock lock (*this);
        installed = installSet (std::move (set));
    }
    // A refused set is dropped silently, as a refused synchronous load.
    if (installed)
        oscReceiver.postMessage ("hrtf loaded from: " + olv::StringHelper::quoted (name));
}

void BinauralPanning::hrtfLoadFailed (const std::string& message, HrtfLoader::Kind)
{
    oscReceiver.postError (message);
}
} // namespace Vort
