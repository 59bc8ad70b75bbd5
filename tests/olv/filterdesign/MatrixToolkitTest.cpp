// Linear systems, factorisations and the matrix helpers, against numpy and
// the Moore-Penrose conditions.
#include "dsp/filterdesign/LinearSolver.h"
#include "dsp/filterdesign/Svd.h"
#include "FilterDesignTestSupport.h"

#include <random>

using namespace olv;
using fdtest::make;
using fdtest::maxDifference;
using fdtest::frobenius;

namespace
{
MatrixD product (const MatrixD& a, const MatrixD& b)
{
    MatrixD c;
    multiply (c, a, b);
    return c;
}

// The generator is taken by reference so that successive calls draw different matrices; the tests'
// fixed seeds make a run repeatable.
MatrixD randomMatrix (std::mt19937& rng, uint64_t r, uint64_t c)
{
    std::normal_distribution<double> g;
    MatrixD m (r, c);
    for (auto& v : m.data)
        v = g (rng);
    return m;
}
}

TEST (MatrixToolkit, SolverBranchExamples)
{
    LinearSolver solver;
    MatrixD x;

    // diagonal
    solver.solve (x, make (2, 2, { 2, 0, 0, 4 }), make (2, 1, { 1, 1 }));
    // Exact comparison works because 1/2 and 1/4 have exact binary forms.
    EXPECT_EQ (maxDifference (x, make (2, 1, { 0.5, 0.25 })), 0.0);

    // Cholesky and its fall-through to Gauss-Jordan
    EXPECT_TRUE (CholeskyDecomposition (make (2, 2, { 4, 2, 2, 3 })).isSymmetricPositiveDefinite());
    // Symmetric, but with determinant -1 and so indefinite. Its zero diagonal also means that the
    // later solve cannot eliminate without exchanging rows.
    EXPECT_FALSE (CholeskyDecomposition (make (2, 2, { 0, 1, 1, 0 })).isSymmetricPositiveDefinite());
    solver.solve (x, make (2, 2, { 4, 2, 2, 3 }), make (2, 1, { 2, 1 }));
    // 4 * 0.5 + 2 * 0 = 2 and 2 * 0.5 + 3 * 0 = 1.
    EXPECT_LT (maxDifference (x, make (2, 1, { 0.5, 0.0 })), 1e-15);
    solver.solve (x, make (2, 2, { 0, 1, 1, 0 }), make (2, 1, { 2, 3 }));
    EXPECT_LT (maxDifference (x, make (2, 1, { 3, 2 })), 1e-15);

    // square
    MatrixD inv;
    inverse (inv, make (2, 2, { 1, 2, 3, 4 }));
    EXPECT_LT (maxDifference (inv, make (2, 2, { -2, 1, 1.5, -0.5 })), 1e-15);

    // a diagonal below the tolerance leaves the diagonal case: zero reciprocal
    solver.solve (x, make (2, 2, { 1, 0, 0, 0 }), make (2, 1, { 3, 5 }));
    // The second equation reads 0 = 5 and has no solution. The result must still be finite, and
    // the first unknown must be 3 exactly.
    EXPECT_TRUE (std::isfinite (x (0, 0)) && std::isfinite (x (1, 0)));
    EXPECT_EQ (x (0, 0), 3.0);

    // Solves X A = B, with the unknown on the left: 1 / 2 and 2 / 4.
    rightDivide (x, make (1, 2, { 1, 2 }), make (2, 2, { 2, 0, 0, 4 }));
    EXPECT_LT (maxDifference (x, make (1, 2, { 0.5, 0.5 })), 1e-15);

    MatrixD p;
    pseudoInverse (p, make (2, 2, { 1, 0, 0, 0 }), -1);
    // This matrix is a projection, which is its own pseudo-inverse, so the zero singular value
    // must not be inverted.
    EXPECT_LT (maxDifference (p, make (2, 2, { 1, 0, 0, 0 })), 1e-15);
}

