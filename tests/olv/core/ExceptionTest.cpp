// Exceptions, source locations and the debug log.
#include "dsp/common/DebugLog.h"
#include "dsp/common/Exception.h"
#include "dsp/text/StringHelper.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Pins down the text, location and log output of the library's exceptions. Building an exception
// writes a report to standard error and to the debugger sink, so the logging tests place a
// LogCapture around the construction and compare both streams. The sink callback receives nothing
// but the text, which is why it finds the live capture through this one file-wide pointer. A
// capture must therefore exist before the exception is built, and its standard error can be
// fetched once. Tests about message text alone compare returned strings without a capture.
std::vector<std::string>* capturedPieces = nullptr;

void capturePiece (const char* piece)
{
    // The pointer is null whenever no capture is registered, also after a nested capture has ended
    // while the outer one is still alive. A piece that arrives then is dropped.
    if (capturedPieces != nullptr)
        capturedPieces->push_back (piece);
}

/** Captures standard error and the debugger output while alive. */
class LogCapture
{
public:
    LogCapture()
    {
        // Set before the sink is installed, so that the first piece already has somewhere to go.
        capturedPieces = &pieces;
        previous = olv::setDebugOutputSink (&capturePiece);
        testing::internal::CaptureStderr();
    }
    // The stderr capture has to end even when a test returns early, because googletest allows one
    // at a time and the next LogCapture would abort. The pointer goes back to null, not to an
    // outer capture, so an outer capture collects no pieces after a nested one dies.
    ~LogCapture()
    {
        if (! finished)
            stop();
        olv::setDebugOutputSink (previous);
        capturedPieces = nullptr;
    }
    std::string stop()
    {
        // Keeps the destructor from fetching the text again, since googletest drops its capture
        // after the first fetch.
        finished = true;
        return testing::internal::GetCapturedStderr();
    }
    std::string debuggerText() const
    {
        std::string text;
        for (const auto& p : pieces)
            text += p;
        return text;
    }
    std::vector<std::string> pieces;

private:
    olv::DebugOutputSink previous = nullptr;
    bool finished = false;
};

} // namespace

TEST (CoreAlloc, SourceLocationKeepsLastPathComponent)
{
    struct Case { const char* path; uint64_t line; const char* fileName; const char* text; };
    const Case cases[] = {
        { "C:\\src\\dsp\\common\\Unit.cpp", 12, "Unit.cpp", "\"Unit.cpp\" (line 12)" },
        { "/home/me/dsp/math/Kernels.cpp", 0, "Kernels.cpp", "\"Kernels.cpp\"" },
        { "mixed\\sep/both/last\\Name.h", 7, "Name.h", "\"Name.h\" (line 7)" },
        { "NoFolder.cpp", 18446744073709551615ull, "NoFolder.cpp", "\"NoFolder.cpp\" (line 18446744073709551615)" },
        { "trailing/", 3, "", "\"\" (line 3)" },
    };
    for (const auto& c : cases)
    {
        const olv::SourceLocation loc (c.path, c.line);
        EXPECT_EQ (loc.getFileName(), c.fileName) << c.path;
        EXPECT_EQ (loc.getLine(), c.line) << c.path;
        EXPECT_EQ (loc.toString(), c.text) << c.path;
    }
    // The name-only form keeps the text as given, folders included.
    const olv::SourceLocation named (std::string ("a/b.cpp"));
    EXPECT_EQ (named.getFileName(), "a/b.cpp");
    EXPECT_EQ (named.getLine(), 0u);
    EXPECT_EQ (olv::SourceLocation (std::string ("'x.cpp'")).toString(), "'x.cpp'");
}

