// Tests of dsp/math/Matrix.h: construction, products (hand-computed
// references) and the plain, Matlab and LaTeX texts, byte for byte.

#include "dsp/common/Exception.h"
#include "dsp/files/File.h"
#include "dsp/math/Matrix.h"

#include "../files/FailingFileSystem.h"

#include <gtest/gtest.h>

#include <clocale>
#include <locale>
#include <sstream>
#include <string>

using olv::Matrix;

namespace {

// Checks olv::Matrix against hand-computed values: its fields and copies, its products, and the
// plain, Matlab and LaTeX texts. twoByThree() supplies the input shared by the vector products and
// several text tests; its values are exact in binary, so results are compared for equality,
// without a tolerance. The text tests print to a string stream or a scratch file and compare whole
// strings, so one changed space fails them. Two tests alter wider state, the file system calls and
// the locale, and that change has to end with the test.
Matrix<double> twoByThree()
{
    Matrix<double> m (2, 3, 0.0);
    // Values are laid out row by row: the first three form row 0, the last three row 1.
    m.data = { 1.0, 2.5, -3.0, 4.0, 0.125, 6.0 };
    return m;
}

} // namespace

TEST (MatrixDense, ConstructionAndCopies)
{
    const Matrix<float> m (3, 4, 1.5f);
    EXPECT_EQ (m.rows, 3u);
    EXPECT_EQ (m.columns, 4u);
    EXPECT_EQ (m.count, 12u);
    ASSERT_EQ (m.data.size(), 12u);
    for (float v : m.data)
        EXPECT_EQ (v, 1.5f);

    Matrix<int> table (2, 2, 0);
    table (1, 0) = 7;
    // Element (1, 0) lies at row * columns + column = 1 * 2 + 0 = 2, which pins the row-major
    // order that the data lists in these tests rely on.
    EXPECT_EQ (table.data[2], 7);
    Matrix<int> copy (table);
    // Writing to the copy must leave the source at 7, so the two may not share storage.
    copy (1, 0) = 8;
    EXPECT_EQ (table (1, 0), 7);
    copy = table;
    EXPECT_EQ (copy (1, 0), 7);

    const Matrix<double> empty;
    EXPECT_EQ (empty.count, 0u);
    EXPECT_TRUE (empty.data.empty());
}

TEST (MatrixDense, MatrixProduct)
{
    Matrix<float> a (2, 3, 0.0f);
    a.data = { 1, 2, 3, 4, 5, 6 };
    Matrix<float> b (3, 2, 0.0f);
    b.data = { 7, 8, 9, 10, 11, 12 };
    const Matrix<float> p = Matrix<float>::multiply (a, b);
    EXPECT_EQ (p.rows, 2u);
    EXPECT_EQ (p.columns, 2u);
    EXPECT_EQ (p.count, 4u);
    // [1 2 3; 4 5 6] [7 8; 9 10; 11 12] = [58 64; 139 154]
    EXPECT_EQ (std::vector<float> (p.data.begin(), p.data.end()), (std::vector<float> { 58, 64, 139, 154 }));

    // The inner sizes differ here: a has 3 columns, but as right-hand factor it has only 2 rows.
    EXPECT_THROW (Matrix<float>::multiply (a, a), olv::Exception);
    // With an inner size of 0 the result is still 2 x 3, and each element is a sum of no terms,
    // hence 0.
    const Matrix<double> none = Matrix<double>::multiply (Matrix<double> (2, 0), Matrix<double> (0, 3));
    EXPECT_EQ (none.count, 6u);
    for (double v : none.data)
        EXPECT_EQ (v, 0.0);
}

