/*
 * Keeps the list of heap sections that make up a filter cascade and converts it to and from flat
 * number lists. The base vector stores plain pointers and would not delete what they point to, so
 * shortening, replacing and destroying all go through the delete helpers here. Copy assignment and
 * message loading build a second cascade first and then swap it in, so a failure while building
 * leaves the old sections in place. A message must pass its count and finiteness checks before
 * anything is built.
 */
#include "dsp/dsp/filters/BiquadCascade.h"

#include "dsp/osc/OscMessage.h"

#include <cmath>
#include <memory>

namespace olv
{
namespace
{
using Layout = BiquadCoefficients::Layout;

/** Appends the sections of a float list in a layout (whole sections only). */
void appendSectionsFromList (Vector<BiquadCoefficients*>& cascade, const Vector<float>& x, Layout layout)
{
    const unsigned count = static_cast<unsigned> (x.size());
    // Integer division drops leftover values: 13 floats in sixPerSection give 2 sections, and the
    // last float is not read.
    const unsigned n = BiquadCoefficients::getNumSections (count, &layout);
    for (unsigned i = 0; i < n; ++i)
    {
        auto section = std::make_unique<BiquadCoefficients>();
        switch (layout)
        {
            case BiquadCoefficients::sixPerSection:
            {
                const float* v = x.data() + 6 * i;
                section->set (v[0], v[1], v[2], v[3], v[4], v[5]);
                break;
            }
            case BiquadCoefficients::gainFirst:
            {
                // The + 1 steps over the overall gain in x[0]. With 9 floats, section 0 reads x[1]
                // to x[4] and section 1 reads x[5] to x[8]. The gain goes into section 0 alone,
                // since applying it in each section would raise it to a power. The stored values
                // are b1/b0 and b2/b0, so they are multiplied by g to become real coefficients
                // again.
                const float* v = x.data() + 4 * i + 1;
                const double g = i == 0 ? static_cast<double> (x[0]) : 1.0;
                section->set (g, g * static_cast<double> (v[0]), g * static_cast<double> (v[1]), 1.0, v[2], v[3]);
                break;
            }
            case BiquadCoefficients::fivePerSection:
            {
                const float* v = x.data() + 5 * i;
                section->set (v[0], v[1], v[2], 1.0, v[3], v[4]);
                break;
            }
        }
        cascade.push_back (section.get());
        section.release();
    }
}

/** The five normalised values b0' b1' b2' a1' a2' of a section (unnormalised when a0 is 0). */
void normalisedFive (const BiquadCoefficients& s, double out[5]) noexcept
{
    const BiquadCoefficients n = s.normalized();
    out[0] = n.b0;
    out[1] = n.b1;
    out[2] = n.b2;
    out[3] = n.a1;
    out[4] = n.a2;
}
} // namespace

Vector<BiquadCoefficients*>::Vector (unsigned numSections)
{
    setNumSections (numSections);
}

Vector<BiquadCoefficients*>::Vector (const Vector<float>& list, const Layout* layout)
{
    if (layout == nullptr)
        return;
    try
    {
        appendSectionsFromList (*this, list, *layout);
    }
    catch (...)
    {
        // The destructor does not run for an object whose constructor throws, so the sections
        // appended so far must be deleted here.
        clear();
        throw;
    }
}

Vector<BiquadCoefficients*>::Vector (const Vector& other) : Base()
{
    copySectionsFrom (other);
}

Vector<BiquadCoefficients*>::Vector (Vector&& other) noexcept : Base()
{
    swap (other);
}

Vector<BiquadCoefficients*>& Vector<BiquadCoefficients*>::operator= (const Vector& other)
{
    if (this != &other)
    {
        // The deep copy is finished before this cascade is touched, so a throw leaves it
        // unchanged. After the swap, `copy` holds the old sections and deletes them at the end of
        // the scope.
        Vector copy (other);
        swap (copy);
    }
    return *this;
}

Vector<BiquadCoefficients*>& Vector<BiquadCoefficients*>::operator= (Vector&& other) noexcept
{
    if (this != &other)
    {
        // Emptying this cascade first means the swap hands an empty list to `other`. Without the
        // self test above, a self-move would delete its own sections.
        clear();
        swap (other);
    }
    return *this;
}

Vector<BiquadCoefficients*>::~Vector()
{
    deleteAll();
}

void Vector<BiquadCoefficients*>::copySectionsFrom (const Vector& other)
{
    try
    {
        // With the room reserved, the appends below cannot reallocate and throw, which would lose
        // a section just created. Null slots are copied as null, so the length and positions match
        // the source.
        Base::reserve (other.size());
        for (const BiquadCoefficients* s : other)
            Base::push_back (s != nullptr ? new BiquadCoefficients (*s) : nullptr);
    }
    catch (...)
    {
        clear();
        detail::throwResizeFailure();
    }
}

void Vector<BiquadCoefficients*>::setNumSections (unsigned n)
{
    const size_type old = size();
    if (n == old)
        return;
    if (n < old)
    {
        // The records must go before the resize, which would drop the pointers and leak them.
        deleteFrom (n);
        Base::resize (n);
        return;
    }
    try
    {
        // Reserving first lets a failed growth of the list throw before any section is added.
        // Growing from 2 to 5 then appends three identity sections behind the two kept ones.
        Base::reserve (n);
    }
    catch (...)
    {
        detail::throwResizeFailure();
    }
    while (size() < n)
        push_back (new BiquadCoefficients());
}

void Vector<BiquadCoefficients*>::setAllIdentity()
{
    for (auto& s : static_cast<Base&> (*this))
    {
        if (s == nullptr)
            s = new BiquadCoefficients();
        else
            s->setIdentity();
    }
}

void Vector<BiquadCoefficients*>::setSection (unsigned index, const BiquadCoefficients& s)
{
    // An existing record is overwritten in place, so pointers to it held elsewhere stay valid. The
    // index is not checked.
    BiquadCoefficients*& slot = Base::operator[] (index);
    if (slot == nullptr)
        slot = new BiquadCoefficients (s);
    else
        *slot = s;
}

void Vector<BiquadCoefficients*>::push_back (BiquadCoefficients* section)
{
    if (section == nullptr)
        return;
    try
    {
        Base::push_back (section);
    }
    catch (...)
    {
        // The cascade owns the section from the call on, even if it cannot be stored, so it is
        // deleted here instead of leaking.
        delete section;
        detail::throwPushBackFailure();
    }
}

void Vector<BiquadCoefficients*>::deleteAll() noexcept
{
    deleteFrom (0);
}

void Vector<BiquadCoefficients*>::deleteFrom (unsigned index) noexcept
{
    for (size_type i = index; i < size(); ++i)
    {
        // Setting the slot to null lets a later `clear`, resize or destructor pass over it again
        // without a double delete. An index at or beyond the size does nothing.
        delete Base::operator[] (i);
        Base::operator[] (i) = nullptr;
    }
}

void Vector<BiquadCoefficients*>::clear() noexcept
{
    deleteAll();
    Base::clear();
}

Vector<double> Vector<BiquadCoefficients*>::toDoubleList (const Layout* layout) const
{
    Vector<double> out;
    if (layout == nullptr)
        return out;
    const unsigned n = getNumSections();
    switch (*layout)
    {
        case BiquadCoefficients::sixPerSection:
            out.resize (6 * static_cast<size_type> (n));
            for (unsigned i = 0; i < n; ++i)
            {
                const BiquadCoefficients& s = *(*this)[i];
                double* v = out.data() + 6 * i;
                v[0] = s.b0; v[1] = s.b1; v[2] = s.b2; v[3] = s.a0; v[4] = s.a1; v[5] = s.a2;
            }
            break;
        case BiquadCoefficients::fivePerSection:
            out.resize (5 * static_cast<size_type> (n));
            for (unsigned i = 0; i < n; ++i)
                normalisedFive (*(*this)[i], out.data() + 5 * i);
            break;
        case BiquadCoefficients::gainFirst:
        {
            out.resize (4 * static_cast<size_type> (n) + 1);
            // The product of the b0 values of all sections, each after division by its a0. Two
            // sections with b0 of 2 and 0.5 give an overall gain of 1, and their b1 and b2 are
            // stored relative to their own b0.
            double gain = 1.0;
            for (unsigned i = 0; i < n; ++i)
            {
                double f[5];
                normalisedFive (*(*this)[i], f);
                double* v = out.data() + 4 * i + 1;
                if (f[0] == 0.0)
                {
                    // A zero leading coefficient cannot be factored out: the
                    // section contributes a gain of 0 and four zeros.
                    gain = 0.0;
                    v[0] = v[1] = v[2] = v[3] = 0.0;
                }
                else
                {
                    gain *= f[0];
                    v[0] = f[1] / f[0];
                    v[1] = f[2] / f[0];
                    v[2] = f[3];
                    v[3] = f[4];
                }
            }
            out[0] = gain;
            break;
        }
        default:
            break;
    }
    return out;
}

Vector<float> Vector<BiquadCoefficients*>::toFloatList (const Layout* layout) const
{
    const Vector<double> d = toDoubleList (layout);
    Vector<float> out (d.size());
    for (size_type i = 0; i < d.size(); ++i)
        out[i] = static_cast<float> (d[i]);
    return out;
}

int Vector<BiquadCoefficients*>::setFromOscMessage (const OSCMessage& message, const Layout* layout)
{
    const Vector<float> list = message.getFloatArguments();
    // The exact count is tested here because the list constructor would silently cut a list of 13
    // values to two sections. A null layout is refused too.
    if (! BiquadCoefficients::isValidCoefficientCount (static_cast<unsigned> (list.size()), layout))
        return 0;
    for (const float v : list)
        if (! std::isfinite (v))
            return 0;
    // Built apart from the live cascade, so an allocation failure changes nothing. The swap leaves
    // the old sections in `replacement`, which deletes them on return.
    Vector replacement (list, layout);
    swap (replacement);
    return 1;
}

} // namespace olv
