// The selection that may follow a file name after "::": lists of stream IDs
// (#), frame signatures (:), matrix signatures (/), columns (.), rows (_) and
// times (@), with "," lists, "a-b" ranges and "a+d" deltas, and the masks of
// the stream, row and column lists.
#include "libsdif/src/SdifInternal.h"

#include <charconv>
#include <cstring>
#include <new>

namespace
{
// Matched in this order; 10 means no symbol.
const char* const kSymbols[10] = { "::", "#", ":", "/", ".", "_", "@", ",", "-", "+" };
// Indexed by list token; entry 0 stays empty because "::" starts no list.
const char* const kListNames[7] = { "", "stream", "frame", "matrix", "column", "row", "time" };
constexpr int kNoSymbol = 10;
// These values are the positions in kSymbols that token() returns, so both must change together.
enum { kStream = 1, kFrame = 2, kMatrix = 3, kColumn = 4, kRow = 5, kTime = 6, kComma = 7, kRange = 8, kDelta = 9 };

bool isSelectSpace (char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool isSymbolChar (char c)
{
    return std::strchr (":#/._@,-+", c) != nullptr;
}

struct Parser
{
    const char* text;
    size_t len;
    size_t pos = 0;
    // Lets fail() quote the text from the start of the item that could not be read.
    size_t mark = 0; // start of the last token or value
    SdifSelection* sel;

    void skipSpace()
    {
        while (pos < len && isSelectSpace (text[pos]))
            ++pos;
    }

    bool atEnd()
    {
        skipSpace();
        return pos >= len;
    }

    // Returns the index of the symbol at pos and steps over it. When nothing matches, only white
    // space is consumed, so the caller can still read a value there.
    int token()
    {
        skipSpace();
        mark = pos;
        // "::" has to be tried before ":", or it would be read as two frame symbols.
        for (int i = 0; i < 10; ++i)
        {
            const size_t n = std::strlen (kSymbols[i]);
            if (len - pos >= n && std::strncmp (text + pos, kSymbols[i], n) == 0)
            {
                pos += n;
                return i;
            }
        }
        return kNoSymbol;
    }

    bool readInt (uint32_t& out)
    {
        skipSpace();
        mark = pos;
        // For an unsigned target from_chars takes no sign and fails on values above 4294967295, so
        // both end up as a syntax error.
        auto r = std::from_chars (text + pos, text + len, out, 10);
        if (r.ec != std::errc() || r.ptr == text + pos)
            return false;
        pos = size_t (r.ptr - text);
        return true;
    }

    bool readTime (double& out)
    {
        skipSpace();
        mark = pos;
        // The number is read whole, decimal point included, so in "@1.5" the point is not taken
        // for the column symbol.
        auto r = std::from_chars (text + pos, text + len, out, std::chars_format::general);
        if (r.ec != std::errc() || r.ptr == text + pos)
            return false;
        pos = size_t (r.ptr - text);
        return true;
    }

    // Takes everything up to a symbol or white space but keeps only four characters: "1TRCX" gives
    // "1TRC", and pos still moves past the X.
    bool readSignature (uint32_t& out)
    {
        skipSpace();
        mark = pos;
        size_t end = pos;
        while (end < len && ! isSymbolChar (text[end]) && ! isSelectSpace (text[end]))
            ++end;
        if (end == pos)
            return false;
        char s[5] = {};
        std::memcpy (s, text + pos, std::min<size_t> (4, end - pos));
        out = SdifStringToSignature (s);
        pos = end;
        return true;
    }

    bool readValue (int list, SdifSelectElement& e, bool second)
    {
        if (list == kTime)
            return readTime (second ? e.time2 : e.time);
        if (list == kFrame || list == kMatrix)
            return readSignature (second ? e.value2 : e.value);
        return readInt (second ? e.value2 : e.value);
    }

    // The element vector for a list token; any token without its own case falls back to the frame
    // list.
    std::vector<SdifSelectElement>& listOf (int list)
    {
        switch (list)
        {
            case kStream: return sel->stream;
            case kMatrix: return sel->matrix;
            case kColumn: return sel->column;
            case kRow: return sel->row;
            case kTime: return sel->time;
            default: return sel->frame;
        }
    }

    void fail (int list, const std::string& reason, const char* tail)
    {
        std::fprintf (stderr, "ERROR: SDIF selection: can't parse %s from '%s'\n(recently read: '%.*s'):\n",
                      kListNames[list], text + mark, int (pos), text);
        std::fputs (reason.c_str(), stderr);
        std::fputs (tail, stderr);
    }

    // One list; *tok gets the token that ended it. False on a syntax error.
    bool parseList (int list, int* tok)
    {
        // Elements are appended to what is already there, so "#1:1TRC#4" leaves both 1 and 4 in
        // the stream list. Elements accepted before a syntax error stay too.
        std::vector<SdifSelectElement>& out = listOf (list);
        for (;;)
        {
            SdifSelectElement e;
            if (! readValue (list, e, false))
            {
                fail (list, SdifFormat ("Can't read value from '%s'", text + pos), "\n\n\n");
                return false;
            }
            int t = token();
            if (t == kComma)
            {
                out.push_back (e);
                continue;
            }
            if (t == kRange || t == kDelta)
            {
                // Signatures have no numeric order, so ranges and deltas are refused for them.
                if (list == kFrame || list == kMatrix)
                {
                    fail (list, "Range only permitted with numerical values", "\n\n\n");
                    return false;
                }
                if (! readValue (list, e, true))
                {
                    fail (list, "Malformed range expression", "\n\n\n");
                    return false;
                }
                e.kind = t == kRange ? SdifSelectRange : SdifSelectDelta;
                out.push_back (e);
                t = token();
                if (t == kComma)
                    continue;
                // A range has exactly two ends: "1-3-5" stops here at the second "-".
                if (t == kRange || t == kDelta)
                {
                    fail (list, SdifFormat ("Another range symbol '%s' after complete range", kSymbols[t]), "\n\n");
                    return false;
                }
                if (t == kNoSymbol && ! atEnd())
                {
                    fail (list, SdifFormat ("No separator after value '%s'", text + pos), "\n\n\n");
                    return false;
                }
                *tok = t;
                return true;
            }
            // No symbol is fine at the end of the text, but anything else there means two values
            // without a separator, as in "#1 2".
            if (t == kNoSymbol && ! atEnd())
            {
                fail (list, SdifFormat ("No separator after value '%s'", text + pos), "\n\n\n");
                return false;
            }
            out.push_back (e);
            *tok = t;
            return true;
        }
    }
};

// Gives the inclusive bounds of an element. The range 9-4 becomes 4 to 9, the delta 10+3 becomes 7
// to 13, and 2+5 becomes 0 to 7. The bounds are 64-bit so that a delta near the top of 32 bits
// doesn't wrap.
void elementBounds (const SdifSelectElement& e, uint64_t& lo, uint64_t& hi)
{
    lo = hi = e.value;
    if (e.kind == SdifSelectRange)
    {
        lo = std::min (e.value, e.value2);
        hi = std::max (e.value, e.value2);
    }
    else if (e.kind == SdifSelectDelta)
    {
        // A delta reaching below 0 starts at 0.
        lo = e.value >= e.value2 ? uint64_t (e.value) - e.value2 : 0;
        hi = uint64_t (e.value) + e.value2;
    }
}

// Two passes: the first finds the largest bound to size the marks, the second sets them. An empty
// list gives a mask that selects everything.
void buildMask (const std::vector<SdifSelectElement>& list, SdifSelectMask& mask)
{
    mask = SdifSelectMask();
    mask.all = list.empty();
    if (list.empty())
        return;
    uint64_t largest = 0, lo, hi;
    for (const auto& e : list)
    {
        elementBounds (e, lo, hi);
        largest = std::max (largest, hi);
    }
    mask.max = uint32_t (std::min<uint64_t> (largest, 0xFFFFFFFFu));
    // One mark for each index from 0 to the largest, capped at 65536 marks however large the
    // values are.
    mask.marks.assign (size_t (std::min<uint64_t> (largest, SdifSelectMaskLimit)) + 1, 0);
    for (const auto& e : list)
    {
        elementBounds (e, lo, hi);
        // An element entirely above the limit marks nothing, since the loop never starts.
        for (uint64_t i = lo; i <= std::min<uint64_t> (hi, SdifSelectMaskLimit); ++i)
            mask.marks[size_t (i)] = 1;
    }
    // Counting marks rather than elements counts overlaps once: "4-6,5" selects 3 indices.
    for (unsigned char m : mask.marks)
        mask.numSelected += m;
}
}

SdifSelection* SdifCreateSelection()
{
    auto* s = new (std::nothrow) SdifSelection();
    if (s == nullptr)
        SDIF_REPORT (nullptr, SdifErr::AllocFailed, "Selection allocation");
    return s;
}

void SdifFreeSelection (SdifSelection* selection)
{
    delete selection;
}

// Splits at the last "::", so "a::b::#1" gives the name "a::b" and the selection "#1".
// *selectionText points into name and lives only as long as it does; without "::" it stays
// nullptr.
std::string SdifSplitSelection (const char* name, const char** selectionText)
{
    *selectionText = nullptr;
    if (name == nullptr)
        return std::string();
    const char* last = nullptr;
    // Searching goes on after both colons, so in "f:::1TRC" the third colon is left to the
    // selection as the frame symbol.
    for (const char* p = std::strstr (name, "::"); p != nullptr; p = std::strstr (p + 2, "::"))
        last = p;
    if (last == nullptr)
        return std::string (name);
    *selectionText = last + 2;
    return std::string (name, size_t (last - name));
}

// Each list ends at the symbol that opens the next. In "#1-3:1TRC" the first token selects the
// stream list, parseList stores 1-3 and hands back ":", and the next round reads 1TRC as a frame
// signature.
bool SdifSelectionParse (SdifSelection* selection, const char* text)
{
    if (selection == nullptr)
        return false;
    bool ok = true;
    try
    {
        Parser p { text != nullptr ? text : "", text != nullptr ? std::strlen (text) : 0, 0, 0, selection };
        int tok = p.token();
        while (ok && ! p.atEnd())
        {
            // Text that starts without a list symbol is read as frame signatures.
            int list = (tok >= kStream && tok <= kTime) ? tok : kFrame;
            ok = p.parseList (list, &tok);
        }
        // The masks are built even after a syntax error, from the elements accepted until then, so
        // they always agree with the lists.
        buildMask (selection->stream, selection->streamMask);
        buildMask (selection->row, selection->rowMask);
        buildMask (selection->column, selection->columnMask);
    }
    catch (...)
    {
        SDIF_REPORT (nullptr, SdifErr::AllocFailed, "Selection allocation");
        return false;
    }
    return ok;
}

// With a non-empty list, an index beyond the marks counts as not selected; that covers every index
// above SdifSelectMaskLimit, even one named in the list.
bool SdifSelectMaskTest (const SdifSelectMask& mask, uint32_t index)
{
    if (mask.all)
        return true;
    return index < mask.marks.size() && mask.marks[index] != 0;
}
