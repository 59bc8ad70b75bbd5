// The selection after "::": lists, ranges, deltas, masks and the exact texts
// of the parse failures.
#include "tests/sdif/SdifTestSupport.h"

using namespace sdiftest;

namespace
{
// Parses selection texts and compares the resulting element lists, time ranges, index masks and
// standard-error output with a table. cases() supplies the expected lists and masks, while
// printedTexts() holds the failure texts under the same case names; expectElements and expectMask
// do the comparing. A parse that fails keeps the elements completed before the error, so failing
// rows have expected lists too. The last two tests cover splitting the file name from the
// selection and opening a file with one.
struct Mark
{
    // Counts marked indices only: "#4000000000,3" gives 1, because the large index gets no mark.
    uint32_t numSelected;
    // Largest index asked for, marked or not; 4000000000 in that same case.
    uint32_t max;
    std::vector<uint32_t> marked; // indices expected marked (all others not, up to 70000)
};

struct SelectionCase
{
    const char* name;
    const char* text;
    bool ok;
    const char* printed;                 // the exact standard-error text ("" when none)
    // Mind the order when adding a row: column comes before row here, but the row mask comes
    // before the column mask below.
    std::vector<SdifSelectElement> stream, frame, matrix, column, row;
    std::vector<std::pair<double, double>> times;
    Mark streamMask, rowMask, columnMask;
};

SdifSelectElement single (uint32_t v) { SdifSelectElement e; e.value = v; return e; }
// The ends are kept as written, so "5-2" stays 5 and 2; the mask is what covers 2 to 5.
SdifSelectElement range (uint32_t a, uint32_t b) { SdifSelectElement e; e.value = a; e.value2 = b; e.kind = SdifSelectRange; return e; }
// The value is the centre and value2 the distance to both sides: 10+2 covers 8 to 12.
SdifSelectElement delta (uint32_t a, uint32_t d) { SdifSelectElement e; e.value = a; e.value2 = d; e.kind = SdifSelectDelta; return e; }
// A signature is stored as its packed 32-bit number in the same field as a plain index.
SdifSelectElement signature (const char* s) { return single (sig (s)); }

// Expected mask for a list that was not given; its numbers are not compared, as expectMask returns
// before reaching them.
const Mark kAll { 0, 0, {} };

// Builds the text from what is still unread (from) and what was already consumed (recent). For "#1
// 2" these are "2" and "#1 ". When the range symbol itself is refused it shows in both: "#1-2-3"
// gives "-3" and "#1-2-".
std::string failure (const char* kind, const char* from, const char* recent, const std::string& reason, const char* tail = "\n\n\n")
{
    return std::string ("ERROR: SDIF selection: can't parse ") + kind + " from '" + from + "'\n(recently read: '" + recent
         + "'):\n" + reason + tail;
}

std::vector<SelectionCase> cases()
{
    // An element hit by the error is not stored: "#1 2" leaves the stream list empty, while
    // "#1-2-3" keeps the finished range 1-2. A delta reaching below zero is cut at 0, so 2+5 marks
    // 0 to 7, eight indices.
    return {
        { "StreamListWithRange", "#1-3,5", true, "", { range (1, 3), single (5) }, {}, {}, {}, {}, {},
          { 4, 5, { 1, 2, 3, 5 } }, kAll, kAll },
        { "TimeRange", "@1.5-2.5", true, "", {}, {}, {}, {}, {}, { { 1.5, 2.5 } }, kAll, kAll, kAll },
        { "ColumnNeedsNumbers", ".2,x", false, "", {}, {}, {}, { single (2) }, {}, {}, kAll, kAll, { 1, 2, { 2 } } },
        { "FramesAndMatrices", ":1TRC/1FQ0,1PIC", true, "", {}, { signature ("1TRC") },
          { signature ("1FQ0"), signature ("1PIC") }, {}, {}, {}, kAll, kAll, kAll },
        { "BareTextIsAFrameList", "1TRC", true, "", {}, { signature ("1TRC") }, {}, {}, {}, {}, kAll, kAll, kAll },
        { "RangesBothWays", "_5-2,7-9", true, "", {}, {}, {}, {}, { range (5, 2), range (7, 9) }, {}, kAll,
          { 7, 9, { 2, 3, 4, 5, 7, 8, 9 } }, kAll },
        { "DeltaBelowZeroStartsAtZero", "#2+5", true, "", { delta (2, 5) }, {}, {}, {}, {}, {},
          { 8, 7, { 0, 1, 2, 3, 4, 5, 6, 7 } }, kAll, kAll },
        { "DeltaAround", "_10+2", true, "", {}, {}, {}, {}, { delta (10, 2) }, {}, kAll, { 5, 12, { 8, 9, 10, 11, 12 } }, kAll },
        { "LargeIndexStaysUnmarked", "#4000000000,3", true, "", { single (4000000000u), single (3) }, {}, {}, {}, {}, {},
          { 1, 4000000000u, { 3 } }, kAll, kAll },
        { "SeveralLists", "#1:1TRC.1-2_4", true, "", { single (1) }, { signature ("1TRC") }, {}, { range (1, 2) },
          { single (4) }, {}, { 1, 1, { 1 } }, { 1, 4, { 4 } }, { 2, 2, { 1, 2 } } },
        { "RangeOfSignatures", ":1TRC-1FQ0", false, "", {}, {}, {}, {}, {}, {}, kAll, kAll, kAll },
        { "MalformedRange", "#1-", false, "", {}, {}, {}, {}, {}, {}, kAll, kAll, kAll },
        { "SecondRangeSymbol", "#1-2-3", false, "", { range (1, 2) }, {}, {}, {}, {}, {}, { 2, 2, { 1, 2 } }, kAll, kAll },
        { "NoSeparator", "#1 2", false, "", {}, {}, {}, {}, {}, {}, kAll, kAll, kAll },
    };
}

// The exact failure texts, assembled from the message's pieces.
const std::map<std::string, std::string>& printedTexts()
{
    // Keys must match the case names exactly; a case without an entry is expected to print
    // nothing.
    static const std::map<std::string, std::string> m = {
        { "ColumnNeedsNumbers", failure ("column", "x", ".2,", "Can't read value from 'x'") },
        { "RangeOfSignatures", failure ("frame", "-1FQ0", ":1TRC-", "Range only permitted with numerical values") },
        { "MalformedRange", failure ("stream", "", "#1-", "Malformed range expression") },
        { "SecondRangeSymbol", failure ("stream", "-3", "#1-2-", "Another range symbol '-' after complete range", "\n\n") },
        { "NoSeparator", failure ("stream", "2", "#1 ", "No separator after value '2'") },
    };
    return m;
}

void expectElements (const std::vector<SdifSelectElement>& got, const std::vector<SdifSelectElement>& want, const char* what)
{
    // A size mismatch leaves this helper only; the caller goes on with its other lists.
    ASSERT_EQ (got.size(), want.size()) << what;
    for (size_t i = 0; i < got.size(); ++i)
    {
        EXPECT_EQ (got[i].value, want[i].value) << what << " " << i;
        EXPECT_EQ (got[i].kind, want[i].kind) << what << " " << i;
        // A single element has no second value to compare, so value2 matters for ranges and deltas
        // alone.
        if (want[i].kind != SdifSelectSingle)
        {
            EXPECT_EQ (got[i].value2, want[i].value2) << what << " " << i;
        }
    }
}

void expectMask (const SdifSelectMask& got, const Mark& want, bool empty, const char* what)
{
    // No list means no restriction, so the mask must report that everything is selected.
    EXPECT_EQ (got.all, empty) << what;
    if (empty)
        return;
    EXPECT_EQ (got.numSelected, want.numSelected) << what;
    EXPECT_EQ (got.max, want.max) << what;
    // The mask's storage stays bounded even when the text names an index like 4000000000.
    EXPECT_LE (got.marks.size(), size_t (SdifSelectMaskLimit) + 1) << what;
    // Probing far above the marked indices also catches marks that should not be there.
    for (uint32_t i = 0; i < 70000; ++i)
    {
        const bool expected = std::find (want.marked.begin(), want.marked.end(), i) != want.marked.end();
        if (SdifSelectMaskTest (got, i) != expected)
        {
            ADD_FAILURE() << what << ": index " << i << " marked " << ! expected;
            // One report per mask is enough; a wrong mask could otherwise fail thousands of times.
            break;
        }
    }
}

TEST (SdifSelection, ParsesListsRangesAndMasks)
{
    for (const auto& c : cases())
    {
        SCOPED_TRACE (c.name);
        SdifSelection* s = SdifCreateSelection();
        ::testing::internal::CaptureStderr();
        const bool ok = SdifSelectionParse (s, c.text);
        const std::string printed = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ (ok, c.ok);
        // Both calls return the same static map, so this iterator may be compared with the end()
        // of the later call.
        auto p = printedTexts().find (c.name);
        EXPECT_EQ (printed, p != printedTexts().end() ? p->second : std::string());
        // The lists are compared after a failed parse as well: ".2,x" must still leave column 2.
        expectElements (s->stream, c.stream, "stream");
        expectElements (s->frame, c.frame, "frame");
        expectElements (s->matrix, c.matrix, "matrix");
        expectElements (s->column, c.column, "column");
        expectElements (s->row, c.row, "row");
        ASSERT_EQ (s->time.size(), c.times.size());
        for (size_t i = 0; i < c.times.size(); ++i)
        {
            EXPECT_EQ (s->time[i].time, c.times[i].first);
            EXPECT_EQ (s->time[i].time2, c.times[i].second);
            EXPECT_EQ (s->time[i].kind, SdifSelectRange);
        }
        // A mask must select everything exactly when its list came out empty, which includes lists
        // left empty by an error.
        expectMask (s->streamMask, c.streamMask, c.stream.empty(), "stream mask");
        expectMask (s->rowMask, c.rowMask, c.row.empty(), "row mask");
        expectMask (s->columnMask, c.columnMask, c.column.empty(), "column mask");
        SdifFreeSelection (s);
    }
}

TEST (SdifSelection, SplitsAtTheLastDoubleColon)
{
    // In "a:::b" the first two colons form the separator and the third belongs to the selection; a
    // plain search from the right would give "a:" and "b". Without a separator the selection is
    // null rather than an empty string.
    struct Case { const char* name; const char* file; const char* selection; } cases[] = {
        { "a.sdif::#1", "a.sdif", "#1" },
        { "dir/a::b.sdif::#2", "dir/a::b.sdif", "#2" },
        { "a:::b", "a", ":b" },
        { "plain.sdif", "plain.sdif", nullptr },
        { "", "", nullptr },
    };
    for (const auto& c : cases)
    {
        const char* selection = nullptr;
        EXPECT_EQ (SdifSplitSelection (c.name, &selection), c.file) << c.name;
        if (c.selection == nullptr)
            EXPECT_EQ (selection, nullptr) << c.name;
        else
            EXPECT_STREQ (selection, c.selection) << c.name;
    }
}

TEST (SdifSelection, OpenKeepsTheSelectionAndOpensTheFile)
{
    const std::string path = fixture ("header_v3.sdif");
    ::testing::internal::CaptureStderr();
    // The split falls at the last "::", which leaves "::x" in the file name.
    SdifFile* f = SdifOpen ((path + "::x::.2,x").c_str(), SdifModeRead);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ (f, nullptr); // "path::x" is not a file
    ::testing::internal::CaptureStderr();
    f = SdifOpen ((path + "::.2,x").c_str(), SdifModeRead);
    EXPECT_NE (::testing::internal::GetCapturedStderr(), "");
    ASSERT_NE (f, nullptr); // a selection error does not stop the opening
    // Column 2 was read before the parser stopped at 'x'.
    EXPECT_EQ (f->selection->column.size(), 1u);
    SdifClose (f);
}
}
