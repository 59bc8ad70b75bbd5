#pragma once

#include "dsp/containers/Vector.h"
#include "dsp/geometry/KdTree.h"
#include "dsp/geometry/Point3Array.h"
#include "dsp/math/Matrix.h"
#include "space/hrtf/HrtfInfos.h"
#include "space/hrtf/HrtfPoint.h"

#include <vector>

namespace Vort
{
/** The base of every HRTF set: a list of owned measurement points, the
    descriptive infos and a k-d tree over the point positions for the
    nearest-point search.

    Loaders keep these invariants: numPoints equals the number of points,
    every point's matrix has numChannels rows and numCoefficients columns,
    and point i has index i. The search tree is rebuilt by whoever fills the
    set (buildSearchTree), not by setData.

    Threads: no lock. A set is built and loaded on one thread and only read
    afterwards. Sets are copied, never assigned. */
class HrtfData
{
public:
    /** No points, default infos, empty tree. */
    HrtfData();
    /** Deep copy: points, infos (with the dictionary's case flag) and a
        rebuilt search tree. Allocates. */
    HrtfData (const HrtfData& other);
    HrtfData& operator= (const HrtfData&) = delete;
    virtual ~HrtfData();

    /** Loads a set by name or path. */
    virtual void load (const olv::String& nameOrPath) = 0;

    /** Fills the set from arrays: row i of left and right are the filters of
        point i (six-per-section biquads), itds[i] its ITD in ms, positions[i]
        its direction. Throws olv::Exception, changing nothing, when left and
        right differ in shape, the rows differ from the positions, the ITDs
        from the positions, the rate is not above 0, or the column count is
        no six-per-section count. The name stays empty; the tree is not
        rebuilt. Allocates. */
    virtual void setData (const olv::Matrix<float>& left, const olv::Matrix<float>& right,
                          const olv::Vector<float>& itds, const olv::Point3Array& positions,
                          float samplingRate, const olv::StringDictionary& nameValues);

    //==================================================================
    /** Fewer points than now deletes the extra ones; more appends default
        points. Allocates. */
    void setNumPoints (unsigned n);
    /** setNumPoints, then every matrix of another shape is resized to
        channels x coefficients keeping its flat order (new elements 0).
        The infos are not touched. Allocates. */
    void setSize (unsigned points, unsigned channels, unsigned coefficients);
    /** Deletes every point, resets the infos and empties the tree. */
    void clear();

    //==================================================================
    const HrtfInfos& getInfos() const noexcept { return infos; }
    HrtfInfos& getInfos() noexcept { return infos; }
    const Hrtfs::Architecture& getArchitecture() const noexcept { return infos.architecture; }
    const Hrtfs::FilterType& getFilterType() const noexcept { return infos.filterType; }
    unsigned getNumChannels() const noexcept { return infos.numChannels; }
    unsigned getNumCoefficients() const noexcept { return infos.numCoefficients; }
    unsigned getNumPoints() const noexcept { return infos.numPoints; }

    /** The number of points held (equal to getNumPoints once filled). */
    unsigned size() const noexcept { return (unsigned) points.size(); }
    /** Point i, i below size(). */
    HrtfPoint& getPoint (unsigned i) noexcept { return *points[i]; }
    const HrtfPoint& getPoint (unsigned i) const noexcept { return *points[i]; }

    /** The positions in point order. */
    olv::Point3Array getPositions() const;
    /** The largest norm of a position; 0 for an empty set. */
    float getMaxDistance() const noexcept;
    /** True when some |itd| exceeds the float epsilon. */
    bool hasItd() const noexcept;
    /** The point nearest to the direction (squared Euclidean distance between
        the direction and the stored positions), or null when the tree holds
        no point. Never allocates. */
    const HrtfPoint* getNearestPoint (const olv::Point3& direction) const noexcept;
    /** Rebuilds the tree from the positions; does nothing without points.
        Allocates. */
    void buildSearchTree();

    /** The info lines of a block: labels padded to 40 characters, " : ",
        the value; the name is not listed; the list ends with an empty text. */
    static std::vector<olv::String> getInfoLines (const HrtfInfos& infos);

protected:
    /** setData with the architecture to record; subclasses that record
        another architecture override setData with it. */
    void fillData (const olv::Matrix<float>& left, const olv::Matrix<float>& right,
                   const olv::Vector<float>& itds, const olv::Point3Array& positions,
                   float samplingRate, const olv::StringDictionary& nameValues,
                   Hrtfs::Architecture architecture);

    olv::Vector<HrtfPoint*> points;
    HrtfInfos infos;
    olv::KdTreeHelper::KdTree searchTree;
};
} // namespace Vort