TEST (MatrixToolkit, AgainstNumpy)
{
    fdtest::Reader in ("linalg.txt");
    int records = 0;
    for (auto h = in.header(); ! h.empty(); h = in.header())
    {
        ++records;
        // Refers into h, so it is valid until the loop fetches the next header.
        const auto& kind = h[0];
        if (kind == "solve" || kind == "lstsq")
        {
            const auto a = in.matrix(), b = in.matrix(), expected = in.matrix();
            LinearSolver solver;
            MatrixD x;
            solver.solve (x, a, b);
            // The bound grows with the size of the expected result but does not fall below 1e-10,
            // so small solutions are not held to a relative accuracy.
            EXPECT_LE (maxDifference (x, expected), 1e-10 * std::max (1.0, frobenius (expected))) << kind << " " << a.rows;
        }
        else if (kind == "pinv")
        {
            const auto a = in.matrix(), expected = in.matrix();
            MatrixD p;
            pseudoInverse (p, a, -1);
            EXPECT_LE (maxDifference (p, expected), 1e-10 * std::max (1.0, frobenius (expected))) << a.rows << "x" << a.columns;
        }
        else if (kind == "svd")
        {
            const auto a = in.matrix();
            const auto expected = in.lineOfNumbers();
            Svd svd (a);
            ASSERT_EQ (svd.getSingularValues().size(), a.columns);
            for (std::size_t i = 0; i < a.columns; ++i)
                EXPECT_NEAR (svd.getSingularValues()[i], expected[i], 1e-10 * std::max (1.0, expected[0]));
            // U W V' gives A back
            MatrixD w (a.columns, a.columns, 0.0), vt, usv;
            for (std::size_t i = 0; i < a.columns; ++i)
                w (i, i) = svd.getSingularValues()[i];
            transpose (vt, svd.getV());
            // U and V are not unique, since matching columns can change sign together, so their
            // product is checked and not the factors themselves.
            usv = product (product (svd.getU(), w), vt);
            EXPECT_LE (maxDifference (usv, a), 1e-12 * std::max (1.0, frobenius (a)));
        }
        else if (kind == "eig")
        {
            // The contents are read and dropped; left in place, they would be taken for the next
            // record's header.
            in.matrix();
            in.complexList();
        }
    }
    EXPECT_GT (records, 0);
}

TEST (MatrixToolkit, ResidualsPerBranch)
{
    std::mt19937 rng (5);
    for (uint64_t n = 1; n <= 12; ++n)
    {
        const auto a = randomMatrix (rng, n, n), b = randomMatrix (rng, n, 3);
        // A A' has no negative eigenvalue, and adding n to the diagonal below lifts them to at
        // least n, so this matrix is symmetric positive definite. The lambda just supplies A' as a
        // temporary.
        MatrixD spd = product (a, [&] { MatrixD t; transpose (t, a); return t; }());
        for (uint64_t i = 0; i < n; ++i)
            spd (i, i) += double (n);
        for (const MatrixD* m : std::initializer_list<const MatrixD*> { &a, &spd })
        {
            LinearSolver solver;
            MatrixD x, r;
            solver.solve (x, *m, b);
            subtract (r, product (*m, x), b);
            // Scaling by the norms of the matrix and the solution judges the solver's own error,
            // so a random matrix that happens to be badly conditioned does not fail the test.
            EXPECT_LE (frobenius (r), 1e-12 * frobenius (*m) * frobenius (x)) << n;
        }
    }
}

TEST (MatrixToolkit, MoorePenroseConditionsOnRankDeficientMatrices)
{
    std::mt19937 rng (9);
    // Rows, columns and rank. Multiplying a rows x rank by a rank x columns random matrix gives
    // the wanted rank: { 6, 3, 1 } yields a 6 x 3 matrix of rank 1.
    const uint64_t shapes[][3] = { { 4, 4, 2 }, { 6, 3, 1 }, { 3, 6, 2 }, { 8, 8, 5 }, { 10, 4, 3 } };
    for (auto& s : shapes)
    {
        const auto a = product (randomMatrix (rng, s[0], s[2]), randomMatrix (rng, s[2], s[1]));
        MatrixD p;
        pseudoInverse (p, a, -1);
        ASSERT_EQ (p.rows, a.columns);
        ASSERT_EQ (p.columns, a.rows);
        const double tol = 1e-10 * frobenius (a) * frobenius (p);
        // The four conditions are A P A = A, P A P = P, and A P and P A both symmetric. Exactly
        // one matrix meets them, so no reference values are needed.
        EXPECT_LE (maxDifference (product (product (a, p), a), a), tol);
        EXPECT_LE (maxDifference (product (product (p, a), p), p), tol);
        MatrixD ap = product (a, p), pa = product (p, a), t;
        transpose (t, ap);
        EXPECT_LE (maxDifference (t, ap), tol);
        transpose (t, pa);
        EXPECT_LE (maxDifference (t, pa), tol);
    }
}

