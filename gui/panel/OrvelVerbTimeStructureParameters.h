#pragma once

#include <cstdint>

namespace kelo
{

/** The ids of the reverberator's time-structure parameters, as the panel
    reports them to its listeners. The room size has no id. */
enum TimeStructureParameter : int
{
    gainParameter = 0,           ///< late reverberation gain, dB
    tr0Parameter = 1,            ///< global decay time, s
    trlParameter = 2,            ///< low band decay, relative to tr0
    trmParameter = 3,            ///< middle band decay, relative to tr0
    trhParameter = 4,            ///< high band decay, relative to tr0
    flParameter = 5,             ///< low/middle crossover, Hz
    fhParameter = 6,             ///< middle/high crossover, Hz
    earlyStartParameter = 7,     ///< ms
    earlyEndParameter = 8,       ///< ms
    earlyDistrParameter = 9,     ///< 0.1..0.9
    earlyShapeParameter = 10,    ///< 0..1
    earlyWidthParameter = 11,    ///< degrees
    clusterStartParameter = 12,  ///< ms
    clusterEndParameter = 13,    ///< ms
    clusterDistrParameter = 14,  ///< 0.1..0.9
    reverbStartParameter = 15,   ///< ms
    modalDensityParameter = 16,  ///< factor
    airAbsorptionParameter = 17, ///< toggle
    infiniteParameter = 18,      ///< toggle
    airFrequencyParameter = 19,  ///< air absorption rolloff frequency, Hz
    numTimeStructureParameters = 20
};

/** One value of each time-structure parameter, in id order, with the
    defaults. A plain value record. */
struct OrvelVerbTimeStructureParameters
{
    float gain = 0.0f;
    float tr0 = 1.995f;
    float trl = 1.0f;
    float trm = 1.0f;
    float trh = 0.5f;
    float fl = 250.0f;
    float fh = 8000.0f;
    float earlyStart = 22.22f;
    float earlyEnd = 39.71f;
    float earlyDistr = 0.5f;
    float earlyShape = 0.5f;
    float earlyWidth = 30.0f;
    float clusterStart = 42.47f;
    float clusterEnd = 105.64f;
    float clusterDistr = 0.5f;
    float reverbStart = 95.37f;
    float modalDensity = 0.86f;
    std::uint8_t airAbsorption = 1;
    std::uint8_t infinite = 0;
    float airFrequency = 10000.0f;

    bool operator== (const OrvelVerbTimeStructureParameters& o) const noexcept
    {
        return gain == o.gain && tr0 == o.tr0 && trl == o.trl && trm == o.trm && trh == o.trh && fl == o.fl
               && fh == o.fh && earlyStart == o.earlyStart && earlyEnd == o.earlyEnd && earlyDistr == o.earlyDistr
               && earlyShape == o.earlyShape && earlyWidth == o.earlyWidth && clusterStart == o.clusterStart
               && clusterEnd == o.clusterEnd && clusterDistr == o.clusterDistr && reverbStart == o.reverbStart
               && modalDensity == o.modalDensity && airAbsorption == o.airAbsorption && infinite == o.infinite
               && airFrequency == o.airFrequency;
    }
    bool operator!= (const OrvelVerbTimeStructureParameters& o) const noexcept { return ! (*this == o); }
};

class OrvelVerbTimeStructureTabComponent;

/** Told of every change of the time-structure tab: ids only, the listener
    reads the value back with the tab's getParameter. Thread: message thread. */
class OrvelVerbTimeStructureListener
{
public:
    virtual ~OrvelVerbTimeStructureListener() = default;
    /** The parameter *id of the tab changed. */
    virtual void timeStructureParameterChanged (OrvelVerbTimeStructureTabComponent* tab, const int* id) = 0;
};

} // namespace kelo
