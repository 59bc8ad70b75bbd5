// Fuzz target: bytes pick the dimensions, attributes, variables and values of
// a small SOFA file (SimpleFreeFieldHRIR or SimpleFreeFieldSOS), written with
// netCDF-C into a temporary folder and loaded as an HRTF set.
#include "space/hrtf/Hrtf.h"
#include "space/hrtf/HrtfFileLock.h"
#include "sofa/SOFAExceptions.h"

#include <netcdf.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// Builds a small netCDF file from the input and loads it as an HRTF set, taking a std::exception
// as an ordinary refusal. Bytes hands out the input one byte at a time and yields zeros once it is
// used up, so even an empty input describes a whole file. write draws the shape first, defines the
// variables and then fills them. The sequence of draws is in effect the input format: adding or
// moving one changes the meaning of the bytes after it, and so of a stored corpus.
struct Bytes
{
    const uint8_t* data;
    size_t size, pos = 0;
    uint8_t next() { return pos < size ? data[pos++] : 0; }
    bool flag() { return (next() & 1) != 0; }
    double value()
    {
        const uint8_t b = next();
        if (b == 255)
            return std::numeric_limits<double>::quiet_NaN();
        if (b == 254)
            return std::numeric_limits<double>::infinity();
        // Maps 0 to -8, 128 to 0 and 253 to 7.8125 in steps of 1/16. Exhausted input therefore
        // fills variables with -8, not 0.
        return (static_cast<int> (b) - 128) / 16.0;
    }
};

void text (int nc, int var, const char* name, const std::string& value)
{
    // The length is passed without the terminating zero, which netCDF text attributes do not need.
    nc_put_att_text (nc, var, name, value.size(), value.c_str());
}