TEST (MatrixDense, VectorProducts)
{
    const Matrix<double> m = twoByThree();
    const olv::Vector<double> in = { 1.0, 2.0, 4.0 };

    // The output starts with the wrong size and a stale 9, so the product has to resize and
    // overwrite it, not add to it.
    olv::Vector<double> out = { 9.0 };
    m.multiply (out, in);
    // 1 + 5 - 12 = -6; 4 + 0.25 + 24 = 28.25
    EXPECT_EQ (std::vector<double> (out.begin(), out.end()), (std::vector<double> { -6.0, 28.25 }));

    // A matrix as output is reshaped as well, here from 5 x 5 to a single column with one row per
    // row of m.
    Matrix<double> column (5, 5, 1.0);
    m.multiply (column, in);
    EXPECT_EQ (column.rows, 2u);
    EXPECT_EQ (column.columns, 1u);
    EXPECT_EQ (column.count, 2u);
    EXPECT_EQ (std::vector<double> (column.data.begin(), column.data.end()), (std::vector<double> { -6.0, 28.25 }));

    olv::Vector<olv::Complex<double>> z = { { 1.0, -1.0 }, { 0.0, 2.0 }, { 0.5, 0.0 } };
    olv::Vector<olv::Complex<double>> zout;
    m.multiply (zout, z);
    ASSERT_EQ (zout.size(), 2u);
    // Re: 1 - 1.5 = -0.5, Im: -1 + 5 = 4; Re: 4 + 3 = 7, Im: -4 + 0.25 = -3.75
    EXPECT_EQ (zout[0].re, -0.5);
    EXPECT_EQ (zout[0].im, 4.0);
    EXPECT_EQ (zout[1].re, 7.0);
    EXPECT_EQ (zout[1].im, -3.75);

    olv::Vector<int> ints;
    // Three rows without columns give three empty sums, so the output grows from empty to three
    // zeros.
    Matrix<int> noColumns (3, 0, 0);
    noColumns.multiply (ints, olv::Vector<int>());
    EXPECT_EQ (std::vector<int> (ints.begin(), ints.end()), (std::vector<int> { 0, 0, 0 }));

    EXPECT_THROW (m.multiply (out, olv::Vector<double> { 1.0 }), olv::Exception);

    Matrix<int> e (2, 2, 3);
    Matrix<int> f (2, 2, 0);
    f.data = { 1, 2, 3, 4 };
    // This product is element by element: 3 * 1, 3 * 2, 3 * 3, 3 * 4. A true matrix product would
    // give 12, 18, 12, 18 instead.
    e.multiplyInPlace (f);
    EXPECT_EQ (std::vector<int> (e.data.begin(), e.data.end()), (std::vector<int> { 3, 6, 9, 12 }));
    EXPECT_THROW (e.multiplyInPlace (Matrix<int> (1, 2, 0)), olv::Exception);
}