// One report goes to two places with the same text and line feeds, but only the debugger copy
// starts with "olv >> ".
TEST (CoreAlloc, ExceptionLogsBothFormsOnConstruction)
{
    struct Case
    {
        const char* name;
        olv::SourceLocation location;
        bool withLocation;
        std::string logged; // the text given to debugPrint
    };
    const Case cases[] = {
        { "with location", olv::SourceLocation ("x/Unit.cpp", 42), true,
          "Exception occurred in \"Unit.cpp\" (line 42): \nbad thing\n\n" },
        { "line 0", olv::SourceLocation ("Unit.cpp", 0), true,
          "Exception occurred in \"Unit.cpp\": \nbad thing\n\n" },
        { "flag off", olv::SourceLocation ("Unit.cpp", 42), false,
          "Exception occurred: bad thing\n\n" },
        { "empty file name", olv::SourceLocation (std::string()), true,
          "Exception occurred: bad thing\n\n" },
    };
    for (const auto& c : cases)
    {
        LogCapture capture;
        const olv::Exception e ("bad thing", c.location, c.withLocation);
        const std::string err = capture.stop();
        EXPECT_STREQ (e.what(), "bad thing") << c.name;
        // debugPrint adds a line feed, debugPrintStream another one.
        EXPECT_EQ (err, c.logged + "\n\n") << c.name;
        // Stops this test if the count is wrong, because pieces[0] would be out of range on an
        // empty vector.
        ASSERT_EQ (capture.pieces.size(), 3u) << c.name;
        EXPECT_EQ (capture.pieces[0], "olv >> ") << c.name;
        EXPECT_EQ (capture.debuggerText(), "olv >> " + c.logged + "\n\n") << c.name;
    }
}

TEST (CoreAlloc, CopyDoesNotReportAgain)
{
    // Built before the capture starts, so its own report stays out of the captured text.
    const olv::Exception original ("copied", olv::SourceLocation ("A.cpp", 3));
    LogCapture capture;
    const olv::Exception copy (original);
    const olv::exceptions::NoSuchFile fileError ("f.wav", olv::SourceLocation ("B.cpp", 1));
    const std::string afterFileError = capture.stop();
    EXPECT_FALSE (afterFileError.empty()); // the file exception itself reported once
    // Nesting works because the first capture has already been stopped. From here on only the copy
    // of the file exception could write anything.
    LogCapture second;
    const olv::exceptions::NoSuchFile fileCopy (fileError);
    EXPECT_EQ (second.stop(), "");
    EXPECT_TRUE (second.pieces.empty());
    EXPECT_STREQ (copy.what(), "copied");
    EXPECT_EQ (copy.getLocation().getFileName(), "A.cpp");
    EXPECT_EQ (copy.getLocation().getLine(), 3u);
    EXPECT_STREQ (fileCopy.what(), "Could not find file \"f.wav\"");
}

TEST (CoreAlloc, CauseConstructorsTakeTheCausesText)
{
    // The explicit length 12 (6 + 1 + 5) keeps the zero byte and the text behind it; a plain
    // literal would stop at "before".
    const std::string withZero ("before\0after", 12);
    const olv::Exception inner (withZero, olv::SourceLocation ("In.cpp", 1));
    EXPECT_EQ (inner.getMessage().size(), 12u);
    const olv::Exception outer (inner, olv::SourceLocation ("Out.cpp", 2));
    EXPECT_EQ (outer.getMessage(), "before"); // up to the first zero byte
    EXPECT_EQ (outer.getLocation().getFileName(), "Out.cpp");
    const olv::Exception wrapped (std::runtime_error ("std text"), olv::SourceLocation ("W.cpp", 9));
    EXPECT_STREQ (wrapped.what(), "std text");
    EXPECT_EQ (wrapped.getLocation().getLine(), 9u);
}