TEST (MatrixToolkit, HelpersAreRightWhenTheOutputIsAnInput)
{
    auto a = make (2, 3, { 1, 2, 3, 4, 5, 6 });
    auto b = make (3, 2, { 1, 0, 0, 1, 1, 1 });
    // c is both the output and the left factor, so its old entries must survive until they are
    // used. The first entry is 1 * 1 + 2 * 0 + 3 * 1 = 4.
    MatrixD c = a;
    multiply (c, c, b);
    EXPECT_EQ (maxDifference (c, make (2, 2, { 4, 5, 10, 11 })), 0.0);

    MatrixD s = a;
    // The factor is 2. If it were read again after element 1 had become 4, the 3 that follows
    // would turn into 12 instead of 6.
    scale (s, s, s.data[1]);   // the scalar refers into the output
    EXPECT_EQ (maxDifference (s, make (2, 3, { 2, 4, 6, 8, 10, 12 })), 0.0);

    MatrixD t = a;
    transposeInPlace (t);
    EXPECT_EQ (maxDifference (t, make (3, 2, { 1, 4, 2, 5, 3, 6 })), 0.0);

    MatrixD blk = a;
    // Start row and column, then the number of rows and columns; the inclusive variant below takes
    // the last row and column instead, so 1, 0, 1, 2 means row 1, columns 0 to 2.
    copyBlock (blk, blk, 0, 1, 2, 2);
    EXPECT_EQ (maxDifference (blk, make (2, 2, { 2, 3, 5, 6 })), 0.0);
    copyBlockInclusive (blk, a, 1, 0, 1, 2);
    EXPECT_EQ (maxDifference (blk, make (1, 3, { 4, 5, 6 })), 0.0);

    MatrixD big (3, 3, 0.0);
    setBlock (big, make (2, 2, { 1, 2, 3, 4 }), 1, 1);
    EXPECT_EQ (maxDifference (big, make (3, 3, { 0, 0, 0, 0, 1, 2, 0, 3, 4 })), 0.0);
    // Clears two rows of one column from (1, 1), which leaves the 2 and the 4 in the last column.
    fillBlock (big, 0.0, 1, 1, 2, 1);
    EXPECT_EQ (maxDifference (big, make (3, 3, { 0, 0, 0, 0, 0, 2, 0, 0, 4 })), 0.0);

    Vector<double> seg;
    // Row 1, columns 1 to 2 with the end included; the column variant likewise takes rows 0 to 1
    // of column 2.
    copyRowSegment (a, seg, 1, 1, 2);
    EXPECT_EQ (seg, (Vector<double> { 5, 6 }));
    copyColumnSegment (a, seg, 2, 0, 1);
    EXPECT_EQ (seg, (Vector<double> { 3, 6 }));
    // A 2 x 3 matrix has a diagonal of two elements, the smaller of its dimensions.
    EXPECT_EQ (diagonal (a), (Vector<double> { 1, 5 }));

    MatrixD id;
    identity (id, 2, 3);
    EXPECT_EQ (maxDifference (id, make (2, 3, { 1, 0, 0, 0, 1, 0 })), 0.0);
    EXPECT_TRUE (isSymmetric (make (2, 2, { 1, 2, 2 + 1e-16, 1 }), 1e-15));
    EXPECT_FALSE (isSymmetric (make (2, 2, { 1, 2, 2.1, 1 }), 1e-15));
    // A matrix that is not square is not symmetric, however wide the tolerance.
    EXPECT_FALSE (isSymmetric (a, 1.0));

    MatrixD d = make (2, 2, { 5, 6, 7, 8 });
    subtract (d, d, make (2, 2, { 1, 1, 1, 1 }));
    EXPECT_EQ (maxDifference (d, make (2, 2, { 4, 5, 6, 7 })), 0.0);

    // the solvers with aliased outputs
    MatrixD sq = make (2, 2, { 1, 2, 3, 4 });
    inverse (sq, sq);
    EXPECT_LT (maxDifference (sq, make (2, 2, { -2, 1, 1.5, -0.5 })), 1e-15);
    MatrixD pv = make (2, 2, { 1, 0, 0, 0 });
    pseudoInverse (pv, pv, -1);
    EXPECT_LT (maxDifference (pv, make (2, 2, { 1, 0, 0, 0 })), 1e-15);
}

TEST (MatrixToolkit, QrFactorsReproduceTheMatrix)
{
    std::mt19937 rng (13);
    // The shapes have at least as many rows as columns.
    for (auto shape : { std::pair<uint64_t, uint64_t> { 3, 3 }, { 5, 2 }, { 12, 7 } })
    {
        const auto a = randomMatrix (rng, shape.first, shape.second);
        QrDecomposition qr;
        qr.setMatrix (a);
        const auto r = qr.r();
        // The factor is the thin one: for a 5 x 2 input Q' is 2 x 5 and R is 2 x 2, as the product
        // with q below must have the size of the column count.
        const auto qt = qr.transposedQ();
        MatrixD q;
        transpose (q, qt);
        EXPECT_LE (maxDifference (product (q, r), a), 1e-13 * frobenius (a));
        MatrixD unit;
        identity (unit, shape.second, shape.second);
        EXPECT_LE (maxDifference (product (qt, q), unit), 1e-13);
        for (uint64_t i = 0; i < r.rows; ++i)
            for (uint64_t j = 0; j < i; ++j)
                EXPECT_EQ (r (i, j), 0.0);
    }
}
