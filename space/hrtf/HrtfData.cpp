/*
 * Holds a set of measured directions, each with its filter coefficients and time difference, and
 * finds the point nearest to a direction. fillData() checks its input, clears the set, sizes it
 * through setSize() and copies one matrix row per ear into each point. The search tree works with
 * indices into the point list, so buildSearchTree() has to run after the points change and before
 * getNearestPoint() is used. The points are held by raw pointer and owned by the set, so the paths
 * that drop them also delete them.
 */
#include "space/hrtf/HrtfData.h"

#include "dsp/common/Exception.h"
#include "dsp/dsp/filters/BiquadCoefficients.h"
#include "dsp/text/StringHelper.h"

#include <cfloat>
#include <cmath>
#include <sstream>

namespace Vort
{
namespace
{
bool isSixPerSectionCount (uint64_t count) noexcept
{
    const olv::BiquadCoefficients::Layout layout = olv::BiquadCoefficients::sixPerSection;
    // The range test comes before the narrowing cast; without it a count of 2^32 + 12 would be
    // checked as 12.
    return count <= 0xffffffffu && olv::BiquadCoefficients::isValidCoefficientCount ((unsigned) count, &layout);
}

// The destination must already have at least as many columns as the source, since nothing is
// resized here.
void copyRow (olv::Matrix<float>& destination, unsigned destinationRow, const olv::Matrix<float>& source,
              uint64_t sourceRow)
{
    for (uint64_t c = 0; c < source.columns; ++c)
        destination (destinationRow, c) = source (sourceRow, c);
}
} // namespace

HrtfData::HrtfData() = default;

HrtfData::HrtfData (const HrtfData& other)
{
    try
    {
        // Creates this set's own points with matrices of the right shape, so the loop below can
        // assign into them by index.
        setSize (other.size(), other.infos.numChannels, other.infos.numCoefficients);
        infos.name = other.infos.name;
        infos.architecture = other.infos.architecture;
        infos.filterType = other.infos.filterType;
        infos.numCoefficients = other.infos.numCoefficients;
        infos.numChannels = other.infos.numChannels;
        infos.samplingRate = other.infos.samplingRate;
        infos.numPoints = other.infos.numPoints;
        // The dictionary is recreated with the other set's case rule before the entries go in, so
        // keys are matched here as they are there.
        infos.nameValues = olv::StringDictionary (other.infos.nameValues.ignoresCase());
        infos.nameValues.addAll (other.infos.nameValues);

        for (unsigned i = 0; i < other.size(); ++i)
        {
            const HrtfPoint& from = *other.points[i];
            HrtfPoint& to = *points[i];
            to.position = from.position;
            to.itd = from.itd;
            to.coefficients = from.coefficients;
            to.index = from.index;
        }

        // The tree is rebuilt from the copied positions instead of being copied itself.
        if (! points.empty())
            buildSearchTree();
    }
    catch (...)
    {
        // The destructor does not run when a constructor throws, so the points made so far are
        // deleted here.
        points.deleteAll();
        OLV_RETHROW_WRAPPED();
    }
}

HrtfData::~HrtfData()
{
    points.deleteAll();
}

void HrtfData::setData (const olv::Matrix<float>& left, const olv::Matrix<float>& right,
                        const olv::Vector<float>& itds, const olv::Point3Array& positions, float samplingRate,
                        const olv::StringDictionary& nameValues)
{
    fillData (left, right, itds, positions, samplingRate, nameValues, Hrtfs::Binaural);
}

void HrtfData::fillData (const olv::Matrix<float>& left, const olv::Matrix<float>& right,
                         const olv::Vector<float>& itds, const olv::Point3Array& positions, float samplingRate,
                         const olv::StringDictionary& nameValues, Hrtfs::Architecture architecture)
{
    if (left.rows != right.rows || left.columns != right.columns)
        OLV_THROW ("left and right data must have the same dimensions");
    if (left.rows != positions.size())
        OLV_THROW ("the number of positions must match the number of rows");
    if (itds.size() != positions.size())
        OLV_THROW ("invalid itd size");
    // Written as a negated comparison so that NaN is refused along with zero and negative rates.
    if (! (samplingRate > 0.0f))
        OLV_THROW ("invalid samplerate");
    if (! isSixPerSectionCount (left.columns))
        OLV_THROW ("invalid number of sos coefficients");

    const auto numPoints = (unsigned) positions.size();
    const auto numColumns = (unsigned) left.columns;

    // The checks above only read, so refused input leaves the old set in place; from here on it is
    // gone. The tree is emptied too and not rebuilt in this method, which leaves buildSearchTree()
    // to the caller.
    clear();
    infos.filterType = Hrtfs::BiquadCells;
    infos.architecture = architecture;
    infos.samplingRate = samplingRate;
    infos.numCoefficients = numColumns;
    infos.numChannels = 2;
    infos.numPoints = numPoints;
    infos.nameValues.addAll (nameValues);
    // Gives each point a matrix of 2 rows by numColumns, which copyRow() needs before it can
    // write.
    setSize (numPoints, 2, numColumns);

    for (unsigned i = 0; i < numPoints; ++i)
    {
        HrtfPoint& point = *points[i];
        point.position = positions[i];
        point.itd = itds[i];
        point.index = i;
        // Row 0 is the left ear and row 1 the right.
        copyRow (point.coefficients, 0, left, i);
        copyRow (point.coefficients, 1, right, i);
    }
}

void HrtfData::setNumPoints (unsigned n)
{
    if (n < points.size())
    {
        // Resizing a list of raw pointers does not free what they point to, so the surplus points
        // are deleted first.
        for (size_t i = n; i < points.size(); ++i)
            delete points[i];
        points.resize (n);
        return;
    }

    points.reserve (n);
    while (points.size() < n)
    {
        // Declared outside the try block so that the handler can delete a point that push_back()
        // failed to take; if new itself threw, deleting null does nothing.
        HrtfPoint* point = nullptr;
        try
        {
            point = new HrtfPoint();
            points.push_back (point);
        }
        catch (...)
        {
            delete point;
            OLV_RETHROW_WRAPPED();
        }
    }
}

void HrtfData::setSize (unsigned numPoints, unsigned channels, unsigned coefficients)
{
    setNumPoints (numPoints);

    for (HrtfPoint* point : points)
    {
        olv::Matrix<float>& m = point->coefficients;
        // A matrix that already has the wanted shape is skipped and keeps its values.
        if (m.rows == channels && m.columns == coefficients)
            continue;
        // One operand is widened first so that the product is formed in 64 bits. Two channels of
        // 30 coefficients give 60 values.
        const uint64_t count = (uint64_t) channels * coefficients;
        m.data.resize (count, 0.0f);
        // The storage was resized directly, so the shape fields have to be brought into step by
        // hand.
        m.rows = channels;
        m.columns = coefficients;
        m.count = count;
    }
}

void HrtfData::clear()
{
    // The points are deleted while the list still holds their pointers, and only then is the list
    // emptied.
    points.deleteAll();
    points.clear();
    infos.reset();
    searchTree.clear();
}

olv::Point3Array HrtfData::getPositions() const
{
    olv::Point3Array positions (points.size());
    for (size_t i = 0; i < points.size(); ++i)
        positions[i] = points[i]->position;
    return positions;
}

float HrtfData::getMaxDistance() const noexcept
{
    // Starting from zero makes an empty set report distance 0.
    float largest = 0.0f;
    for (const HrtfPoint* point : points)
        largest = std::max (largest, point->position.getDistance());
    return largest;
}

bool HrtfData::hasItd() const noexcept
{
    for (const HrtfPoint* point : points)
        if (std::fabs (point->itd) > FLT_EPSILON)
            return true;
    return false;
}

const HrtfPoint* HrtfData::getNearestPoint (const olv::Point3& direction) const noexcept
{
    const int index = searchTree.findNearest (direction.x, direction.y, direction.z);
    // setNumPoints() can shrink the list without touching the tree, so an index from an older tree
    // may lie past the end; that case and a negative index give null.
    if (index < 0 || (size_t) index >= points.size())
        return nullptr;
    return points[(size_t) index];
}

void HrtfData::buildSearchTree()
{
    if (points.empty())
        return;
    searchTree.clear();
    // Positions are passed in list order, which is what lets getNearestPoint() use the tree's
    // index directly on the points.
    searchTree.build (getPositions());
}

std::vector<olv::String> HrtfData::getInfoLines (const HrtfInfos& infos)
{
    std::ostringstream text;
    // The classic locale keeps numbers free of digit grouping, whatever the global locale is.
    text.imbue (std::locale::classic());
    auto line = [&text] (const olv::String& label, const olv::String& value) {
        text << olv::StringHelper::paddedRight (label, 40, " ") << " : " << value << "\n";
    };

    std::ostringstream rate;
    // Without this a grouping locale could print 44100 as "44,100".
    rate.imbue (std::locale::classic());
    rate << infos.samplingRate;

    line ("hrtf type", Hrtfs::architectureToString (infos.architecture));
    line ("filter type", Hrtfs::filterTypeToString (infos.filterType));
    line ("coefficients", std::to_string (infos.numCoefficients));
    line ("channels", std::to_string (infos.numChannels));
    line ("sampling rate", rate.str());
    line ("points", std::to_string (infos.numPoints));

    const auto& keys = infos.nameValues.getAllKeys();
    const auto& values = infos.nameValues.getAllValues();
    // Keys and values are parallel lists, paired by index.
    for (size_t i = 0; i < keys.size(); ++i)
        line (keys[i], values[i]);

    // The text is cut at each newline, so a value that itself contains a line break spreads over
    // more than one entry.
    return olv::StringHelper::split (text.str(), '\n', true);
}
} // namespace Vort
