// The panner factory, the speaker-count test and the name dictionaries.

#include "space/pan/Pan.h"

#include "space/pan/AmbisonicEquivalentPanning.h"
#include "space/pan/AmbisonicPanning.h"
#include "space/pan/AngularPanning.h"
#include "space/pan/DbapPanning2D.h"
#include "space/pan/DbapPanning3D.h"
#include "space/pan/BinauralPanningContinuous.h"
#include "space/pan/BinauralPanningDirect.h"
#include "space/pan/BinauralPanningIacc.h"
#include "space/pan/BinauralPanningItd.h"
#include "space/pan/BinauralPanningNearfield.h"
#include "space/pan/BinauralPanningSnowman.h"
#include "space/pan/BinauralPanningSphericalHead.h"
#include "space/pan/DiffusePanning.h"
#include "space/pan/HoaDiffusePanning.h"
#include "space/pan/HoaPanning.h"
#include "space/pan/NfcHoaPanning.h"
#include "space/pan/KnnPanning.h"
#include "space/pan/NullPanning.h"
#include "space/pan/RecursivePanning.h"
#include "space/pan/SPCAmplitudePanning.h"
#include "space/pan/StereoABPanning.h"
#include "space/pan/StereoMSPanning.h"
#include "space/pan/StereoPanLaw.h"
#include "space/pan/StereoXYPanning.h"
#include "space/pan/SubwoofersPanning.h"
#include "space/pan/SurroundPanning.h"
#include "space/pan/VDbapPanning.h"
#include "space/pan/VbapPanning.h"
#include "space/pan/Vbap2DPanning.h"
#include "space/pan/Vbip2DPanning.h"
#include "space/pan/VbipPanning.h"

#include <cmath>
#include <map>
#include <memory>

