/*
 * Fills an HrtfData from a legacy SDIF file, a SOFA file holding FIR or second-order-section
 * filters, or the built-in tables. Each path follows the same order: write the infos, size the
 * points from them with setSize, then write index, position, ITD and coefficients into every
 * point. Biquad filters end up six values per section whatever layout the source uses. The file
 * loaders first refuse to run inside an audio block and then hold the file mutex for the whole
 * load. None of the loaders calls buildSearchTree, so the caller has to do it before searching for
 * nearest points.
 */
#include "space/hrtf/HrtfLoaders.h"
#include "space/hrtf/BuiltinHrtf.h"
#include "space/hrtf/BuiltinHrtfTables.h"
#include "space/hrtf/HrtfFileLock.h"
#include "space/hrtf/HrtfSofa.h"
#include "space/hrtf/HrtfTypes.h"
#include "space/sdif/SdifUtils.h"
#include "dsp/common/Exception.h"
#include "dsp/dsp/filters/BiquadCoefficients.h"
#include "dsp/files/File.h"
#include "dsp/files/FileReader.h"
#include "dsp/geometry/SphericalPoint.h"
#include "dsp/text/StringHelper.h"
#include "libsdif/sdif.h"
#include "sofa/SOFASimpleFreeFieldHRIR.h"
#include "sofa/SOFASimpleFreeFieldSOS.h"
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <type_traits>
#include <vector>