TEST (CoreAlloc, FileExceptionMessages)
{
    const olv::SourceLocation loc ("F.cpp", 5);
    // The message is held as a std::string copy because the exceptions in the table are
    // temporaries, gone before the loop reads it.
    struct Case { const char* name; std::string message; const char* expected; };
    const Case cases[] = {
        { "not found", olv::exceptions::NoSuchFile ("/tmp/a b.wav", loc).getMessage(),
          "Could not find file \"/tmp/a b.wav\"" },
        { "not found, already quoted", olv::exceptions::NoSuchFile ("\"q.wav\"", loc).getMessage(),
          "Could not find file \"q.wav\"" },
        { "unsupported", olv::exceptions::UnsupportedFile ("x.sofa", loc).getMessage(),
          "Could not open file \"x.sofa\". Unsupported format?" },
        { "unsupported, single quotes", olv::exceptions::UnsupportedFile ("'x.sofa'", loc).getMessage(),
          "Could not open file 'x.sofa'. Unsupported format?" },
        { "reading", olv::exceptions::ErrorReadingFile ("in.sdif", loc).getMessage(),
          "Error reading file \"in.sdif\"" },
        { "reading, one quote only", olv::exceptions::ErrorReadingFile ("\"in.sdif", loc).getMessage(),
          "Error reading file \"\"in.sdif\"" },
        { "unknown", olv::exceptions::Unknown (loc).getMessage(), "Unknown exception" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.message, c.expected) << c.name;
}

// Text counts as quoted when its first and last characters are the same kind of quote, so a lone
// quote passes and a mixed pair does not. Quotes inside are not escaped: in"side just gets a pair
// around it.
TEST (CoreAlloc, QuotingRules)
{
    struct Case { const char* text; bool isQuoted; const char* quoted; };
    const Case cases[] = {
        { "plain", false, "\"plain\"" },
        { "", false, "\"\"" },
        { "\"", true, "\"" },   // one quote character counts as quoted
        { "'", true, "'" },
        { "\"both\"", true, "\"both\"" },
        { "'both'", true, "'both'" },
        { "\"mixed'", false, "\"\"mixed'\"" },
        { "'mixed\"", false, "\"'mixed\"\"" },
        { "in\"side", false, "\"in\"side\"" },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (olv::StringHelper::isQuoted (c.text), c.isQuoted) << c.text;
        EXPECT_EQ (olv::StringHelper::quoted (c.text), c.quoted) << c.text;
    }
}

TEST (CoreAlloc, RethrowWrapsEveryKindOfException)
{
    const olv::SourceLocation here ("Here.cpp", 77);
    // Runs the thrower, converts what it threw while that exception is still being handled, and
    // reports the resulting type, text and location as one string. Unknown is caught first so that
    // a match on Exception cannot hide it.
    auto wrap = [&] (auto thrower) -> std::string {
        try
        {
            try
            {
                thrower();
            }
            catch (...)
            {
                olv::rethrowAsLibraryException (here);
            }
        }
        catch (const olv::exceptions::Unknown& e)
        {
            return std::string ("Unknown:") + e.what() + ":" + e.getLocation().toString();
        }
        catch (const olv::Exception& e)
        {
            return std::string ("Exception:") + e.what() + ":" + e.getLocation().toString();
        }
        // Reached only if nothing was thrown or the rethrow call returned, and matches none of the
        // expected strings.
        return "nothing";
    };
    EXPECT_EQ (wrap ([] { throw olv::Exception ("lib", olv::SourceLocation ("Old.cpp", 1)); }),
               "Exception:lib:\"Here.cpp\" (line 77)");
    EXPECT_EQ (wrap ([] { throw std::out_of_range ("range"); }),
               "Exception:range:\"Here.cpp\" (line 77)");
    EXPECT_EQ (wrap ([] { throw 3; }),
               "Unknown:Unknown exception:\"Here.cpp\" (line 77)");
}

TEST (CoreAlloc, CallerNameIsEmpty)
{
    EXPECT_EQ (olv::getCallerName(), "");
}

TEST (CoreAlloc, ExitAfterLogsThenExitsWithStatusOne)
{
    // The last argument makes the constructor end the process, so googletest runs it in a child
    // process. The expected text is a regular expression, hence the escaped parentheses, and needs
    // to match only part of the output.
    EXPECT_EXIT ({ olv::Exception ("fatal", olv::SourceLocation ("D.cpp", 4), true, true); },
                 testing::ExitedWithCode (1),
                 "Exception occurred in \"D.cpp\" \\(line 4\\): \nfatal\n");
}