void write (const std::string& path, Bytes& in)
{
    int nc = 0;
    if (nc_create (path.c_str(), NC_NETCDF4 | NC_CLOBBER, &nc) != NC_NOERR)
        return;
    const bool sos = in.flag();
    // The added 1 matters: netCDF takes a dimension length of 0 as unlimited. M is 1 to 6, R 1 to
    // 3 and N 1 to 14, so an SOS file may hold incomplete sections of six coefficients.
    const size_t M = 1 + in.next() % 6, R = 1 + in.next() % 3, N = 1 + in.next() % 14;
    int dI, dC, dM, dR, dE, dN, dS;
    nc_def_dim (nc, "I", 1, &dI);
    nc_def_dim (nc, "C", 3, &dC);
    nc_def_dim (nc, "M", M, &dM);
    nc_def_dim (nc, "R", R, &dR);
    nc_def_dim (nc, "E", 1, &dE);
    nc_def_dim (nc, "N", N, &dN);
    nc_def_dim (nc, "S", 2, &dS);
    const char* conventions = sos ? "SimpleFreeFieldSOS" : "SimpleFreeFieldHRIR";
    const char* attributes[][2] = { { "Conventions", "SOFA" }, { "Version", "1.0" },
        { "SOFAConventions", conventions }, { "SOFAConventionsVersion", "1.0" },
        { "DataType", sos ? "SOS" : "FIR" }, { "RoomType", "free field" }, { "Title", "t" },
        { "DateCreated", "d" }, { "DateModified", "d" }, { "APIName", "a" }, { "APIVersion", "1" },
        { "AuthorContact", "c" }, { "Organization", "o" }, { "License", "l" }, { "DatabaseName", "n" } };
    // One byte is drawn per attribute whether or not it is written, so a missing one does not
    // shift the later draws.
    for (auto& a : attributes)
        if (in.next() != 7) // now and then an attribute is missing
            text (nc, NC_GLOBAL, a[0], a[1]);

    // Defines a variable of first × 3 values. Without typed it has neither Type nor Units, which
    // the loader must cope with.
    auto position = [&] (const char* name, int first, bool typed, bool spherical) {
        int dims[] = { first, dC };
        int v;
        nc_def_var (nc, name, NC_DOUBLE, 2, dims, &v);
        if (typed)
        {
            text (nc, v, "Type", spherical ? "spherical" : "cartesian");
            text (nc, v, "Units", spherical ? "degree, degree, metre" : "metre");
        }
        return v;
    };
    // Each position variable is filled with exactly as many values as its
    // first dimension (M or I) gives it.
    const bool listenerRows = in.flag();
    const int listener = position ("ListenerPosition", listenerRows ? dM : dI, in.next() != 3, false);
    int up = position ("ListenerUp", dI, false, false);
    int view = position ("ListenerView", dI, true, false);
    const bool spherical = in.flag();
    // Inverted so that exhausted input, which reads as 0, still gives one source position per
    // measurement.
    const bool sourceRows = ! in.flag();
    const int source = position ("SourcePosition", sourceRows ? dM : dI, in.next() != 5, spherical);
    int recv, emit;
    {
        int dims[] = { dR, dC, dI };
        nc_def_var (nc, "ReceiverPosition", NC_DOUBLE, 3, dims, &recv);
        text (nc, recv, "Type", "cartesian");
        text (nc, recv, "Units", "metre");
        int edims[] = { dE, dC, dI };
        nc_def_var (nc, "EmitterPosition", NC_DOUBLE, 3, edims, &emit);
        text (nc, emit, "Type", "cartesian");
        text (nc, emit, "Units", "metre");
    }
    int rate, delay, data;
    nc_def_var (nc, "Data.SamplingRate", NC_DOUBLE, 1, &dI, &rate);
    text (nc, rate, "Units", "hertz");
    const bool delayRows = in.flag();
    int ddims[] = { delayRows ? dM : dI, dR };
    nc_def_var (nc, "Data.Delay", NC_DOUBLE, 2, ddims, &delay);
    int xdims[] = { dM, dR, dN };
    nc_def_var (nc, sos ? "Data.SOS" : "Data.IR", NC_DOUBLE, 3, xdims, &data);
    // Ends the definitions; the values are written only after this.
    nc_enddef (nc);

    // The count must equal the product of the variable's dimensions, because nc_put_var_double
    // reads that many values from the vector and would run past a shorter one. At most, the data
    // variable takes 6 * 3 * 14 = 252.
    auto fill = [&] (int var, size_t count) {
        std::vector<double> v (count);
        for (auto& x : v)
            x = in.value();
        nc_put_var_double (nc, var, v.data());
    };
    fill (listener, 3 * (listenerRows ? M : 1));
    fill (up, 3);
    fill (view, 3);
    fill (source, 3 * (sourceRows ? M : 1));
    fill (recv, 3 * R);
    fill (emit, 3);
    // Rates run from 8000 to 263000 in steps of 1000; taking off 1e6 makes any of them negative.
    const double r = 8000.0 + 1000.0 * in.next() - (in.next() == 9 ? 1e6 : 0.0);
    nc_put_var_double (nc, rate, &r);
    fill (delay, (delayRows ? M : 1) * R);
    fill (data, M * R * N);
    // Closing completes the file on disk before the loader opens it.
    nc_close (nc);
}
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static bool quiet = [] {
        sofa::Exception::SetLogEnabled (false);
        return true;
    }();
    (void) quiet;
    // A writable array, as mkdtemp replaces the X characters in place. Each run gets its own
    // folder, so parallel runs do not collide.
    char folder[] = "/tmp/hrtf_sofa_fuzz_XXXXXX";
    if (mkdtemp (folder) == nullptr)
        return 0;
    const std::string path = std::string (folder) + "/set.sofa";
    Bytes in { data, size };
    {
        // Held for the writing only, because netCDF-C is not thread-safe; it is released before
        // the Hrtf constructor runs.
        std::lock_guard<std::recursive_mutex> lock (Vort::hrtfFileMutex());
        write (path, in);
    }
    try
    {
        // Constructing the set is the whole test. An exception not derived from std::exception
        // escapes and ends the run as a crash.
        Vort::Hrtf set (path);
    }
    catch (const std::exception&)
    {
    }
    // The file goes first, since rmdir removes only an empty folder. A refused file reaches this
    // point too.
    unlink (path.c_str());
    rmdir (folder);
    return 0;
}
