#pragma once

#include "dsp/common/String.h"
#include "dsp/containers/Complex.h"
#include "dsp/containers/Vector.h"

#include <cstdint>
#include <ostream>

namespace olv {

class File;

/** A dense row-major matrix: element (r, c) is data[r * columns + c]. The
    fields are public: callers read and write them directly and keep count
    equal to rows * columns and data of count elements. Instantiated for
    double, float and int.

    It multiplies with vectors, prints itself as plain text, as a Matlab
    expression or as a LaTeX equation (values through a printf format text in
    the "C" locale, or with a number of decimals), saves either text to a
    file and exports a level-5 MAT file holding one double variable. The
    products throw olv::Exception when the sizes do not agree. Allocates;
    not for the audio thread. */
template <typename T>
class Matrix
{
public:
    /** rows x columns elements, each set to value. Allocates. */
    Matrix (uint64_t rows = 0, uint64_t columns = 0, T value = T());

    Matrix (const Matrix& other);
    Matrix& operator= (const Matrix& other);

    virtual ~Matrix();

    /** Element (r, c). */
    T& operator() (uint64_t r, uint64_t c) noexcept { return data[static_cast<std::size_t> (r * columns + c)]; }
    const T& operator() (uint64_t r, uint64_t c) const noexcept { return data[static_cast<std::size_t> (r * columns + c)]; }

    /** The product A B: A's rows by B's columns, each element the sum over k of
        A(i, k) B(k, j) in T. Throws olv::Exception when A's columns differ
        from B's rows. */
    static Matrix multiply (const Matrix& a, const Matrix& b);

    /** Element-wise product with a matrix of the same count (throws otherwise). */
    virtual void multiplyInPlace (const Matrix& other);

    /** out = M in, a real matrix times a complex vector (out resized to rows). */
    virtual void multiply (Vector<Complex<double>>& out, const Vector<Complex<double>>& in) const;

    /** out becomes a rows x 1 matrix holding M in. */
    virtual void multiply (Matrix& out, const Vector<T>& in) const;

    /** out = M in (out resized to rows). */
    virtual void multiply (Vector<T>& out, const Vector<T>& in) const;

    /** Plain text: "matrix R x C", then "name = " when named, then one line per
        row, each value followed by a space. */
    virtual void print (std::ostream& os, const char* format, const String& name) const;
    virtual void print (std::ostream& os, int decimals, const String& name) const;

    /** Matlab text: "% matrix R x C", "name = [ ..." (or "[ ..."), a line per
        row ending in "; ...", then "..." and "]; ". */
    virtual void printMatlab (std::ostream& os, const char* format, const String& name) const;
    virtual void printMatlab (std::ostream& os, int decimals, const String& name) const;

    /** LaTeX text: an equation holding a pmatrix with an array of the values. */
    virtual void printLatex (std::ostream& os, const char* format, const String& name) const;
    virtual void printLatex (std::ostream& os, int decimals, const String& name) const;

    /** Writes the plain text into the file, replacing it safely (replaceFile);
        true when it was written. */
    virtual bool saveAsText (const File& file, const char* format, const String& name) const;
    virtual bool saveAsText (const File& file, int decimals, const String& name) const;

    /** Exports a level-5 MAT file with one double variable of that name
        (replacing the file safely). False, before the file is touched, for a
        name the format does not take (matfile::isValidName); throws as
        File::prepareToReplace when the file exists without overwrite, or is a
        folder; false when the file cannot be written or the matrix is too
        large for the format. */
    virtual bool saveAsMatFile (const File& file, const String& name, bool overwrite) const;

    uint64_t rows = 0;
    uint64_t columns = 0;
    uint64_t count = 0;
    Vector<T> data;
};

extern template class Matrix<double>;
extern template class Matrix<float>;
extern template class Matrix<int>;

} // namespace olv
