/*
 * Dense double-matrix arithmetic, block copies and a symmetry test, written so that an output may
 * also be an input. Products, transposes and block copies build the result in a local matrix and
 * assign it last, while scale and subtract run over the elements in storage order and rely on
 * setShape leaving a matching matrix alone. Mismatched shapes are not reported; some loops clip
 * instead.
 */
#include "dsp/filterdesign/MatrixToolkit.h"

#include <algorithm>
#include <cmath>

namespace olv
{
// The early return keeps the elements, which an in-place scale or subtract still has to read. The
// stored sizes are compared as well, so a matrix whose count or data disagrees with its rows and
// columns is resized.
void setShape (MatrixD& m, uint64_t rows, uint64_t columns)
{
    if (m.rows == rows && m.columns == columns && m.count == rows * columns && m.data.size() == rows * columns)
        return;
    m.data.resize (static_cast<std::size_t> (rows * columns));
    m.rows = rows;
    m.columns = columns;
    m.count = rows * columns;
}

void multiply (MatrixD& c, const MatrixD& a, const MatrixD& b)
{
    MatrixD result (a.rows, b.columns);
    Vector<double> column (static_cast<std::size_t> (b.rows));
    for (uint64_t j = 0; j < b.columns; ++j)
    {
        // Column j of b is gathered once, so the sums for the rows of a read consecutive elements.
        for (uint64_t k = 0; k < b.rows; ++k)
            column[k] = b (k, j);
        for (uint64_t i = 0; i < a.rows; ++i)
        {
            double s = 0.0;
            for (uint64_t k = 0; k < a.columns && k < b.rows; ++k)
                s += a (i, k) * column[k];
            result (i, j) = s;
        }
    }
    c = result;
}

void scale (MatrixD& c, const MatrixD& a, const double& s)
{
    // s may refer to an element of c; without this copy, writing that element would change the
    // factor for the rest.
    const double factor = s;
    setShape (c, a.rows, a.columns);
    for (std::size_t i = 0; i < a.data.size(); ++i)
        c.data[i] = a.data[i] * factor;
}

void subtract (MatrixD& c, const MatrixD& a, const MatrixD& b)
{
    // b needs the shape of a, since elements are paired by storage index.
    setShape (c, a.rows, a.columns);
    for (std::size_t i = 0; i < a.data.size(); ++i)
        c.data[i] = a.data[i] - b.data[i];
}

void identity (MatrixD& m, uint64_t rows, uint64_t columns)
{
    setShape (m, rows, columns);
    std::fill (m.data.begin(), m.data.end(), 0.0);
    for (uint64_t i = 0; i < std::min (rows, columns); ++i)
        m (i, i) = 1.0;
}

void fillBlock (MatrixD& m, double value, uint64_t firstRow, uint64_t firstColumn,
                uint64_t lastRow, uint64_t lastColumn)
{
    // The last indices are inclusive but clipped to the matrix, so a block reaching past the edge
    // fills just its inner part.
    for (uint64_t i = firstRow; i <= lastRow && i < m.rows; ++i)
        for (uint64_t j = firstColumn; j <= lastColumn && j < m.columns; ++j)
            m (i, j) = value;
}

void transpose (MatrixD& out, const MatrixD& in)
{
    MatrixD t (in.columns, in.rows);
    for (uint64_t i = 0; i < in.rows; ++i)
        for (uint64_t j = 0; j < in.columns; ++j)
            t (j, i) = in (i, j);
    out = t;
}

void transposeInPlace (MatrixD& m)
{
    transpose (m, m);
}

void copyBlock (MatrixD& out, const MatrixD& in, uint64_t row, uint64_t column,
                uint64_t numRows, uint64_t numColumns)
{
    // Nothing is clipped here: the block has to lie inside in.
    MatrixD block (numRows, numColumns);
    for (uint64_t i = 0; i < numRows; ++i)
        for (uint64_t j = 0; j < numColumns; ++j)
            block (i, j) = in (row + i, column + j);
    out = block;
}

void copyBlockInclusive (MatrixD& out, const MatrixD& in, uint64_t firstRow, uint64_t firstColumn,
                         uint64_t lastRow, uint64_t lastColumn)
{
    // Adding 1 before subtracting keeps the unsigned arithmetic right: rows 2 to 4 give 4 + 1 - 2
    // = 3.
    copyBlock (out, in, firstRow, firstColumn, lastRow + 1 - firstRow, lastColumn + 1 - firstColumn);
}

void setBlock (MatrixD& destination, const MatrixD& source, uint64_t rowOffset, uint64_t columnOffset)
{
    const MatrixD copy = source;   // source may be destination
    // Parts beyond destination are dropped: a 3 x 3 source at offset (2, 2) of a 4 x 4 matrix
    // writes 2 x 2 elements.
    for (uint64_t i = 0; i < copy.rows && rowOffset + i < destination.rows; ++i)
        for (uint64_t j = 0; j < copy.columns && columnOffset + j < destination.columns; ++j)
            destination (rowOffset + i, columnOffset + j) = copy (i, j);
}

void copyRowSegment (const MatrixD& m, Vector<double>& out, uint64_t row, uint64_t firstColumn, uint64_t lastColumn)
{
    out.resize (static_cast<std::size_t> (lastColumn + 1 - firstColumn));
    for (uint64_t j = firstColumn; j <= lastColumn; ++j)
        out[static_cast<std::size_t> (j - firstColumn)] = m (row, j);
}

void copyColumnSegment (const MatrixD& m, Vector<double>& out, uint64_t column, uint64_t firstRow, uint64_t lastRow)
{
    out.resize (static_cast<std::size_t> (lastRow + 1 - firstRow));
    for (uint64_t i = firstRow; i <= lastRow; ++i)
        out[static_cast<std::size_t> (i - firstRow)] = m (i, column);
}

Vector<double> diagonal (const MatrixD& m)
{
    Vector<double> d (static_cast<std::size_t> (std::min (m.rows, m.columns)));
    for (std::size_t i = 0; i < d.size(); ++i)
        d[i] = m (i, i);
    return d;
}

bool isSymmetric (const MatrixD& m, double tolerance)
{
    if (m.rows != m.columns)
        return false;
    // The negated <= makes a NaN difference count as asymmetric. Diagonal elements are not
    // examined.
    for (uint64_t i = 0; i < m.rows; ++i)
        for (uint64_t j = i + 1; j < m.columns; ++j)
            if (! (std::abs (m (i, j) - m (j, i)) <= tolerance))
                return false;
    return true;
}
}
