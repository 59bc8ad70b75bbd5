// The grammar of the ASCII chunks: name-value lines, matrix and frame type
// declarations (1TYP) and stream IDs (1IDS), in their compliant form (the text
// of a matrix) and their text form (read from the stream, inside braces).
#include "libsdif/src/SdifInternal.h"

#include <charconv>

namespace
{
const SdifSignature k1MTD = SdifSignatureOf ('1', 'M', 'T', 'D');
const SdifSignature k1FTD = SdifSignatureOf ('1', 'F', 'T', 'D');

// Skips to the "}" that closes the declaration in hand unless it was the
// character that stopped the reading.
void dropDeclaration (SdifTextIn& in, int lastChar, const char* context)
{
    if (lastChar == '}' || lastChar == EOF)
        return;
    SdifTextSkipTo (in, '}', context, false);
}

// After a signature: its end character must be "{" or white space before "{".
bool openBrace (SdifTextIn& in, int endChar, const char* context)
{
    if (endChar == '{')
        return true;
    if (! SdifIsSpace (endChar))
        SdifTextUngetc (in, endChar);
    return SdifTextExpect (in, '{', context);
}

void parseMatrixType (SdifTextIn& in)
{
    SdifFile* file = in.file;
    int end = 0;
    const SdifSignature sig = SdifTextGetSignature (in, &end, "Matrix");
    if (sig == 0)
    {
        dropDeclaration (in, end, "end of matrix type skiped missing");
        return;
    }
    SdifMatrixType* type = SdifGetMatrixType (file->matrixTypesTable, sig);
    if (type == nullptr)
    {
        SdifFile* pre = SdifPredefinedTypes();
        SdifMatrixType* preType = (pre != nullptr && pre != file) ? SdifGetMatrixType (pre->matrixTypesTable, sig) : nullptr;
        type = SdifCreateMatrixType (sig, preType);
        if (type == nullptr)
            return;
        if (SdifPutMatrixType (file->matrixTypesTable, type) == nullptr)
        {
            SdifKillMatrixType (type);
            return;
        }
    }
    else if (! type->open)
    {
        SDIF_REPORT (file, SdifErr::CompletedYet, SdifFormat ("Matrix Type '%s' ", SdifSignatureToText (sig)).c_str());
        dropDeclaration (in, end, "end of matrix type skiped missing");
        return;
    }
    if (! openBrace (in, end, "Matrix Type"))
    {
        dropDeclaration (in, 0, "end of matrix type skiped missing");
        type->open = 0;
        return;
    }
    std::string name;
    for (;;)
    {
        const int c = SdifTextGetToken (in, name);
        if (c == ',' || c == '}')
        {
            if (! name.empty())
                SdifMatrixTypeInsertTailColumnDef (file, type, name.c_str());
            if (c == '}')
                break;
            continue;
        }
        SdifReportWrongDelimiter (in, "end of matrix type missing", '}', name, c);
        dropDeclaration (in, c, "end of matrix type skiped missing");
        break;
    }
    type->open = 0;
}

void parseFrameType (SdifTextIn& in)
{
    SdifFile* file = in.file;
    int end = 0;
    const SdifSignature sig = SdifTextGetSignature (in, &end, "Frame");
    if (sig == 0)
    {
        dropDeclaration (in, end, "end of frame type skiped missing");
        return;
    }
    SdifFrameType* type = SdifGetFrameType (file->frameTypesTable, sig);
    if (type == nullptr)
    {
        SdifFile* pre = SdifPredefinedTypes();
        SdifFrameType* preType = (pre != nullptr && pre != file) ? SdifGetFrameType (pre->frameTypesTable, sig) : nullptr;
        type = SdifCreateFrameType (sig, preType);
        if (type == nullptr)
            return;
        if (SdifPutFrameType (file->frameTypesTable, type) == nullptr)
        {
            SdifKillFrameType (type);
            return;
        }
    }
    else if (! type->open)
    {
        SDIF_REPORT (file, SdifErr::CompletedYet, SdifFormat ("Frame Type '%s' ", SdifSignatureToText (sig)).c_str());
        dropDeclaration (in, end, "end of frame type skiped missing");
        return;
    }
    if (! openBrace (in, end, "Frame Type"))
    {
        dropDeclaration (in, 0, "end of frame type skiped missing");
        type->open = 0;
        return;
    }
    std::string name;
    for (;;)
    {
        const int next = SdifTextSkipSpace (in);
        if (next == EOF)
        {
            SdifReportWrongDelimiter (in, "end of frame type missing", '}', std::string(), EOF);
            break;
        }
        if (next == '}')
        {
            SdifTextGetc (in);
            break;
        }
        const uint64_t before = in.text != nullptr ? in.text->pos : in.file->pos;
        int sigEnd = 0;
        const SdifSignature msig = SdifTextGetSignature (in, &sigEnd, "matrix signature of Component");
        if (msig == 0)
        {
            const uint64_t after = in.text != nullptr ? in.text->pos : in.file->pos;
            if (after == before + 1 && sigEnd != EOF)
                SDIF_REPORT (file, SdifErr::Undefined, "Empty Signature for Matrix Type");
            if (sigEnd == '}' || sigEnd == EOF)
                break;
            if (sigEnd != ';' && ! SdifTextSkipTo (in, ';', "Component must be finished by ';'", false))
                break;
            continue;
        }
        if (sigEnd == '}')
        {
            SDIF_REPORT (file, SdifErr::Syntax,
                         SdifFormat ("Incomplete Component : '%s%c'", SdifSignatureToText (msig), '}').c_str());
            break;
        }
        if (! SdifIsSpace (sigEnd))
            SdifTextUngetc (in, sigEnd);
        const int c = SdifTextGetToken (in, name);
        if (c != ';')
        {
            SdifReportWrongDelimiter (in, "Component must be finished by ';'", ';', name, c);
            if (c == '}' || c == EOF)
                break;
            continue;
        }
        if (SdifTestMatrixType (file, msig) == nullptr)
            continue;
        SdifFrameTypePutComponent (file, type, msig, name.c_str());
    }
    type->open = 0;
}

uint32_t parseUnsigned (const std::string& text)
{
    uint32_t v = 0;
    std::from_chars (text.data(), text.data() + text.size(), v, 10);
    return v;
}
}

