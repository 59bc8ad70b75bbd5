// Recursive zonal equal-area partition of the two-sphere (Leopardi 2006),
// one point per region: the north pole, collars of points, the south pole.

#include "dsp/geometry/Point3Array.h"

#include <cmath>
#include <numeric>
#include <vector>

namespace olv
{
namespace
{
constexpr double kPi = 3.14159265358979323846;

// 4 pi sin^2(s / 2), the square taken first: for 9 regions the ideal
// counts 3.5 - 1e-15 and 3.5 + 1e-15 hang on that order.
double capArea (double s) { const double h = std::sin (s / 2.0); return 4.0 * kPi * (h * h); }

// Colatitude of the cap of the given area.
double capColatitude (double area) { return 2.0 * std::asin (std::sqrt (area / kPi) / 2.0); }
} // namespace

Point3Array Point3Array::makeEqualAreaSphere (unsigned count)
{
    if (count < 6)
        return emptyArray();

    const double area = 2.0 * std::pow (kPi, 1.5) / std::tgamma (1.5) / count; // 4 pi / count
    const double cap = capColatitude (area);
    const double collarAngle = std::sqrt (area);
    const int numCollars = std::max (1, static_cast<int> (std::round ((kPi - 2.0 * cap) / collarAngle)));

    // Ideal and whole region counts per zone (pole, collars, pole).
    const double fit = (kPi - 2.0 * cap) / numCollars;
    std::vector<double> ideal (static_cast<size_t> (numCollars) + 2, 1.0);
    for (int k = 1; k <= numCollars; ++k)
        ideal[k] = (capArea (cap + k * fit) - capArea (cap + (k - 1) * fit)) / area;
    std::vector<int> regions (ideal.size());
    double carry = 0.0;
    for (size_t k = 0; k < ideal.size(); ++k)
    {
        regions[k] = static_cast<int> (std::round (ideal[k] + carry));
        carry += ideal[k] - regions[k];
    }

    // Zone boundaries (colatitudes).
    std::vector<double> boundary (ideal.size());
    boundary[0] = cap;
    double total = 1.0;
    for (int k = 1; k <= numCollars; ++k)
    {
        total += regions[k];
        boundary[k] = capColatitude (total * area);
    }
    boundary[numCollars + 1] = kPi;

    Point3Array points;
    auto add = [&points] (double phi, double theta) {
        points.push_back (Point3 (static_cast<float> (std::cos (phi) * std::sin (theta)),
                                  static_cast<float> (std::sin (phi) * std::sin (theta)),
                                  static_cast<float> (std::cos (theta))));
    };

    add (0.0, 0.0);
    double offset = 0.0;
    for (int k = 1; k <= numCollars; ++k)
    {
        const int m = regions[k];
        const double theta = (boundary[k - 1] + boundary[k]) / 2.0;
        for (int j = 0; j < m; ++j)
        {
            double phi = std::fmod ((2 * j + 1) * kPi / m + 2.0 * kPi * offset, 2.0 * kPi);
            if (phi < 0.0)
                phi += 2.0 * kPi;
            add (phi, theta);
        }
        const int next = regions[k + 1];
        offset += static_cast<double> (std::gcd (m, next)) / (2.0 * m * next) + (1.0 / next - 1.0 / m) / 2.0;
        offset -= std::floor (offset);
    }
    add (0.0, kPi);
    return points;
}
} // namespace olv
