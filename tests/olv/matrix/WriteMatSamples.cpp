// Writes the MAT files that fixtures/check-mat-files.py reads back with scipy:
//   write-mat-samples FOLDER

#include "dsp/files/File.h"
#include "dsp/math/Matrix.h"

#include <cstdio>
#include <string>

// Saves matrices of double, float and int, then a 1 x 1 matrix under several variable names, as
// MAT files in the folder given as the only argument. The exit code is 0 when every save
// succeeded, 1 when one failed and 2 for a wrong argument count.
int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    bool ok = true;

    olv::Matrix<double> m (2, 2, 0.0); // [[1, 2], [3, 4]]
    m.data = { 1.0, 2.0, 3.0, 4.0 };
    // The save stands before "&& ok", so it still runs after an earlier failure.
    ok = m.saveAsMatFile (olv::File (folder + "/m.mat"), "M", true) && ok;

    olv::Matrix<double> a (3, 2, 0.0); // a(r, c) = 10 r + c + 0.5
    for (uint64_t r = 0; r < 3; ++r)
        for (uint64_t c = 0; c < 2; ++c)
            a (r, c) = 10.0 * r + c + 0.5;
    ok = a.saveAsMatFile (olv::File (folder + "/a.mat"), "threeByTwo", true) && ok;

    olv::Matrix<float> f (1, 3, 0.0f);
    f.data = { 0.1f, -2.5f, 1e30f };
    ok = f.saveAsMatFile (olv::File (folder + "/f.mat"), "floats", true) && ok;

    olv::Matrix<int> i (2, 2, 0);
    // 16777217 is 2^24 + 1, the first positive integer a float cannot hold, so a detour through
    // float would show.
    i.data = { 16777217, -7, 2147483647, -2147483647 - 1 };
    ok = i.saveAsMatFile (olv::File (folder + "/i.mat"), "integersNamed16", true) && ok;

    // Names at the edges of the format's rule, one file each.
    const olv::Matrix<double> one (1, 1, 7.0);
    const std::string names[] = { "a", "Z", "x1", "a_b", "A1_b2_", std::string (63, 'q'), "n" + std::string (62, '9') };
    int k = 0;
    for (const std::string& name : names)
        ok = one.saveAsMatFile (olv::File (folder + "/name" + std::to_string (k++) + ".mat"), name, true) && ok;

    return ok ? 0 : 1;
}
