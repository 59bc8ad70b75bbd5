#pragma once
// Matrix arithmetic and block helpers on olv::Matrix<double> for the filter
// designer's state-space road. Every function sizes its output itself and is
// right when the output is one of its inputs. Matrices are small (twice the
// filter order at most). Allocates; not for the audio thread.

#include "dsp/math/Matrix.h"
#include "dsp/containers/Vector.h"

#include <cstdint>

namespace olv
{
using MatrixD = Matrix<double>;

/** Gives m the shape rows x columns when it differs (contents then
    unspecified). */
void setShape (MatrixD& m, uint64_t rows, uint64_t columns);

/** C = A B (A.rows x B.columns). */
void multiply (MatrixD& c, const MatrixD& a, const MatrixD& b);
/** C = s A. */
void scale (MatrixD& c, const MatrixD& a, const double& s);
/** C = A - B, element by element (the shape of A). */
void subtract (MatrixD& c, const MatrixD& a, const MatrixD& b);
/** rows x columns, zeros, ones on the first min(rows, columns) diagonal elements. */
void identity (MatrixD& m, uint64_t rows, uint64_t columns);
/** Sets the block [firstRow .. lastRow] x [firstColumn .. lastColumn] (inclusive). */
void fillBlock (MatrixD& m, double value, uint64_t firstRow, uint64_t firstColumn,
                uint64_t lastRow, uint64_t lastColumn);

/** out = the transpose of in. */
void transpose (MatrixD& out, const MatrixD& in);
void transposeInPlace (MatrixD& m);

/** out = the numRows x numColumns block of in whose top-left corner is (row, column). */
void copyBlock (MatrixD& out, const MatrixD& in, uint64_t row, uint64_t column,
                uint64_t numRows, uint64_t numColumns);
/** out = the block [firstRow .. lastRow] x [firstColumn .. lastColumn] of in (inclusive). */
void copyBlockInclusive (MatrixD& out, const MatrixD& in, uint64_t firstRow, uint64_t firstColumn,
                         uint64_t lastRow, uint64_t lastColumn);
/** Writes source into destination with its top-left corner at (rowOffset, columnOffset). */
void setBlock (MatrixD& destination, const MatrixD& source, uint64_t rowOffset, uint64_t columnOffset);

/** out = m[row][firstColumn .. lastColumn] (inclusive). */
void copyRowSegment (const MatrixD& m, Vector<double>& out, uint64_t row, uint64_t firstColumn, uint64_t lastColumn);
/** out = m[firstRow .. lastRow][column] (inclusive). */
void copyColumnSegment (const MatrixD& m, Vector<double>& out, uint64_t column, uint64_t firstRow, uint64_t lastRow);

/** The min(rows, columns) diagonal elements. */
Vector<double> diagonal (const MatrixD& m);
/** Square and |a[i][j] - a[j][i]| <= tolerance for every i < j. */
bool isSymmetric (const MatrixD& m, double tolerance);
}