//==============================================================================
TEST (MatrixDense, PlainText)
{
    struct Case { const char* name; bool decimals; const char* label; const char* expected; };
    // The decimals overload rounds the tie 0.125 up to 0.13, while %g keeps all its digits. An
    // empty label drops the whole "A = " line.
    const Case cases[] = {
        { "decimals, named", true, "A", "matrix 2 x 3\nA = \n1.00 2.50 -3.00 \n4.00 0.13 6.00 \n" },
        { "format, unnamed", false, "", "matrix 2 x 3\n1 2.5 -3 \n4 0.125 6 \n" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::ostringstream os;
        if (c.decimals)
            twoByThree().print (os, 2, c.label);
        else
            twoByThree().print (os, "%g", c.label);
        EXPECT_EQ (os.str(), c.expected);
    }
}

TEST (MatrixDense, MatlabText)
{
    std::ostringstream named;
    twoByThree().printMatlab (named, 1, "A");
    EXPECT_EQ (named.str(), "% matrix 2 x 3\n"
                            "A = [ ...\n"
                            "1.0 2.5 -3.0 ; ...\n"
                            "4.0 0.1 6.0 ; ...\n"
                            "...\n"
                            "]; \n");

    Matrix<int> i (1, 2, 0);
    i.data = { 5, -6 };
    std::ostringstream unnamed;
    i.printMatlab (unnamed, "%d", "");
    EXPECT_EQ (unnamed.str(), "% matrix 1 x 2\n[ ...\n5 -6 ; ...\n...\n]; \n");
}

TEST (MatrixDense, LatexText)
{
    Matrix<float> m (1, 2, 0.0f);
    m.data = { 0.5f, 2.0f };
    std::ostringstream one;
    // The array gets one "c" per column. The first row is indented by 21 spaces, the width of the
    // "\noalign{\smallskip} " that starts the later row in the next case.
    m.printLatex (one, "%.1f", "B");
    EXPECT_EQ (one.str(), "\\begin{equation}\n"
                          "\\begin{pmatrix}\n"
                          "B = \n"
                          "\\begin{array}{cc}\n"
                          "                     0.5  & 2.0  \\\\ \n"
                          "\\end{array}\n"
                          "\\end{pmatrix}\n"
                          "\\end{equation}\n");

    Matrix<int> two (2, 1, 0);
    two.data = { 1, 2 };
    std::ostringstream rows;
    two.printLatex (rows, 1, "");
    EXPECT_EQ (rows.str(), "\\begin{equation}\n"
                           "\\begin{pmatrix}\n"
                           "\\begin{array}{c}\n"
                           "                     1.0  \\\\ \n"
                           "\\noalign{\\smallskip} 2.0  \\\\ \n"
                           "\\end{array}\n"
                           "\\end{pmatrix}\n"
                           "\\end{equation}\n");
}

TEST (MatrixDense, SaveAsTextReplacesTheFile)
{
    testing_files::ScratchFolder dir;
    const olv::File file (dir / "m.txt");
    testing_files::writeText (file.getFullPathName(), "older and longer content");
    ASSERT_TRUE (twoByThree().saveAsText (file, 2, "A"));
    EXPECT_EQ (testing_files::readText (file.getFullPathName()),
               "matrix 2 x 3\nA = \n1.00 2.50 -3.00 \n4.00 0.13 6.00 \n");
    // This text is shorter than the one just saved, 28 characters after 51, so a file that was not
    // truncated would show a leftover tail. The printf format rounds the tie 2.5 to the even 2.
    ASSERT_TRUE (twoByThree().saveAsText (file, "%.0f", ""));
    EXPECT_EQ (testing_files::readText (file.getFullPathName()), "matrix 2 x 3\n1 2 -3 \n4 0 6 \n");

    testing_files::FailingCalls calls;
    calls.failOpenForWriting = true;
    olv::ScopedFileSystemCalls seam (calls);
    // A failed open must be reported as false and leave the text of the previous save in place.
    EXPECT_FALSE (twoByThree().saveAsText (file, 2, "A"));
    EXPECT_EQ (testing_files::readText (file.getFullPathName()), "matrix 2 x 3\n1 2 -3 \n4 0 6 \n");
}

TEST (MatrixDense, TextsIgnoreTheLocale)
{
    const char* previous = std::setlocale (LC_ALL, nullptr);
    // The string returned by setlocale may be overwritten by a later call, so it is copied before
    // the locale changes.
    const std::string previousC = previous != nullptr ? previous : "C";
    ASSERT_NE (std::setlocale (LC_ALL, "de_DE.UTF-8"), nullptr) << "de_DE.UTF-8 is missing: run scripts/install-deps";
    const std::locale german ("de_DE.UTF-8");
    const std::locale previousCpp = std::locale::global (german);

    Matrix<double> m (1, 2, 0.0);
    m.data = { 0.5, 1234.25 };
    std::ostringstream os;
    os.imbue (german);
    m.print (os, "%.2f", "");
    m.print (os, 1, "");
    // A count of 1000 is the smallest that German digit grouping would alter, to 1.000.
    Matrix<int> wide (1, 1000, 0);
    std::ostringstream header;
    header.imbue (german);
    wide.printMatlab (header, "%d", "");

    // The order matters: making a named C++ locale global also sets the C locale, so the C locale
    // is restored last.
    std::locale::global (previousCpp);
    std::setlocale (LC_ALL, previousC.c_str());
    EXPECT_EQ (os.str(), "matrix 1 x 2\n0.50 1234.25 \nmatrix 1 x 2\n0.5 1234.3 \n");
    EXPECT_EQ (header.str().substr (0, header.str().find ('\n')), "% matrix 1 x 1000"); // no digit grouping
}
