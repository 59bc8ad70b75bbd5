/*
 * Turns a filter specification into a cascade of biquad sections. The design overloads translate
 * names and pick a family; each family method fills a DesignRequest, and run sends it through the
 * zero-pole-gain design and then zpkToCascade. An empty vector is the sign of failure at every
 * stage, so callers must test for it before using the result. Nothing is kept between calls except
 * two name tables, which are constant once built.
 */
#include "dsp/filterdesign/DigitalFilterDesigner.h"
#include "dsp/filterdesign/FilterDesignPipeline.h"
#include "dsp/filterdesign/ZpToSos.h"
#include "dsp/text/StringHelper.h"

#include <algorithm>
#include <utility>

namespace olv
{
namespace
{
/** A name table: names in row order, the value of each, compared without
    regard to case. Built once, on first use, under the language's one-time
    initialisation. */
template <typename Value>
struct NameTable
{
    bool ignoreCase = true;
    Vector<String> names;
    Vector<Value> values;

    // The two vectors grow together, since lookup uses the index of a name as the index of its
    // value.
    void add (const char* name, Value v)
    {
        names.push_back (name);
        values.push_back (v);
    }

    Value lookup (const String& name) const
    {
        const int index = StringHelper::indexOf (names, name, ignoreCase);
        // An unknown name is not reported: it yields the enumerator with value 0, just as if that
        // one had been asked for.
        return index < 0 ? Value (0) : values[std::size_t (index)];
    }
};

const NameTable<DigitalFilterDesignBase::FilterType>& filterTypeTable()
{
    // The lambda fills the table before the static becomes visible, so concurrent first callers
    // wait and then share one finished, constant table.
    static const NameTable<DigitalFilterDesignBase::FilterType> table = []
    {
        NameTable<DigitalFilterDesignBase::FilterType> t;
        t.add ("lowpass", DigitalFilterDesignBase::lowpass);
        t.add ("highpass", DigitalFilterDesignBase::highpass);
        t.add ("bandpass", DigitalFilterDesignBase::bandpass);
        t.add ("bandstop", DigitalFilterDesignBase::bandstop);
        return t;
    }();
    return table;
}

const NameTable<DigitalFilterDesigner::AnalogFilterTopology>& topologyTable()
{
    using D = DigitalFilterDesigner;
    static const NameTable<D::AnalogFilterTopology> table = []
    {
        NameTable<D::AnalogFilterTopology> t;
        t.add ("butterworth", D::butterworth);
        // Several spellings share one value. Blanks and hyphens count in the comparison, so each
        // accepted form needs its own row; only case is ignored.
        for (const char* n : { "chebyshevType1", "chebyshev1", "chebyshev 1", "chebyshev-1" })
            t.add (n, D::chebyshevType1);
        for (const char* n : { "chebyshevType2", "chebyshev2", "chebyshev 2", "chebyshev-2" })
            t.add (n, D::chebyshevType2);
        t.add ("bessel", D::bessel);
        t.add ("elliptic", D::elliptic);
        t.add ("cauer", D::elliptic);
        return t;
    }();
    return table;
}

Vector<BiquadCoefficients*> run (const detail::DesignRequest& request)
{
    ZeroPoleGain digital;
    // Stops before the conversion into sections, as digital holds no usable result when the design
    // failed.
    if (! detail::designZeroPoleGain (digital, request))
        return {};
    return zpkToCascade (digital);
}

detail::DesignRequest request (uint32_t order, double f1, double f2, double sampleRate,
                               DigitalFilterDesignBase::FilterType type, detail::DesignFamily family)
{
    detail::DesignRequest r;
    // An order too large for int becomes -1 instead of depending on the narrowing conversion:
    // 3000000000 gives -1, while 8 stays 8.
    r.order = order > uint32_t (INT32_MAX) ? -1 : int (order);
    r.f1 = f1;
    r.f2 = f2;
    r.sampleRate = sampleRate;
    r.type = type;
    // Ripple and attenuation keep the request's defaults here; the families that use them set them
    // afterwards.
    r.family = family;
    return r;
}
}

DigitalFilterDesignBase::FilterType DigitalFilterDesignBase::filterTypeFromName (const String& name)
{
    return filterTypeTable().lookup (name);
}

DigitalFilterDesigner::AnalogFilterTopology DigitalFilterDesigner::topologyFromName (const String& name)
{
    return topologyTable().lookup (name);
}

Vector<BiquadCoefficients*> DigitalFilterDesigner::designButterworth (uint32_t order, double f1, double f2, double fs,
                                                                      DigitalFilterDesignBase::FilterType type)
{
    return run (request (order, f1, f2, fs, type, detail::DesignFamily::butterworth));
}

Vector<BiquadCoefficients*> DigitalFilterDesigner::designChebyshevType1 (uint32_t order, double f1, double f2, double rp,
                                                                         double fs, DigitalFilterDesignBase::FilterType type)
{
    auto r = request (order, f1, f2, fs, type, detail::DesignFamily::chebyshevType1);
    // Only the passband ripple matters to this family, so the attenuation stays at its default.
    r.rippleDb = rp;
    return run (r);
}

Vector<BiquadCoefficients*> DigitalFilterDesigner::designChebyshevType2 (uint32_t order, double f1, double f2, double rs,
                                                                         double fs, DigitalFilterDesignBase::FilterType type)
{
    auto r = request (order, f1, f2, fs, type, detail::DesignFamily::chebyshevType2);
    // The counterpart of type I: this family takes the stopband attenuation and leaves the ripple
    // at its default.
    r.attenuationDb = rs;
    return run (r);
}

Vector<BiquadCoefficients*> DigitalFilterDesigner::designBessel (uint32_t order, double f1, double f2, double fs,
                                                                 DigitalFilterDesignBase::FilterType type)
{
    return run (request (order, f1, f2, fs, type, detail::DesignFamily::bessel));
}

Vector<BiquadCoefficients*> DigitalFilterDesigner::designElliptic (uint32_t order, double f1, double f2, double rp, double rs,
                                                                   double fs, DigitalFilterDesignBase::FilterType type)
{
    auto r = request (order, f1, f2, fs, type, detail::DesignFamily::elliptic);
    // The one family that needs both limits. They are passed on as given; the adjustment that
    // keeps them apart is made in the general design method, so direct callers must choose a
    // sensible pair themselves.
    r.rippleDb = rp;
    r.attenuationDb = rs;
    return run (r);
}

Vector<BiquadCoefficients*> DigitalFilterDesigner::design (int order, float f1, float f2, float rp, float rs, float fs,
                                                           DigitalFilterDesignBase::FilterType type,
                                                           AnalogFilterTopology topology)
{
    // Must come before the conversion to unsigned, where an order of -1 would turn into
    // 4294967295.
    if (order < 1)
        return {};
    const auto n = uint32_t (order);
    switch (topology)
    {
        // Each family receives just the limits it uses, so rs has no effect here and rp none for
        // type II; Butterworth and Bessel ignore both.
        case chebyshevType1: return designChebyshevType1 (n, f1, f2, rp, fs, type);
        case chebyshevType2: return designChebyshevType2 (n, f1, f2, rs, fs, type);
        case bessel: return designBessel (n, f1, f2, fs, type);
        // Keeps the stopband attenuation at least 1 dB above the passband ripple: rp = 3 with rs =
        // 2 designs with 4 dB, while rs = 60 is left as it is. The sum is formed in double, like
        // the parameters it goes to.
        case elliptic: return designElliptic (n, f1, f2, rp, std::max (double (rs), double (rp) + 1.0), fs, type);
        // Also takes a topology value outside the enumeration, so there is always a design to try.
        default: return designButterworth (n, f1, f2, fs, type);
    }
}

Vector<BiquadCoefficients*> DigitalFilterDesigner::design (int order, float f1, float f2, float rp, float rs, float fs,
                                                           const String& filterType, const String& topology)
{
    // Misspelt names don't stop the design, because both lookups fall back to the value 0; a
    // caller that needs strict names has to check them beforehand.
    return design (order, f1, f2, rp, rs, fs, DigitalFilterDesignBase::filterTypeFromName (filterType), topologyFromName (topology));
}

void DigitalFilterDesigner::design (Vector<BiquadCoefficients*>& sections, int order, float f1, float f2, float rp,
                                    float rs, float fs, const String& filterType, const String& topology)
{
    // The design is finished before sections is touched, so an exception on the way leaves the
    // caller's vector as it was. A failed design does replace it, with an empty one.
    auto designed = design (order, f1, f2, rp, rs, fs, filterType, topology);
    sections = std::move (designed);
}

Vector<BiquadCoefficients*> zpkToCascade (const ZeroPoleGain& zpk)
{
    Vector<BiquadCoefficients*> cascade;
    MatrixD rows;
    // An empty cascade also stands for a failed split into sections, so it must not be taken for a
    // filter that passes the signal unchanged.
    if (! detail::sectionsFromZeroPoleGain (rows, zpk))
        return cascade;
    for (uint64_t r = 0; r < rows.rows; ++r)
    {
        // Sections are allocated one by one with new and handed out as raw pointers in row order.
        auto* section = new BiquadCoefficients();
        // Each of the six coefficients is rounded to float and widened again, so the section holds
        // exactly what single precision can express: 0.1 becomes about 0.1000000015. Leaving the
        // step out would change the designed coefficients slightly.
        section->set (double (float (rows (r, 0))), double (float (rows (r, 1))), double (float (rows (r, 2))),
                      double (float (rows (r, 3))), double (float (rows (r, 4))), double (float (rows (r, 5))));
        if (! section->isFinite())
        {
            delete section;
            cascade.clear();
            return cascade;
        }
        cascade.push_back (section);
    }
    return cascade;
}
}
