/*
 * Gives the filter design tests their reference data and an independent arithmetic to check
 * results with. A Reader walks forward through one fixture: header() yields a record's words, and
 * the caller must then read that record's contents in the order they are stored, as nothing marks
 * their type. The comparison helpers turn mismatched sizes into failures instead of reading out of
 * range. The response functions evaluate state-space, zero-pole and section forms straight from
 * their definitions, so a design can be checked without going through the library's own
 * conversions.
 */
#pragma once
// Reading the numpy/scipy reference records and comparing complex sets.
#include "dsp/containers/ComplexArray.h"
#include "dsp/math/Matrix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace fdtest
{
using Cd = olv::Complex<double>;

class Reader
{
public:
    // An unreadable fixture records a non-fatal failure and the test carries on; header() then
    // returns an empty list, so a loop over records runs zero times.
    explicit Reader (const std::string& name)
        : in (std::string (ORVEL_TEST_SOURCE_DIR) + "/fixtures/" + name)
    {
        EXPECT_TRUE (in.good()) << name;
    }

    /** The next record header's words, or an empty list at the end. */
    std::vector<std::string> header()
    {
        std::string line;
        // Skipping empty lines matters because the value readers stop right after their last
        // token, which leaves that line's newline to be read here first.
        while (std::getline (in, line))
            if (! line.empty())
            {
                std::istringstream s (line);
                std::vector<std::string> words;
                for (std::string w; s >> w;)
                    words.push_back (w);
                return words;
            }
        return {};
    }

    // Stored as the row count, the column count and then the values row by row.
    olv::Matrix<double> matrix()
    {
        uint64_t r = 0, c = 0;
        in >> r >> c;
        olv::Matrix<double> m (r, c);
        for (uint64_t i = 0; i < r; ++i)
            for (uint64_t j = 0; j < c; ++j)
                m (i, j) = number();
        return m;
    }

    // Stored as a count followed by that many real and imaginary pairs; a count of 0 gives an
    // empty list.
    std::vector<Cd> complexList()
    {
        std::size_t n = 0;
        in >> n;
        std::vector<Cd> z (n);
        for (auto& v : z)
        {
            v.re = number();
            v.im = number();
        }
        return z;
    }

    std::vector<double> numbers (std::size_t n)
    {
        std::vector<double> v (n);
        for (auto& x : v)
            x = number();
        return v;
    }

    /** The numbers of the rest of the current line. */
    std::vector<double> lineOfNumbers()
    {
        std::string line;
        std::getline (in, line);
        // After a token read the first getline returns just the empty end of that line, so one
        // more line is fetched.
        if (line.empty())
            std::getline (in, line);
        std::istringstream s (line);
        std::vector<double> v;
        for (std::string w; s >> w;)
            v.push_back (std::strtod (w.c_str(), nullptr));
        return v;
    }

    double number()
    {
        // Goes through a word and strtod because strtod accepts "nan" and "inf", which stream
        // extraction into a double does not.
        std::string w;
        in >> w;
        return std::strtod (w.c_str(), nullptr);
    }

private:
    std::ifstream in;
};

inline double distance (const Cd& a, const Cd& b) { return std::hypot (a.re - b.re, a.im - b.im); }

/** Whether two multisets of complex values match within tol (greedy nearest). */
inline ::testing::AssertionResult sameSet (const std::vector<Cd>& expected, const std::vector<Cd>& actual, double tol)
{
    if (expected.size() != actual.size())
        return ::testing::AssertionFailure() << "sizes " << expected.size() << " and " << actual.size();
    // Marks values already matched, so a double root in the expected list needs two separate
    // partners in the actual one.
    std::vector<bool> used (actual.size(), false);
    for (auto& e : expected)
    {
        double best = std::numeric_limits<double>::infinity();
        std::size_t bestIndex = 0;
        for (std::size_t i = 0; i < actual.size(); ++i)
            if (! used[i] && distance (e, actual[i]) < best)
            {
                best = distance (e, actual[i]);
                bestIndex = i;
            }
        // With no usable candidate best stays infinite, for instance when the distances are NaN,
        // and the match fails.
        if (! (best <= tol))
            return ::testing::AssertionFailure() << "no match for " << e.re << " + " << e.im << "i (nearest " << best << ")";
        used[bestIndex] = true;
    }
    return ::testing::AssertionSuccess();
}

inline std::vector<Cd> toList (const olv::ComplexArray<double>& a) { return std::vector<Cd> (a.begin(), a.end()); }

inline olv::ComplexArray<double> toArray (const std::vector<Cd>& v)
{
    olv::ComplexArray<double> a;
    for (auto& z : v)
        a.push_back (z);
    return a;
}

inline double frobenius (const olv::Matrix<double>& m)
{
    double s = 0;
    for (double v : m.data)
        s += v * v;
    return std::sqrt (s);
}

inline double maxDifference (const olv::Matrix<double>& a, const olv::Matrix<double>& b)
{
    // Infinity fails any finite bound, so callers need no separate shape check.
    if (a.rows != b.rows || a.columns != b.columns)
        return std::numeric_limits<double>::infinity();
    double d = 0;
    for (std::size_t i = 0; i < a.data.size(); ++i)
        d = std::max (d, std::abs (a.data[i] - b.data[i]));
    return d;
}

// Values are given row by row, and there must be no more than r * c of them.
inline olv::Matrix<double> make (uint64_t r, uint64_t c, std::initializer_list<double> values)
{
    olv::Matrix<double> m (r, c);
    std::size_t i = 0;
    for (double v : values)
        m.data[i++] = v;
    return m;
}
}

