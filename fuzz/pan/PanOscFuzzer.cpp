// Fuzz target: OSC 1.0 packets read by the packet reader and delivered to the
// receivers of a 2 x 4 2-D VBAP panner, a 2 x 4 angular panner, an 8 x 4
// diffuse panner, a 2 x 9 AEP 3-D panner, a 2 x 9 NFC-HOA 3-D panner, a
// 2 x 4 2-D DBAP panner, a 2 x 6 KNN panner, a 2 x 8 recursive panner and a
// 2 x 2 AB panner. Refused messages end in an olv::Exception (counts,
// layouts, faulty packets); anything else (a crash, a sanitizer report, another
// exception, a stored position that is not finite) is a finding.
#include "dsp/common/Exception.h"
#include "dsp/osc/OscInputStream.h"
#include "space/pan/AmbisonicEquivalentPanning.h"
#include "space/pan/AngularPanning.h"
#include "space/pan/DbapPanning2D.h"
#include "space/pan/DiffusePanning.h"
#include "space/pan/NfcHoaPanning.h"
#include "space/pan/KnnPanning.h"
#include "space/pan/RecursivePanning.h"
#include "space/pan/StereoABPanning.h"
#include "space/pan/Vbap2DPanning.h"

#include <cstdint>
#include <cstdlib>

namespace
{
void checkFinite (const Vort::Pan& pan)
{
    for (const auto& p : pan.getSourcePositions())
        if (! p.isFinite())
            std::abort();
    for (const auto& p : pan.getSpeakersPositions())
        if (! p.isFinite())
            std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static Vort::Vbap2DPanning vbap (2, 4);
    static Vort::AngularPanning angular (2, 4);
    static Vort::DiffusePanning diffuse (8, 4);
    static Vort::AmbisonicEquivalentPanningAnalytic3D aep (2, 9);
    static Vort::NFCHOAPanning3D nfchoa (2, 9);
    static Vort::DbapPanning2D dbap (2, 4);
    static Vort::KnnPanning knn (2, 6);
    static Vort::RecursivePanning recursive (2, 8);
    static Vort::StereoABPanning ab (2, 2);
    Vort::Pan* const panners[] = { &vbap, &angular, &diffuse, &aep, &nfchoa, &dbap, &knn, &recursive, &ab };

    olv::OSCBundle bundle;
    try
    {
        bundle = olv::OscInputStream::readPacket (data, size);
    }
    catch (const olv::Exception&)
    {
        return 0;
    }

    const auto flat = bundle.flattened();
    for (const auto& element : flat.getElements())
    {
        if (! element.isMessage())
            continue;
        for (Vort::Pan* pan : panners)
        {
            try
            {
                int origin = 0;
                // Preset files are outside this target.
                const auto& parts = element.getMessage().getAddress().getParts();
                if (! parts.empty() && (parts[0] == "preset" || parts[0] == "set"))
                    continue;
                (void) pan->processOscMessage (element.getMessage(), origin);
            }
            catch (const olv::Exception&)
            {
            }
            checkFinite (*pan);
        }
    }
    return 0;
}
