// Fuzz target: OSC 1.0 packets read by the packet reader and delivered to the
// receivers of a 2 x 4 2-D VBAP panner, a 2 x 4 angular panner, an 8 x 4
// diffuse panner, a 2 x 9 AEP 3-D panner, a 2 x 9 NFC-HOA 3-D panner, a
// 2 x 4 2-D DBAP panner, a 2 x 6 KNN panner, a 2 x 8 recursive panner, a
// 2 x 2 AB panner and 2-source direct and snowman binaural panners, whose
// ears then render a block that must stay finite. Refused messages end in an
// olv::Exception (counts, layouts, faulty packets); anything else (a crash, a
// sanitizer report, another
// exception, a stored position that is not finite) is a finding.
#include "dsp/common/Exception.h"
#include "dsp/osc/OscInputStream.h"
#include "space/pan/AmbisonicEquivalentPanning.h"
#include "space/pan/AngularPanning.h"
#include "space/pan/BinauralPanningDirect.h"
#include "space/pan/BinauralPanningSnowman.h"
#include "space/pan/DbapPanning2D.h"
#include "space/pan/DiffusePanning.h"
#include "space/pan/NfcHoaPanning.h"
#include "space/pan/KnnPanning.h"
#include "space/pan/RecursivePanning.h"
#include "space/pan/StereoABPanning.h"
#include "space/pan/Vbap2DPanning.h"

#include <cmath>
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
/** One block of a constant input through a binaural panner: every output
    sample finite. */
void checkRender (Vort::Pan& pan)
{
    static float in0[64], in1[64], out0[64], out1[64];
    for (int n = 0; n < 64; ++n)
        in0[n] = in1[n] = (n % 8) < 4 ? 0.5f : -0.5f;
    float* ins[] = { in0, in1 };
    float* outs[] = { out0, out1 };
    pan.process (outs, ins, 64);
    for (int n = 0; n < 64; ++n)
        if (! std::isfinite (out0[n]) || ! std::isfinite (out1[n]))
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
    static Vort::BinauralPanningDirect direct (2, 2);
    static Vort::BinauralPanningSnowmanModel snowman (2, 2);
    Vort::Pan* const panners[] = { &vbap, &angular, &diffuse, &aep, &nfchoa, &dbap, &knn, &recursive, &ab,
                                   &direct, &snowman };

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
                // Preset files and HRTF files are outside this target.
                const auto& parts = element.getMessage().getAddress().getParts();
                if (! parts.empty()
                    && (parts[0] == "preset" || parts[0] == "set" || parts[0] == "hrtf" || parts[0] == "load"))
                    continue;
                (void) pan->processOscMessage (element.getMessage(), origin);
            }
            catch (const olv::Exception&)
            {
            }
            checkFinite (*pan);
        }
    }
    checkRender (direct);
    checkRender (snowman);
    return 0;
}