void SdifParseNameValueText (SdifFile* file, const std::string& text)
{
    size_t pos = 0;
    while (pos < text.size())
    {
        const size_t tab = text.find ('\t', pos);
        const size_t lf = text.find ('\n', pos);
        if (tab == std::string::npos || lf == std::string::npos || tab > lf)
            return;
        const std::string name = text.substr (pos, tab - pos);
        const std::string value = text.substr (tab + 1, lf - tab - 1);
        SdifNameValuesLPutCurrNVT (file, name.c_str(), value.c_str());
        pos = lf + 1;
    }
}

size_t SdifFScanNameValueLCurrNVT (SdifTextIn& in)
{
    const uint64_t start = in.file->pos;
    if (! SdifTextExpect (in, '{', "Begin of NameValue Table declarations"))
        return size_t (in.file->pos - start);
    for (;;)
    {
        // One line: a first character "}" ends the table.
        std::string line;
        int c = SdifTextGetc (in);
        while (c == ' ' || c == '\t')
        {
            line += char (c);
            c = SdifTextGetc (in);
        }
        if (c == EOF || c == '}')
            break;
        if (c == '\n')
            continue; // empty line
        while (c != EOF && c != '\n' && line.size() < SdifMaxToken)
        {
            line += char (c);
            c = SdifTextGetc (in);
        }
        if (c == '\n')
            line += '\n';
        else if (c != EOF)
            SdifTextUngetc (in, c);
        if (in.textFile)
        {
            while (! line.empty() && SdifIsSpace (static_cast<unsigned char> (line.back())))
                line.pop_back();
            if (! line.empty() && line.back() == ';')
                line.back() = '\n';
        }
        SdifParseNameValueText (in.file, line);
    }
    return size_t (in.file->pos - start);
}

