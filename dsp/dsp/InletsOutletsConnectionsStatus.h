#pragma once

#include "dsp/containers/Vector.h"

#include <cstdint>

namespace olv
{
/** Which inlets and outlets the host has connected: one flag per inlet and per
    outlet, 1 meaning connected. Built with every flag at 1.
    Thread: written on the main thread (connections), read by the audio thread. */
class InletsOutletsConnectionsStatus
{
public:
    /** Sizes both flag lists and sets every flag to 1. Allocates. */
    InletsOutletsConnectionsStatus (unsigned numInlets, unsigned numOutlets);

    virtual ~InletsOutletsConnectionsStatus();

    /** Hook: the inlet count has become n. */
    virtual void numInletsChanged (unsigned n);

    /** Hook: back to the initial activity state. */
    virtual void reset();

    /** When n differs from the inlet count: resizes the inlet flags, calls
        numInletsChanged (n), sets every inlet flag to 1 and calls reset().
        Allocates. */
    void setNumInlets (unsigned n);

    /** Number of inlets (flags). */
    unsigned getNumInlets() const noexcept { return static_cast<unsigned> (inletConnected.size()); }

    /** Number of outlets (flags). */
    unsigned getNumOutlets() const noexcept { return static_cast<unsigned> (outletConnected.size()); }

    Vector<std::uint16_t> inletConnected;
    Vector<std::uint16_t> outletConnected;
};

} // namespace olv