namespace Vort
{
namespace
{
/** ASCII lower case, independent of the process locale. */
std::string lowered (const olv::String& text)
{
    // Works byte by byte on a copy: 'C' (67) becomes 67 - 65 + 97 = 99, 'c'. Bytes outside A to Z
    // pass unchanged, so accented capitals are not folded.
    std::string s (text);
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char> (c - 'A' + 'a');
    return s;
}

// One name per row and often several rows per value, so the table leads from names to types only;
// going back from a type to one name would be ambiguous here.
struct TypeName { const char* name; Pan::Type value; };

// Every accepted name of a type (the written name among them).
const TypeName typeNames[] = {
    { "binaural", Pan::binaural },
    { "xy", Pan::xy }, { "stereo xy", Pan::xy },
    { "ms", Pan::ms }, { "stereo ms", Pan::ms }, { "m/s", Pan::ms },
    { "ab", Pan::ab }, { "ortf", Pan::ab }, { "stereo ab", Pan::ab },
    { "stereopan", Pan::stereopan }, { "panlaw", Pan::stereopan }, { "deltai", Pan::stereopan },
    { "surround", Pan::surround },
    { "panr", Pan::panr },
    { "angular", Pan::angular },
    { "vbap2d", Pan::vbap2d }, { "vbap-2d", Pan::vbap2d },
    { "vbip2d", Pan::vbip2d }, { "vbip-2d", Pan::vbip2d },
    { "vbap", Pan::vbap }, { "vbap3d", Pan::vbap }, { "vbap-3D", Pan::vbap },
    { "vbip3d", Pan::vbip }, { "vbip", Pan::vbip }, { "vbip-3d", Pan::vbip },
    { "dbap", Pan::dbap }, { "dbap2d", Pan::dbap },
    { "dbap3d", Pan::dbap3d },
    { "bformat", Pan::bformat }, { "b-format", Pan::bformat }, { "format-b", Pan::bformat },
    { "hoa2d", Pan::hoa2d }, { "hoa-2d", Pan::hoa2d },
    { "hoa3d", Pan::hoa3d }, { "hoa-3d", Pan::hoa3d }, { "hoa", Pan::hoa3d }, { "ambisonic", Pan::hoa3d },
    { "vdbap", Pan::vdbap },
    { "nfchoa2d", Pan::nfchoa2d }, { "nfchoa-2d", Pan::nfchoa2d },
    { "nfchoa", Pan::nfchoa3d }, { "nfc-hoa", Pan::nfchoa3d }, { "nfchoa3d", Pan::nfchoa3d },
    { "nfchoa3D", Pan::nfchoa3d },
    { "spcap", Pan::spcap },
    { "knn", Pan::knn }, { "nearestneighbors", Pan::knn },
    { "subwoofers", Pan::subwoofers }, { "subwoofer", Pan::subwoofers }, { "lfe", Pan::subwoofers },
    { "aep2d", Pan::aep2d }, { "aep-2d", Pan::aep2d },
    { "aep3d", Pan::aep3d }, { "aep-3d", Pan::aep3d },
};

struct SubTypeName { const char* name; Pan::SubType value; };

// Rows may be written in any case, since subTypeDictionary lowers them. A variant without a row
// here cannot be reached by name and would read as direct.
const SubTypeName subTypeNames[] = {
    { "direct", Pan::direct }, { "early", Pan::early }, { "diffuse", Pan::diffuse },
    { "nearfield", Pan::nearfield }, { "sphericalheadmodel", Pan::sphericalheadmodel },
    { "snowmanmodel", Pan::snowmanmodel }, { "snowman", Pan::snowmanmodel }, { "continuous", Pan::continuous },
};

//==============================================================================
// Count tests, in single precision as the panners derive their order.

/** (n - 1) / 2 is a whole number: every odd count. */
bool isWhole2D (unsigned n)
{
    // Zero has to be refused first: n - 1 is unsigned and would wrap to 4294967295, which as a
    // float rounds to an even whole number and would pass the test below.
    if (n < 1)
        return false;
    // 5 gives 4 * 0.5 = 2, a whole number, and passes; 4 gives 1.5 and fails; 1 gives 0 and
    // passes.
    const float half = static_cast<float> (n - 1) * 0.5f;
    return half == std::trunc (half);
}

/** sqrt (n) - 1 is a whole number: every square. */
bool isWhole3D (unsigned n)
{
    // Without this, 0 would give sqrt (0) - 1 = -1, which is whole too, and would be accepted.
    if (n < 1)
        return false;
    // 9 gives 3 - 1 = 2 and passes; 8 gives about 1.83 and fails. The root of a square that a
    // float holds exactly is itself exact, so the comparison needs no tolerance.
    const float order = std::sqrt (static_cast<float> (n)) - 1.0f;
    return order == std::trunc (order);
}

/** The kinds built so far; every other row falls back as a failing count
    test would. */
Pan* createDirect (unsigned numInputs, unsigned numOutputs, Pan::Type type)
{
    // A case either returns a panner or breaks to the NullPanning after the switch, so a refused
    // count still yields an object. Where a count is tested, the test comes before the constructor
    // runs.
    switch (type)
    {
        case Pan::angular:
            return new AngularPanning (numInputs, numOutputs);
        case Pan::xy:
            if (numOutputs == 2)
                return new StereoXYPanning (numInputs, numOutputs);
            break;
        case Pan::ms:
            if (numOutputs == 2)
                return new StereoMSPanning (numInputs, numOutputs);
            break;
        case Pan::ab:
            if (numOutputs == 2)
                return new StereoABPanning (numInputs, numOutputs);
            break;
        case Pan::stereopan:
            if (numOutputs == 2)
            {
                // The unique_ptr holds the panner until its law is set, so an exception from
                // setLawType destroys it instead of leaking it; release then hands the ownership
                // on.
                std::unique_ptr<StereoPanLaw> panner (new StereoPanLaw (numInputs, numOutputs));
                panner->setLawType (StereoPanLaw::sinCos3dB);
                return panner.release();
            }
            break;
        case Pan::surround:
            if (numOutputs == 3 || numOutputs == 4)
                return new SurroundPanning (numInputs, numOutputs);
            break;
        case Pan::panr:
            if ((numOutputs >= 4 && numOutputs <= 8) || numOutputs == 12)
                return new RecursivePanning (numInputs, numOutputs);
            break;
        case Pan::vbap2d:
            if (numOutputs >= 2)
                return new Vbap2DPanning (numInputs, numOutputs);
            break;
        case Pan::vbip2d:
            if (numOutputs >= 2)
                return new Vbip2DPanning (numInputs, numOutputs);
            break;
        case Pan::bformat:
            if (numOutputs == 3 || numOutputs == 4)
                return new AmbisonicPanning (numInputs, numOutputs);
            break;
        case Pan::hoa2d:
            if (isWhole2D (numOutputs))
                return new HOA2DPanning (numInputs, numOutputs);
            break;
        case Pan::hoa3d:
            if (isWhole3D (numOutputs))
                return new HOA3DPanning (numInputs, numOutputs);
            break;
        case Pan::nfchoa2d:
            // A negative orderFor result is taken as a refusal of the count. The second argument
            // is 2 here and 3 for nfchoa3d, and isNumberOfSpeakersSupported asks the same question
            // in the same way.
            if (NFCHOAPanning::orderFor (numOutputs, 2) >= 0)
                return new NFCHOAPanning2D (numInputs, numOutputs);
            break;
        case Pan::nfchoa3d:
            if (NFCHOAPanning::orderFor (numOutputs, 3) >= 0)
                return new NFCHOAPanning3D (numInputs, numOutputs);
            break;
        case Pan::aep2d:
            if (numOutputs >= 5)
                return new AmbisonicEquivalentPanningAnalytic2D (numInputs, numOutputs);
            break;
        case Pan::aep3d:
            if (numOutputs >= 5)
                return new AmbisonicEquivalentPanningAnalytic3D (numInputs, numOutputs);
            break;
        case Pan::vbap:
            if (numOutputs >= 3)
                return new VbapPanning (numInputs, numOutputs);
            break;
        case Pan::vbip:
            if (numOutputs >= 3)
                return new VbipPanning (numInputs, numOutputs);
            break;
        case Pan::dbap:
            if (numOutputs >= 1)
                return new DbapPanning2D (numInputs, numOutputs);
            break;
        case Pan::dbap3d:
            if (numOutputs >= 1)
            {
                // The default layout is a separate step on the finished object, so the panner is
                // owned here as well until that step has succeeded.
                std::unique_ptr<DbapPanning3D> panner (new DbapPanning3D (numInputs, numOutputs));
                panner->applyDefaultLayout();
                return panner.release();
            }
            break;
        case Pan::vdbap:
            if (numOutputs >= 3)
                return new VDbapPanning (numInputs, numOutputs);
            break;
        case Pan::spcap:
            if (numOutputs >= 1)
                return new SPCAmplitudePanning (numInputs, numOutputs);
            break;
        case Pan::knn:
            if (numOutputs >= 1)
                return new KnnPanning (numInputs, numOutputs);
            break;
        case Pan::subwoofers:
            if (numOutputs >= 1)
                return new SubwoofersPanning (numInputs, numOutputs);
            break;
        // Stands for binaural, null and values outside the enumeration; createPanner sends none of
        // them this way.
        default:
            break;
    }
    // The common end of all refused counts. createPanner recognises the class of this object and
    // records the type as null.
    return new NullPanning (numInputs, numOutputs);
}

Pan* createDiffuse (unsigned numInputs, unsigned numOutputs, Pan::Type type)
{
    // Binaural is settled completely in this block: it needs two outputs and at least two inputs.
    // With 1 input and 2 outputs the answer is a NullPanning, not the plain diffuse panner at the
    // end.
    if (type == Pan::binaural)
    {
        if (numOutputs == 2 && numInputs >= 2)
            return new BinauralPanningIACC (numInputs, numOutputs);
        return new NullPanning (numInputs, numOutputs);
    }
    // The HOA diffuse rows for a whole channel count; the plain diffuse
    // panner otherwise.
    if ((type == Pan::hoa2d || type == Pan::nfchoa2d) && isWhole2D (numOutputs))
        return new HoaDiffusePanning2D (numInputs, numOutputs);
    // Type and count are both tested because some counts suit both families: 9 is odd and also a
    // square, so hoa2d takes the 2D panner above and hoa3d takes this one.
    if ((type == Pan::hoa3d || type == Pan::nfchoa3d) && isWhole3D (numOutputs))
        return new HoaDiffusePanning3D (numInputs, numOutputs);
    // The remaining types arrive here without a count test, and so does hoa2d with 6 outputs,
    // since (6 - 1) / 2 = 2.5 is not whole.
    return new DiffusePanning (numInputs, numOutputs);
}

/** The binaural rows other than diffuse: two outputs only. */
Pan* createBinaural (unsigned numInputs, unsigned numOutputs, Pan::SubType subType)
{
    // Tested once ahead of the switch, so no constructor below is reached with another output
    // count.
    if (numOutputs != 2)
        return new NullPanning (numInputs, numOutputs);
    switch (subType)
    {
        case Pan::early:
            return new BinauralPanningITD (numInputs, numOutputs);
        case Pan::nearfield:
            return new BinauralPanningNearfield (numInputs, numOutputs);
        case Pan::sphericalheadmodel:
            return new BinauralPanningSphericalHeadModel (numInputs, numOutputs);
        case Pan::snowmanmodel:
            return new BinauralPanningSnowmanModel (numInputs, numOutputs);
        case Pan::continuous:
            return new BinauralPanningContinuous (numInputs, numOutputs);
        // Takes direct and any value not listed above. diffuse does not get this far, because
        // createPanner tests it first.
        default:
            return new BinauralPanningDirect (numInputs, numOutputs);
    }
}
} // namespace

//==============================================================================
Pan* Pan::createPanner (unsigned numInputs, unsigned numOutputs, const Type& type, const SubType& subType)
{
    // The order of the tests matters. diffuse comes first because it cuts across the types,
    // binaural included. binaural comes next, since only there do the other variants choose the
    // class. The range test then catches null, which is one past aep3d, before createDirect is
    // asked.
    std::unique_ptr<Pan> panner;
    if (subType == diffuse)
        panner.reset (createDiffuse (numInputs, numOutputs, type));
    else if (type == binaural)
        panner.reset (createBinaural (numInputs, numOutputs, subType));
    else if (type < binaural || type > aep3d)
        panner.reset (new NullPanning (numInputs, numOutputs));
    else
        panner.reset (createDirect (numInputs, numOutputs, type));

    // The builders report a refusal only through the class of the object, so the class decides
    // what is recorded. xy with 3 outputs breaks out of createDirect, arrives as a NullPanning and
    // is recorded as null and direct, so getType tells the caller that the request was not met.
    if (dynamic_cast<NullPanning*> (panner.get()) != nullptr)
    {
        panner->type = null;
        panner->subType = direct;
    }
    else
    {
        // Pan starts out with null and direct, and the requested values are written only after
        // construction. Code that runs inside a panner's constructor must therefore not rely on
        // getType for the requested type.
        panner->type = type;
        panner->subType = subType;
    }
    return panner.release();
}

// Answers from the type and the output count without building anything. It sees neither the
// variant nor the inputs, so true does not promise a working panner: binaural passes with 2
// outputs, yet its diffuse variant also needs 2 inputs.
bool Pan::isNumberOfSpeakersSupported (const Type& type, unsigned n)
{
    switch (type)
    {
        case binaural: case xy: case ms: case ab: case stereopan:
            return n == 2;
        case surround: case bformat:
            return n == 3 || n == 4;
        case panr:
            return (n >= 4 && n <= 8) || n == 12;
        case angular: case spcap: case knn: case subwoofers:
            return n >= 1;
        case vbap2d: case vbip2d:
            return n >= 2;
        case vbap: case vbip: case dbap: case dbap3d: case vdbap:
            return n >= 3;
        case hoa2d:
            return isWhole2D (n);
        case hoa3d:
            return isWhole3D (n);
        case nfchoa2d:
            return NFCHOAPanning::orderFor (n, 2) >= 0;
        case nfchoa3d:
            return NFCHOAPanning::orderFor (n, 3) >= 0;
        case aep2d: case aep3d:
            return n >= 5;
        // null and values outside the enumeration support no count at all.
        default:
            return false;
    }
}

//==============================================================================
const std::map<std::string, Pan::Type>& Pan::typeDictionary()
{
    // Built on first use (thread-safe static initialisation), never changed.
    static const std::map<std::string, Type> dictionary = [] {
        // Keys are lowered on the way in, so "vbap-3D" is stored as "vbap-3d" and is found in any
        // capitalisation. emplace keeps the first of equal keys: "nfchoa3d" and "nfchoa3D" become
        // one entry, and a later row that repeats a name with another type would have no effect.
        std::map<std::string, Type> d;
        for (const auto& entry : typeNames)
            d.emplace (lowered (entry.name), entry.value);
        return d;
    }();
    return dictionary;
}

const std::map<std::string, Pan::SubType>& Pan::subTypeDictionary()
{
    // The first caller builds the map while concurrent callers wait; later calls only read it, so
    // lookups need no lock.
    static const std::map<std::string, SubType> dictionary = [] {
        std::map<std::string, SubType> d;
        for (const auto& entry : subTypeNames)
            d.emplace (lowered (entry.name), entry.value);
        return d;
    }();
    return dictionary;
}

Pan::Type Pan::typeFromString (const olv::String& name)
{
    // The whole name must match: "Stereo XY" is lowered to "stereo xy" and gives xy, while extra
    // spaces or an unknown word give null.
    const auto& d = typeDictionary();
    const auto it = d.find (lowered (name));
    return it == d.end() ? null : it->second;
}

Pan::SubType Pan::subTypeFromString (const olv::String& name)
{
    // The fallback is a real variant, so a caller cannot tell a misspelt name from a request for
    // direct. "Snowman" gives snowmanmodel.
    const auto& d = subTypeDictionary();
    const auto it = d.find (lowered (name));
    return it == d.end() ? direct : it->second;
}
} // namespace Vort
