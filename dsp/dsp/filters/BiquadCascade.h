#pragma once

#include "dsp/containers/Vector.h"
#include "dsp/dsp/filters/BiquadCoefficients.h"

#include <vector>

namespace olv
{
class OSCMessage;

/** A cascade of second-order sections, applied in index order, each held
    through its own heap record that the cascade owns: the destructor, the
    shrinking operations and the replacing operations delete the records they
    drop; copies are deep; moves take the records over. New sections are
    the identity.

    Slots may be null after `deleteAll` or `deleteFrom` (the length is kept);
    the conversions and `setSection` expect every slot below the count to hold
    a section. Conversions allocate: configuration side only. Not
    synchronised. */
template <>
class Vector<BiquadCoefficients*> : private std::vector<BiquadCoefficients*, AlignedAllocator<BiquadCoefficients*>>
{
public:
    using Base = std::vector<BiquadCoefficients*, AlignedAllocator<BiquadCoefficients*>>;
    using Layout = BiquadCoefficients::Layout;
    using typename Base::value_type;
    using typename Base::size_type;
    using typename Base::iterator;
    using typename Base::const_iterator;
    using Base::size;
    using Base::empty;
    using Base::operator[];
    using Base::begin;
    using Base::end;
    using Base::front;
    using Base::back;
    using Base::data;

    /** No section. */
    Vector() noexcept = default;

    /** `numSections` identity sections (1 gives the one-section cascade). Allocates. */
    explicit Vector (unsigned numSections);

    /** The sections that a float list gives in a layout (at least one whole
        section; a list that is not an exact layout length is cut to its whole
        sections). An unknown layout or a list too short gives no section.
        Allocates. */
    Vector (const Vector<float>& list, const Layout* layout);

    /** Deep copy. */
    Vector (const Vector& other);

    /** Takes over the other's sections; the other is left empty. */
    Vector (Vector&& other) noexcept;

    /** Deep copy; the old sections are deleted. */
    Vector& operator= (const Vector& other);

    /** Takes over the other's sections; the old ones are deleted. */
    Vector& operator= (Vector&& other) noexcept;

    /** Deletes every section, then frees the list. */
    virtual ~Vector();

    /** A cascade of one identity section. */
    static Vector identity() { return Vector (1u); }

    /** Grows with identity sections or deletes the sections beyond n; the
        kept sections keep their values. Allocates. */
    void setNumSections (unsigned n);

    /** The number of slots. */
    unsigned getNumSections() const noexcept { return static_cast<unsigned> (size()); }

    /** Every section becomes the identity (null slots get a new identity section). */
    void setAllIdentity();

    /** Copies the six values of s into the section at index (index below the
        count; a null slot gets a new section). */
    void setSection (unsigned index, const BiquadCoefficients& s);

    /** Appends a section the cascade takes over (null is not appended). */
    void push_back (BiquadCoefficients* section);

    /** Deletes every section and sets each slot to null; the length is kept. */
    void deleteAll() noexcept;

    /** Deletes the sections from index on and sets those slots to null. */
    void deleteFrom (unsigned index) noexcept;

    /** Deletes every section and empties the list. */
    void clear() noexcept;

    /** Exchanges the contents with another cascade; never allocates. */
    void swap (Vector& other) noexcept { Base::swap (static_cast<Base&> (other)); }

    /** The cascade in a layout as doubles; an unknown layout gives an empty
        list. Layout 1 of a cascade without sections is the single value 1. */
    Vector<double> toDoubleList (const Layout* layout) const;

    /** The same numbers narrowed to 32 bits. */
    Vector<float> toFloatList (const Layout* layout) const;

    /** Replaces the cascade with the sections the message's numeric arguments
        give in the layout; 1 when it did, 0 (nothing changed) for a count the
        layout refuses, a non-numeric argument or a value that is not finite. */
    int setFromOscMessage (const OSCMessage& message, const Layout* layout);

private:
    void copySectionsFrom (const Vector& other);
};

/** Exchanges two cascades; never allocates. */
inline void swap (Vector<BiquadCoefficients*>& a, Vector<BiquadCoefficients*>& b) noexcept
{
    a.swap (b);
}

/** The owning cascade of second-order sections. */
using BiquadCascade = Vector<BiquadCoefficients*>;

} // namespace olv