#include <complex>

namespace fdtest
{
using C = std::complex<double>;

/** C (sI - A)^-1 B + D by complex Gaussian elimination with partial pivoting. */
inline C transfer (const olv::Matrix<double>& A, const olv::Matrix<double>& B, const olv::Matrix<double>& Cm, double D, C s)
{
    const std::size_t n = A.rows;
    // Augmented matrix: the first n columns hold sI - A and the last holds B, so elimination
    // updates both together.
    std::vector<std::vector<C>> m (n, std::vector<C> (n + 1));
    for (std::size_t i = 0; i < n; ++i)
    {
        for (std::size_t j = 0; j < n; ++j)
            m[i][j] = (i == j ? s : C (0)) - A (i, j);
        m[i][n] = B (i, 0);
    }
    for (std::size_t k = 0; k < n; ++k)
    {
        // Taking the largest entry of the column as pivot avoids dividing by a zero diagonal entry
        // while the system is still solvable.
        std::size_t piv = k;
        for (std::size_t i = k + 1; i < n; ++i)
            if (std::abs (m[i][k]) > std::abs (m[piv][k]))
                piv = i;
        std::swap (m[k], m[piv]);
        for (std::size_t i = k + 1; i < n; ++i)
        {
            const C f = m[i][k] / m[k][k];
            for (std::size_t j = k; j <= n; ++j)
                m[i][j] -= f * m[k][j];
        }
    }
    std::vector<C> x (n);
    // The test decrements after comparing, so the unsigned k runs from n - 1 to 0 and the loop
    // ends without wrapping into the body.
    for (std::size_t k = n; k-- > 0;)
    {
        C v = m[k][n];
        for (std::size_t j = k + 1; j < n; ++j)
            v -= m[k][j] * x[j];
        x[k] = v / m[k][k];
    }
    // Uses column 0 of B and row 0 of Cm, that is one input and one output; with n = 0 the result
    // is D.
    C y = D;
    for (std::size_t j = 0; j < n; ++j)
        y += Cm (0, j) * x[j];
    return y;
}

/** k prod (s - z) / prod (s - p). */
inline C zpkValue (const std::vector<Cd>& z, const std::vector<Cd>& p, double k, C s)
{
    C h = k;
    for (auto& v : z) h *= s - C (v.re, v.im);
    for (auto& v : p) h /= s - C (v.re, v.im);
    return h;
}

/** The response of N x 6 section rows at z = e^(jw). */
inline C sosValue (const olv::Matrix<double>& sos, double w)
{
    // z1 is z^-1, so columns 0 to 2 weigh the numerator's delays 0, 1 and 2, and columns 3 to 5
    // the denominator's. Dividing by the whole denominator means column 3 need not be 1.
    const C z1 = std::exp (C (0, -w));
    C h = 1;
    for (uint64_t r = 0; r < sos.rows; ++r)
        h *= (sos (r, 0) + sos (r, 1) * z1 + sos (r, 2) * z1 * z1) / (sos (r, 3) + sos (r, 4) * z1 + sos (r, 5) * z1 * z1);
    return h;
}
}