void SdifParseTypes (SdifTextIn& in, bool textForm)
{
    if (textForm && ! SdifTextExpect (in, '{', "Begin of Types declarations"))
        return;
    for (;;)
    {
        const int next = SdifTextSkipSpace (in);
        if (next == EOF)
            return;
        if (next == '}')
        {
            SdifTextGetc (in);
            return;
        }
        int end = 0;
        const SdifSignature sig = SdifTextGetSignature (in, &end, "1TYP");
        if (sig == 0)
        {
            dropDeclaration (in, end, "end of unknown type def skiped missing");
            continue;
        }
        if (sig == k1MTD)
        {
            if (end == '{')
                SdifTextUngetc (in, end);
            parseMatrixType (in);
        }
        else if (sig == k1FTD)
        {
            if (end == '{')
                SdifTextUngetc (in, end);
            parseFrameType (in);
        }
        else if (! textForm)
        {
            const size_t pos = in.text != nullptr ? in.text->pos : 0;
            const char* rest = in.text != nullptr ? in.text->str.c_str() + pos : "";
            const int e = end < 0 ? SdifEofChar : end;
            SDIF_REPORT (in.file, SdifErr::Syntax,
                         SdifFormat ("Waiting for signature '%s' or '%s', read '%s' (end char %c=%d) at position %d, \nremaining input '%s'",
                                     "1MTD", "1FTD", SdifSignatureToText (sig), e, e, (int) pos, rest).c_str());
            return;
        }
        else
        {
            SDIF_REPORT (in.file, SdifErr::Syntax,
                         SdifFormat ("Wait '%s' or '%s' : '%s'", "1MTD", "1FTD", SdifSignatureToText (sig)).c_str());
            if (end != '}' && ! SdifTextSkipTo (in, '}', "end of unknown type def skiped missing", true))
                return;
        }
    }
}

void SdifParseStreamIDs (SdifTextIn& in, bool textForm)
{
    in.ids = true;
    SdifFile* file = in.file;
    if (textForm && ! SdifTextExpect (in, '{', "Begin of StreamID declarations"))
    {
        in.ids = false;
        return;
    }
    std::string numText, source;
    for (;;)
    {
        const int next = SdifTextSkipSpace (in);
        if (next == EOF)
            break;
        if (next == '}')
        {
            SdifTextGetc (in);
            break;
        }
        int c = SdifTextGetToken (in, numText);
        if (! SdifIsSpace (c))
        {
            const int e = c < 0 ? SdifEofChar : c;
            SDIF_REPORT (file, SdifErr::Syntax,
                         SdifFormat ("Wait a space_char after NumId '%s', read char: (%d) '%c'", numText.c_str(), e, e).c_str());
            if (c == '}' || c == EOF)
                break;
            if (c != ';' && ! SdifTextSkipTo (in, ';', "end of Stream ID skiped missing", false))
                break;
            continue;
        }
        const uint32_t numID = parseUnsigned (numText);
        if (SdifStreamIDTableGetSID (file->streamIDsTable, numID) != nullptr)
        {
            SDIF_REPORT (file, SdifErr::Redefined, SdifFormat ("StreamID : %u ", numID).c_str());
            if (! SdifTextSkipTo (in, ';', "end of Stream ID skiped missing", false))
                break;
            continue;
        }
        c = SdifTextGetToken (in, source);
        if (c != ':')
        {
            SdifReportWrongDelimiter (in, "Stream ID Source", ':', source, c);
            if (c == '}' || c == EOF)
                break;
            if (c != ';' && ! SdifTextSkipTo (in, ';', "end of Stream ID skiped missing", false))
                break;
            continue;
        }
        std::string treeWay;
        SdifTextSkipSpace (in);
        for (c = SdifTextGetc (in); c != EOF && c != ';'; c = SdifTextGetc (in))
            treeWay += char (c);
        if (c == EOF)
        {
            SdifReportWrongDelimiter (in, "end of Stream ID TreeWay", ';', treeWay, c);
            break;
        }
        SdifStreamIDTablePutSID (file->streamIDsTable, numID, source.c_str(), treeWay.c_str());
    }
    in.ids = false;
}