namespace Vort {
namespace HrtfLoaders {

namespace {

using olv::StringHelper::quoted;

// Upper bounds on what a legacy header may claim, here 1048576 points. readSdifInfos applies them
// before setSize allocates anything.
constexpr int64_t maxLegacyPoints = int64_t (1) << 20;
constexpr int64_t maxLegacyFiltersLength = 65536;

// An optional sign and the leading decimal digits; no digits read as 0.
// Kept within +-2^40 so that no later product overflows.
int64_t readInteger (const std::string& text)
{
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    int64_t v = 0;
    // Scanning stops at the first character that is no digit, so "44100.0" gives 44100 and "x2"
    // gives 0. Once v has reached 2^40 further digits are passed over without being added, so a
    // long run of digits cannot overflow.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        if (v < (int64_t (1) << 40))
            v = v * 10 + (text[i] - '0');
    return negative ? -v : v;
}

// Closes the SDIF file on every way out.
struct SdifCloser
{
    SdifFile* file = nullptr;
    ~SdifCloser() { SdifClose (file); }
};

const SdifSignature hrtfSignature = SdifSignatureOf ('H', 'R', 'T', 'F');

// The text must hold at least four characters, and only the first four are compared.
bool isSignature (SdifSignature s, const char* text)
{
    return s == SdifSignatureOf (text[0], text[1], text[2], text[3]);
}

// Opens the file as the library's readers do, which refuses a FIFO, device
// or socket ("... is not a regular file") before the SDIF or netCDF library
// could wait in its own open for ever.
void refuseIfNotRegularFile (const olv::String& path)
{
    const olv::FileReader check { olv::File (path) };
}

// The frames of a legacy file into the set (steps after the header).
void readSdifFrames (HrtfData& set, const olv::String& path, unsigned filtersLength)
{
    HrtfInfos& infos = set.getInfos();
    const unsigned numChannels = infos.numChannels;
    const unsigned numPoints = infos.numPoints;
    const unsigned numCoefficients = infos.numCoefficients;
    const bool isFir = infos.filterType == Hrtfs::FIR;
    // Scratch space for one filter matrix, one row per channel, reused by all frames. Its row
    // width is the length stored in the file, which for biquads differs from numCoefficients, the
    // width of a point's matrix.
    olv::Vector<float> filters (static_cast<size_t> (numChannels) * filtersLength, 0.0f);

    SdifLibraryInitOnce ("");
    SdifCloser closer;
    closer.file = SdifOpen (path.c_str(), SdifModeRead);
    if (closer.file == nullptr)
        OLV_THROW ("couldnt open file " + quoted (path));
    SdifFile* f = closer.file;
    SdifReadFileHeader (f);
    SdifReadHeaderChunks (f);

    unsigned frames = 0;
    // A current signature of 0 after the header chunks means that no frame follows. The loop is
    // then skipped, and the frame count of 0 is checked against the header at the end.
    bool end = f->currSignature == 0;
    while (! end && SdifLastError (f) == nullptr)
    {
        SdifReadFrameHeader (f);
        if (SdifLastError (f) != nullptr)
            break;
        const SdifSignature fs = SdifFrameSignature (f);
        const uint32_t numID = SdifFrameStreamID (f);
        const uint32_t numMatrices = SdifFrameMatrixCount (f);
        if (fs == hrtfSignature)
        {
            ++frames;
            // Stream IDs count from 1 and points from 0. An ID of 0 wraps round to 4294967295, so
            // the single range test below catches it along with IDs that are too large.
            const uint32_t k = numID - 1u;
            if (k >= numPoints)
                OLV_THROW ("too many HRTF frames ? " + path);
            HrtfPoint& point = set.getPoint (k);
            point.index = k;
            // The matrices of a frame may come in any order, since each one fills its own part of
            // the point. A part with no matrix in the frame keeps the value it had before.
            for (uint32_t m = 0; m < numMatrices && SdifLastError (f) == nullptr; ++m)
            {
                SdifReadMatrixHeader (f);
                if (SdifLastError (f) != nullptr)
                    break;
                const SdifSignature ms = SdifMatrixSignature (f);
                size_t bytes = 0;
                if (isSignature (ms, "XCAR"))
                {
                    olv::Point3Array p;
                    // A position must be a single row. With any other row count nothing is read, p
                    // stays empty and the size test below throws; XAED is handled the same way.
                    if (SdifMatrixRows (f) == 1)
                        bytes = olv::SdifUtils::readXyzMatrix (f, p);
                    if (p.size() != 1)
                        OLV_THROW ("exception reading XCAR matrix " + path);
                    point.position = p[0];
                }
                else if (isSignature (ms, "XAED"))
                {
                    olv::Point3Array p;
                    if (SdifMatrixRows (f) == 1)
                        bytes = olv::SdifUtils::readAedMatrix (f, p);
                    if (p.size() != 1)
                        OLV_THROW ("exception reading XAED matrix " + quoted (path));
                    point.position = p[0];
                }
                else if (isSignature (ms, "XITD"))
                {
                    if (isFir)
                        OLV_THROW ("XITD matrix with FIR filters ? " + quoted (path));
                    bytes = olv::SdifUtils::readScalar (f, point.itd);
                }
                else if (isSignature (ms, "XIIR"))
                {
                    if (isFir)
                        OLV_THROW ("XIIR matrix with FIR filters ? " + quoted (path));
                    bytes = olv::SdifUtils::readFloatMatrix (f, filters, numChannels, filtersLength);
                    // Undoes the count made in loadSdifFile: 36 coefficients are 6 sections.
                    const unsigned sections = numCoefficients / 6;
                    const olv::BiquadCoefficients::Layout gainFirst = olv::BiquadCoefficients::gainFirst;
                    const olv::BiquadCoefficients::Layout six = olv::BiquadCoefficients::sixPerSection;
                    for (unsigned c = 0; c < numChannels && sections > 0; ++c)
                    {
                        // A stored row is one overall gain followed by four values per section, so
                        // 6 sections take 25 cells. The cascade parses them in that layout and
                        // writes them out again with six values per section, giving 36.
                        olv::Vector<float> cells (4 * sections + 1, 0.0f);
                        for (unsigned i = 0; i < cells.size(); ++i)
                            cells[i] = filters[static_cast<size_t> (c) * filtersLength + i];
                        const olv::BiquadCascade cascade (cells, &gainFirst);
                        const olv::Vector<double> values = cascade.toDoubleList (&six);
                        for (unsigned i = 0; i < numCoefficients && i < values.size(); ++i)
                            point.coefficients (c, i) = static_cast<float> (values[i]);
                    }
                }
                else if (isSignature (ms, "XFIR"))
                {
                    if (! isFir)
                        OLV_THROW ("unexpected XFIR matrix ? " + quoted (path));
                    // loadSdifFile leaves numCoefficients equal to filtersLength for FIR sets, so
                    // a stored row fits the point's row exactly.
                    bytes = olv::SdifUtils::readFloatMatrix (f, filters, numChannels, filtersLength);
                    for (unsigned c = 0; c < numChannels; ++c)
                        for (unsigned i = 0; i < filtersLength; ++i)
                            point.coefficients (c, i) = filters[static_cast<size_t> (c) * filtersLength + i];
                }
                else
                {
                    SdifSkipMatrixData (f);
                    continue;
                }
                // SDIF pads matrix data to a multiple of 8 bytes. Three 4-byte floats take 12
                // bytes, so 4 more are discarded here; without this the next matrix header would
                // be read from the wrong offset.
                SdifReadAndDiscard (f, SdifPaddingSize (bytes));
            }
        }
        else
            SdifSkipFrameData (f);
        size_t count = 0;
        end = SdifReadSignature (f, &count) == 4;
        if (SdifLastError (f) != nullptr)
            throw olv::exceptions::ErrorReadingFile (path, OLV_LOCATION);
    }
    if (SdifLastError (f) != nullptr)
        throw olv::exceptions::ErrorReadingFile (path, OLV_LOCATION);
    // Only HRTF frames are counted, so other frames in the file do no harm, but a file cut short
    // between frames is refused here.
    if (frames != numPoints)
        OLV_THROW ("invalid number of HRTF frames ? " + quoted (path));
}

// Shared body of both SOFA loaders; the caller holds the file mutex. The set is filled in place,
// so a throw partway leaves it partly filled.
template <typename Reader>
void loadSofa (HrtfData& set, const olv::String& name, bool sos)
{
    // Resolving the name and testing the file stay outside the try block, so their errors pass out
    // unchanged. Errors raised inside it get the path added to their message.
    const olv::String path = resolveSofaPath (name);
    refuseIfNotRegularFile (path);
    try
    {
        const Reader file (path);
        if (! file.Validate())
            OLV_THROW (quoted (path) + (sos ? " is not a valid SimpleFreeFieldSOS file."
                                            : " is not a valid SimpleFreeFieldHRIR file."));
        HrtfInfos& infos = set.getInfos();
        infos.nameValues.set ("URL", path);
        const size_t m = file.GetNumMeasurements(), r = file.GetNumReceivers(), n = file.GetNumDataSamples();
        // Sizes before anything is allocated for them.
        if (r != 2)
            OLV_THROW (quoted (path) + " has R != 2, which is not (yet) supported");
        // Must come before setSize and the data vector, because both allocate in proportion to
        // these sizes.
        checkSofaSizes (path, m, r, n);
        // Second-order sections take six values each, so an incomplete last section is dropped: n
        // = 20 gives 18 coefficients. FIR sets keep all n samples.
        const unsigned numCoefficients = static_cast<unsigned> (sos ? 6 * (n / 6) : n);
        infos.numCoefficients = numCoefficients;
        infos.numChannels = static_cast<uint32_t> (r);
        infos.numPoints = static_cast<uint32_t> (m);
        infos.architecture = Hrtfs::Binaural;
        infos.filterType = sos ? Hrtfs::BiquadCells : Hrtfs::FIR;
        infos.nameValues.addAll (getSofaAttributes (file));
        infos.name = name;
        double rate = 0.0;
        if (! file.GetSamplingRate (rate) || ! std::isfinite (rate) || rate <= 0.0)
            OLV_THROW ("Could not read samplerate in file " + quoted (path));
        infos.samplingRate = static_cast<float> (rate);
        // setSize does not touch the infos, so the counts written above must match the arguments
        // given here.
        set.setSize (static_cast<unsigned> (m), static_cast<unsigned> (r), numCoefficients);

        // Holds all samples in file order: measurement, then receiver, then sample. The row length
        // is n, even when fewer coefficients are kept.
        std::vector<double> data (m * r * n);
        bool read = false;
        if constexpr (std::is_same<Reader, sofa::SimpleFreeFieldSOS>::value)
            read = file.ReadDataSOS (data.data(), m, r, n);
        else
            read = file.ReadDataIR (data.data(), m, r, n);
        if (! read)
            OLV_THROW ("Could not read data samples in file " + quoted (path));
        const char* const dataName = sos ? "Data.SOS" : "Data.IR";
        // All samples are checked before the first point is written, so a single NaN or infinity
        // refuses the whole file.
        for (double v : data)
            if (! std::isfinite (v))
                OLV_THROW (olv::String (dataName) + " in file " + quoted (path) + " holds samples that are not finite");

        std::vector<double> delays (m * r, 0.0);
        // SOS files must supply one delay per measurement and receiver. HRIR files may instead
        // give one row for all measurements, which is copied to each of them. If the HRIR delay
        // variable has neither shape, the delays stay 0 and so do the ITDs.
        if (sos)
        {
            if (! file.ReadDataDelay (delays.data(), m, r))
                OLV_THROW ("Could not read data delays in file " + quoted (path));
        }
        else if (file.HasVariableShape ("Data.Delay", 1, r))
        {
            std::vector<double> row (r);
            if (! file.ReadDataDelay (row.data(), 1, r))
                OLV_THROW ("Could not read data delays in file " + quoted (path));
            for (size_t i = 0; i < m; ++i)
                for (size_t j = 0; j < r; ++j)
                    delays[i * r + j] = row[j];
        }
        else if (file.HasVariableShape ("Data.Delay", m, r))
        {
            if (! file.ReadDataDelay (delays.data(), m, r))
                OLV_THROW ("Could not read data delays in file " + quoted (path));
        }
        for (double v : delays)
            if (! std::isfinite (v))
                OLV_THROW ("Data.Delay in file " + quoted (path) + " holds samples that are not finite");

        const olv::Point3 listener = getSofaListenerPosition (file);
        // Written as a negated comparison so that a NaN coordinate is refused as well. The limit
        // applies to the squared distance, so an offset of up to about 0.0003 passes.
        if (! (listener.x * listener.x + listener.y * listener.y + listener.z * listener.z <= 1e-7f))
            OLV_THROW ("ListenerPosition is not [0 0 0], which is not (yet) supported");
        const olv::Point3Array sources = getSofaSourcePositions (file);
        const float frate = static_cast<float> (rate);
        for (size_t i = 0; i < m; ++i)
        {
            HrtfPoint& point = set.getPoint (static_cast<unsigned> (i));
            point.index = static_cast<uint32_t> (i);
            point.position = sources[i];
            // Delays are in samples and the ITD is in milliseconds, receiver 0 minus receiver 1.
            // Delays of 30 and 8 samples at 44100 Hz give 22 * 1000 / 44100, about 0.499 ms; the
            // ITD is negative when receiver 1 has the longer delay.
            point.itd = (static_cast<float> (delays[i * r]) - static_cast<float> (delays[i * r + 1]))
                      * 1000.0f / frate;
            for (size_t c = 0; c < 2; ++c)
                for (unsigned k = 0; k < numCoefficients; ++k)
                    point.coefficients (c, k) = static_cast<float> (data[(i * r + c) * n + k]);
        }
    }
    catch (const std::exception& e)
    {
        throw olv::Exception (std::string (e.what()) + " occured when loading " + quoted (path), OLV_LOCATION);
    }
    catch (...)
    {
        throw olv::Exception ("unknown exception occured when loading " + quoted (path), OLV_LOCATION);
    }
}

} // namespace

// Reads the header's name-value entries. The result is true only if every entry asked for is
// present, no integer is negative and the sizes fit. The infos are replaced even when it returns
// false, so the result must be checked before they are used.
bool readSdifInfos (const olv::String& path, HrtfInfos& infos)
{
    std::lock_guard<std::recursive_mutex> lock (hrtfFileMutex());
    SdifLibraryInitOnce ("");
    SdifCloser closer;
    closer.file = SdifOpen (path.c_str(), SdifModeRead);
    if (closer.file == nullptr)
        throw olv::exceptions::ErrorReadingFile (path, OLV_LOCATION);
    SdifReadFileHeader (closer.file);
    SdifReadHeaderChunks (closer.file);

    // Values are gathered in a separate block, so nothing from the caller's old infos, such as
    // leftover name-value pairs, survives.
    HrtfInfos fresh;
    bool all = true, valid = true;
    std::string v;
    // A null key makes an entry required without storing it, as for Author. Other entries are
    // stored under the given key, so Owner becomes Organization.
    auto text = [&] (const char* entry, const char* key) {
        if (olv::SdifUtils::getNameValue (v, closer.file, "HrtfInfos", entry))
        {
            if (key != nullptr)
                fresh.nameValues.set (key, v);
        }
        else
            all = false;
    };
    // Returns whether the entry exists. A negative value still counts as present but clears valid,
    // which makes the whole header fail.
    auto integer = [&] (const char* entry, int64_t& out) {
        out = 0;
        if (olv::SdifUtils::getNameValue (v, closer.file, "HrtfInfos", entry))
        {
            out = readInteger (v);
            valid = valid && out >= 0;
            return true;
        }
        all = false;
        return false;
    };
    int64_t rate = 0, channels = 0, points = 0, length = 0;
    text ("Author", nullptr);
    text ("Owner", "Organization");
    text ("Subject", "ListenerShortName");
    text ("Generated", "DateCreated");
    text ("Copyright", "License");
    if (integer ("SamplingRate", rate))
        fresh.samplingRate = static_cast<float> (rate);
    if (olv::SdifUtils::getNameValue (v, closer.file, "HrtfInfos", "DataType"))
        fresh.architecture = Hrtfs::architectureFromString (v);
    else
        all = false;
    if (olv::SdifUtils::getNameValue (v, closer.file, "HrtfInfos", "FiltersType"))
        fresh.filterType = Hrtfs::filterTypeFromString (v);
    else
        all = false;
    // The clamp only keeps the cast in range. The size test further down uses the unclamped
    // number, so a count of 5000000000 is stored as 4294967295 and still refused.
    if (integer ("NumChannels", channels))
        fresh.numChannels = static_cast<uint32_t> (std::max<int64_t> (0, std::min<int64_t> (channels, UINT32_MAX)));
    if (integer ("NumPoints", points))
        fresh.numPoints = static_cast<uint32_t> (std::max<int64_t> (0, std::min<int64_t> (points, UINT32_MAX)));
    if (integer ("FiltersLength", length))
        fresh.numCoefficients = static_cast<uint32_t> (std::max<int64_t> (0, std::min<int64_t> (length, UINT32_MAX)));
    text ("MeasurementSet", "MeasurementSet");
    text ("InterpolationSet", "InterpolationSet");
    text ("Symmetrization", "Symmetrization");
    text ("VortialInterpolation", "VortialInterpolation");
    SdifClose (closer.file);
    // Cleared so that the closer does not hand the closed file to SdifClose again on return.
    closer.file = nullptr;

    // Binaural panners read two rows; sizes are checked before anything is
    // allocated for them (a point takes at least 24 bytes of the file).
    std::error_code ec;
    const uintmax_t fileSize = std::filesystem::file_size (path, ec);
    // A file of 24000 bytes can claim at most 1000 points. If the size cannot be read the limit is
    // 0, which refuses any header with points.
    const int64_t pointLimit = std::min<int64_t> (maxLegacyPoints, ec ? 0 : static_cast<int64_t> (fileSize / 24));
    const bool sizesFit = channels == 2 && points <= pointLimit && length <= maxLegacyFiltersLength;

    infos = fresh;
    return all && valid && sizesFit;
}

void loadSdifFile (HrtfData& set, const olv::String& name)
{
    // Comes before the lock, so an audio thread gets the exception at once and does not wait for
    // another load to finish.
    refuseLoadInsideBlock();
    std::lock_guard<std::recursive_mutex> lock (hrtfFileMutex());
    const olv::String path = olv::File (name).getFullPathName();
    if (! olv::File (path).existsAsFile())
        throw olv::exceptions::NoSuchFile (path, OLV_LOCATION);
    refuseIfNotRegularFile (path);
    if (! olv::SdifUtils::isSdifFile (path))
        OLV_THROW ("invalid file " + quoted (path));
    HrtfInfos& infos = set.getInfos();
    if (! readSdifInfos (path, infos))
        OLV_THROW ("invalid header " + quoted (path));
    // Keeps the row width as stored in the file, since numCoefficients is about to change for
    // biquads and readSdifFrames needs both.
    const unsigned filtersLength = infos.numCoefficients;
    if (infos.filterType == Hrtfs::BiquadCells)
    {
        // Takes off the gain and divides by four values per section: a length of 25 gives 6
        // sections and 36 coefficients. A length of 0 gives 0, because -1 / 4 truncates towards
        // zero.
        const int64_t cells = (static_cast<int64_t> (filtersLength) - 1) / 4;
        infos.numCoefficients = static_cast<uint32_t> (6 * cells);
    }
    // Set only now because readSdifInfos has replaced the whole block, name included.
    infos.name = name;
    set.setSize (infos.numPoints, infos.numChannels, infos.numCoefficients);
    try
    {
        readSdifFrames (set, path, filtersLength);
    }
    catch (const olv::Exception& e)
    {
        // Whatever goes wrong while the frames are read leaves here as a plain olv::Exception, so
        // callers need no other type for that stage.
        throw olv::Exception (e, OLV_LOCATION);
    }
    catch (const std::exception& e)
    {
        throw olv::Exception (e, OLV_LOCATION);
    }
    catch (...)
    {
        throw olv::Exception ("unknown exception while loading file " + quoted (path), OLV_LOCATION);
    }
}

olv::String resolveSofaPath (const olv::String& name)
{
    return resolveSofaName (name);
}

void loadSofaFile (HrtfData& set, const olv::String& name)
{
    refuseLoadInsideBlock();
    std::lock_guard<std::recursive_mutex> lock (hrtfFileMutex());
    const olv::String path = resolveSofaPath (name);
    refuseIfNotRegularFile (path);
    // The HRIR convention is tried first. The name is passed on rather than the path because
    // loadSofa resolves it again and records it in the infos. The nested loaders take the mutex a
    // second time, which works because it is recursive.
    if (sofa::CheckSimpleFreeFieldHRIRFile (path))
        loadSofaHrir (set, name);
    else if (sofa::CheckSimpleFreeFieldSOSFile (path))
        loadSofaSos (set, name);
    else
        OLV_THROW (quoted (path) + " is neither SimpleFreeFieldHRIR nor SimpleFreeFieldSOS");
}

void loadSofaHrir (HrtfData& set, const olv::String& name)
{
    refuseLoadInsideBlock();
    std::lock_guard<std::recursive_mutex> lock (hrtfFileMutex());
    // The flag must agree with the reader type: false for HRIR, true for SOS. It selects the
    // coefficient count, the filter type and how delays are read.
    loadSofa<sofa::SimpleFreeFieldHRIR> (set, name, false);
}

void loadSofaSos (HrtfData& set, const olv::String& name)
{
    refuseLoadInsideBlock();
    std::lock_guard<std::recursive_mutex> lock (hrtfFileMutex());
    loadSofa<sofa::SimpleFreeFieldSOS> (set, name, true);
}

// Needs no file mutex, because it works from tables and calls none of the file libraries.
void loadBuiltInSet (HrtfData& set)
{
    HrtfInfos& infos = set.getInfos();
    infos.name = "kemar";
    infos.nameValues.set ("Organization", "MIT");
    infos.nameValues.set ("ListenerShortName", "KEMAR");
    infos.nameValues.set ("License", "MIT");
    infos.architecture = Hrtfs::Binaural;
    infos.filterType = Hrtfs::BiquadCells;
    infos.numChannels = 2;
    infos.samplingRate = 44100.0f;
    infos.numPoints = BuiltinHrtf::numDirections;
    infos.numCoefficients = 6 * BuiltinHrtf::numSections;
    set.setSize (BuiltinHrtf::numDirections, 2, infos.numCoefficients);

    const olv::Point3Array directions = getBuiltInDirections();
    const olv::BiquadCoefficients::Layout five = olv::BiquadCoefficients::fivePerSection;
    const olv::BiquadCoefficients::Layout six = olv::BiquadCoefficients::sixPerSection;
    // Converts one table row from five to six values per section and writes it to one channel of
    // the point. The infos are captured by reference, so numCoefficients must be set before the
    // first call.
    auto writeRow = [&] (HrtfPoint& point, unsigned row, int table) {
        olv::Vector<float> list (BuiltinHrtf::numFilterValues, 0.0f);
        for (int v = 0; v < BuiltinHrtf::numFilterValues; ++v)
            list[static_cast<size_t> (v)] = static_cast<float> (BuiltinHrtf::filters[table][v]);
        const olv::BiquadCascade cascade (list, &five);
        const olv::Vector<double> values = cascade.toDoubleList (&six);
        for (unsigned k = 0; k < infos.numCoefficients && k < values.size(); ++k)
            point.coefficients (row, k) = static_cast<float> (values[k]);
    };
    for (int i = 0; i < BuiltinHrtf::numDirections; ++i)
    {
        HrtfPoint& point = set.getPoint (static_cast<unsigned> (i));
        point.index = static_cast<uint32_t> (i);
        point.position = directions[static_cast<size_t> (i)];
        point.itd = static_cast<float> (BuiltinHrtf::itds[i]);
        // The right ear takes the left-ear filter of the mirrored direction.
        const float a = point.position.getAzimuth(), e = point.position.getElevation();
        // Negating the azimuth mirrors the direction left to right, while the elevation is kept. A
        // point at azimuth 30 and elevation 0 looks up azimuth -30; at azimuth 0 the mirrored
        // direction is the point's own. The factor below turns degrees into radians.
        float phi = olv::Coordinates::navigationAzimuthToRadians (-a);
        float theta = e * 0.017453292f;
        float d = 1.0f;
        olv::Coordinates::normalizeSpherical (phi, theta, d);
        const olv::Point3 mirrored (d * std::cos (theta) * std::cos (phi), d * std::cos (theta) * std::sin (phi),
                                    d * std::sin (theta));
        // Takes the closest direction in the table, so the table need not contain an exact mirror
        // image of every direction.
        const unsigned j = directions.findNearest (mirrored);
        // Row 0 is the left ear with the point's own filter, row 1 the right ear with the mirrored
        // one.
        writeRow (point, 0, i);
        writeRow (point, 1, static_cast<int> (j));
    }
}

} // namespace HrtfLoaders
} // namespace Vort
