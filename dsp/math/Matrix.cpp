/*
 * Arithmetic, printing and export for the row-major matrix. Apart from multiplyInPlace, the
 * products check sizes first and then compute into a fresh result, so a size mismatch leaves the
 * output as it was. Printing pairs a layout function, which knows only the shape and a flat index,
 * with a callable that turns one element into text. Saving as text runs the same print methods
 * into memory and hands the bytes to replaceFile, while the MAT export widens the elements to
 * double and leaves the file layout to matfile::write.
 */
#include "dsp/math/Matrix.h"

#include "dsp/common/Exception.h"
#include "dsp/files/File.h"
#include "dsp/files/FileWriter.h"
#include "dsp/files/ReplaceFile.h"
#include "dsp/math/MatFile.h"
#include "dsp/math/VectorOps.h"
#include "dsp/text/StringHelper.h"

#include <functional>
#include <sstream>

namespace olv {

namespace {

using ValueText = std::function<String (std::size_t index)>;

template <typename T>
String withFormat (T value, const char* format)
{
    return StringHelper::toString (value, format);
}

template <typename T>
String withDecimals (T value, int decimals)
{
    return StringHelper::toString (static_cast<double> (value), decimals);
}

// Keeps float values in the float overload of toString; the general template above widens double
// and int elements to double.
template <>
String withDecimals<float> (float value, int decimals)
{
    return StringHelper::toString (value, decimals);
}

// With the name "A", the format "%.1f" and the values 1 2 3 4 in a 2 x 2 matrix, the lines are
// "matrix 2 x 2", "A = ", "1.0 2.0 " and "3.0 4.0 ". An empty name drops the second line.
void printPlain (std::ostream& os, uint64_t rows, uint64_t columns, const String& name, const ValueText& value)
{
    os << "matrix " << StringHelper::toString (rows) << " x " << StringHelper::toString (columns) << std::endl;
    if (! name.empty())
        os << name << " = " << std::endl;
    for (uint64_t r = 0; r < rows; ++r)
    {
        for (uint64_t c = 0; c < columns; ++c)
            os << value (static_cast<std::size_t> (r * columns + c)) << " ";
        os << std::endl;
    }
}

// The size line is a Matlab comment, and the "..." at the line ends continues the statement, so
// the whole literal parses as one expression.
void printMatlabText (std::ostream& os, uint64_t rows, uint64_t columns, const String& name, const ValueText& value)
{
    os << "% matrix " << StringHelper::toString (rows) << " x " << StringHelper::toString (columns) << std::endl;
    if (! name.empty())
        os << name << " = [ ..." << std::endl;
    else
        os << "[ ..." << std::endl;
    for (uint64_t r = 0; r < rows; ++r)
    {
        for (uint64_t c = 0; c < columns; ++c)
            os << value (static_cast<std::size_t> (r * columns + c)) << " ";
        os << "; ..." << std::endl;
    }
    os << "..." << std::endl;
    os << "]; " << std::endl;
}

void printLatexText (std::ostream& os, uint64_t rows, uint64_t columns, const String& name, const ValueText& value)
{
    os << "\\begin{equation}" << std::endl;
    os << "\\begin{pmatrix}" << std::endl;
    if (! name.empty())
        os << name << " = " << std::endl;
    // One centred column per matrix column: three columns give "ccc".
    os << "\\begin{array}{" << String (static_cast<std::size_t> (columns), 'c') << "}" << std::endl;
    for (uint64_t r = 0; r < rows; ++r)
    {
        // The 21 blanks are as long as the \noalign text of the later rows, so the values of every
        // row start at the same place in the source.
        os << (r == 0 ? String (21, ' ') : String ("\\noalign{\\smallskip} "));
        // The separator stands only between values; the last value of a row gets the LaTeX row end
        // instead.
        for (uint64_t c = 0; c < columns; ++c)
            os << value (static_cast<std::size_t> (r * columns + c)) << " " << (c + 1 < columns ? " & " : " \\\\ ");
        os << std::endl;
    }
    os << "\\end{array}" << std::endl;
    os << "\\end{pmatrix}" << std::endl;
    os << "\\end{equation}" << std::endl;
}

// The text is complete in memory before replaceFile is called, so an exception while formatting
// leaves the file alone. Overwriting is always on here, unlike in saveAsMatFile.
bool saveText (const File& file, const std::function<void (std::ostream&)>& print)
{
    std::ostringstream text;
    print (text);
    const String bytes = text.str();
    return replaceFile (file, true, [&] (FileWriter& w) { return w.write (bytes.data(), bytes.size()); });
}

[[noreturn]] void throwSizeMismatch (const String& what)
{
    throw Exception ("Matrix sizes do not agree: " + what, OLV_LOCATION);
}

} // namespace

// The element count comes from the parameters, and data is sized from it, which sets up the rule
// that count equals rows * columns.
template <typename T>
Matrix<T>::Matrix (uint64_t rows_, uint64_t columns_, T value)
    : rows (rows_), columns (columns_), count (rows_ * columns_)
{
    data.resize (static_cast<std::size_t> (count), value);
}

template <typename T>
Matrix<T>::Matrix (const Matrix& other)
    : rows (other.rows), columns (other.columns), count (other.count), data (other.data)
{
}

template <typename T>
Matrix<T>& Matrix<T>::operator= (const Matrix& other)
{
    if (this != &other)
    {
        // The elements are copied first because this step may allocate and throw; the shape is
        // changed only once the new data is in place.
        data = other.data;
        rows = other.rows;
        columns = other.columns;
        count = other.count;
    }
    return *this;
}

template <typename T>
Matrix<T>::~Matrix() = default;

// The inner sizes must agree and the outer ones give the shape: 2 x 3 times 3 x 4 gives 2 x 4. For
// the rows (1 2) and (3 4) times the column (5 6), the sums are 1 * 5 + 2 * 6 = 17 and 3 * 5 + 4 *
// 6 = 39.
template <typename T>
Matrix<T> Matrix<T>::multiply (const Matrix& a, const Matrix& b)
{
    if (a.columns != b.rows)
        throwSizeMismatch ("A has " + StringHelper::toString (a.columns) + " columns, B has "
                           + StringHelper::toString (b.rows) + " rows");
    Matrix result (a.rows, b.columns, T());
    for (uint64_t i = 0; i < a.rows; ++i)
        for (uint64_t j = 0; j < b.columns; ++j)
        {
            T sum = T();
            for (uint64_t k = 0; k < a.columns; ++k)
                sum += a (i, k) * b (k, j);
            result (i, j) = sum;
        }
    return result;
}

template <typename T>
void Matrix<T>::multiplyInPlace (const Matrix& other)
{
    // Only the element count is compared, not the shape: a 2 x 3 and a 3 x 2 matrix are accepted
    // and multiplied in storage order, and this matrix keeps its own shape.
    if (other.count != count)
        throwSizeMismatch (StringHelper::toString (count) + " elements times " + StringHelper::toString (other.count));
    if (count > 0)
        VectorOps::multiplyInPlace (data.data(), other.data.data(), count);
}

template <typename T>
void Matrix<T>::multiply (Vector<Complex<double>>& out, const Vector<Complex<double>>& in) const
{
    // A longer vector is accepted and its surplus elements are ignored; only a shorter one would
    // be read past its end.
    if (in.size() < columns)
        throwSizeMismatch (StringHelper::toString (columns) + " columns times a vector of "
                           + StringHelper::toString (in.size()));
    Vector<Complex<double>> result (static_cast<std::size_t> (rows));
    for (uint64_t r = 0; r < rows; ++r)
    {
        double re = 0.0;
        double im = 0.0;
        for (uint64_t c = 0; c < columns; ++c)
        {
            // Float and int elements are widened here, so both sums are formed in double for each
            // instance.
            const auto m = static_cast<double> ((*this) (r, c));
            re += m * in[static_cast<std::size_t> (c)].re;
            im += m * in[static_cast<std::size_t> (c)].im;
        }
        result[static_cast<std::size_t> (r)] = Complex<double> (re, im);
    }
    // Swapping at the end lets out and in be the same vector, since in is read in full before out
    // changes.
    out.swap (result);
}

template <typename T>
void Matrix<T>::multiply (Vector<T>& out, const Vector<T>& in) const
{
    if (in.size() < columns)
        throwSizeMismatch (StringHelper::toString (columns) + " columns times a vector of "
                           + StringHelper::toString (in.size()));
    Vector<T> result (static_cast<std::size_t> (rows));
    // Row r starts at offset r * columns. Without columns the sum is empty, so the result is zero
    // and no dot product is called.
    for (uint64_t r = 0; r < rows; ++r)
        result[static_cast<std::size_t> (r)] = columns == 0 ? T() : VectorOps::dotProduct (data.data() + r * columns, in.data(), columns);
    out.swap (result);
}

// Goes through the vector overload, which does the size check, so a mismatch throws before out is
// touched. The shape fields and the data are then set together to keep count in step with the
// number of elements.
template <typename T>
void Matrix<T>::multiply (Matrix& out, const Vector<T>& in) const
{
    Vector<T> product;
    multiply (product, in);
    if (out.rows != rows || out.columns != 1)
    {
        out.rows = rows;
        out.columns = 1;
        out.count = rows;
    }
    out.data.swap (product);
}

template <typename T>
void Matrix<T>::print (std::ostream& os, const char* format, const String& name) const
{
    printPlain (os, rows, columns, name, [&] (std::size_t i) { return withFormat (data[i], format); });
}

template <typename T>
void Matrix<T>::print (std::ostream& os, int decimals, const String& name) const
{
    printPlain (os, rows, columns, name, [&] (std::size_t i) { return withDecimals (data[i], decimals); });
}

template <typename T>
void Matrix<T>::printMatlab (std::ostream& os, const char* format, const String& name) const
{
    printMatlabText (os, rows, columns, name, [&] (std::size_t i) { return withFormat (data[i], format); });
}

template <typename T>
void Matrix<T>::printMatlab (std::ostream& os, int decimals, const String& name) const
{
    printMatlabText (os, rows, columns, name, [&] (std::size_t i) { return withDecimals (data[i], decimals); });
}

template <typename T>
void Matrix<T>::printLatex (std::ostream& os, const char* format, const String& name) const
{
    printLatexText (os, rows, columns, name, [&] (std::size_t i) { return withFormat (data[i], format); });
}

template <typename T>
void Matrix<T>::printLatex (std::ostream& os, int decimals, const String& name) const
{
    printLatexText (os, rows, columns, name, [&] (std::size_t i) { return withDecimals (data[i], decimals); });
}

template <typename T>
bool Matrix<T>::saveAsText (const File& file, const char* format, const String& name) const
{
    // The print call is virtual, so a subclass that overrides print changes the saved text as
    // well.
    return saveText (file, [&] (std::ostream& os) { print (os, format, name); });
}

template <typename T>
bool Matrix<T>::saveAsText (const File& file, int decimals, const String& name) const
{
    return saveText (file, [&] (std::ostream& os) { print (os, decimals, name); });
}

template <typename T>
bool Matrix<T>::saveAsMatFile (const File& file, const String& name, bool overwrite) const
{
    // Checked here as well as in matfile::write, so that a bad name is refused before the whole
    // matrix is copied.
    if (! matfile::isValidName (name))
        return false;
    // Every instance exports doubles; an int converts to double exactly.
    std::vector<double> values (static_cast<std::size_t> (count));
    // The copy keeps row order; matfile::write does the change to column order.
    for (uint64_t i = 0; i < count; ++i)
        values[static_cast<std::size_t> (i)] = static_cast<double> (data[static_cast<std::size_t> (i)]);
    return matfile::write (file, name, rows, columns, values.data(), overwrite);
}

// The member templates are defined only in this file, so another element type needs a line here
// and a matching extern line in the header.
template class Matrix<double>;
template class Matrix<float>;
template class Matrix<int>;

} // namespace olv
