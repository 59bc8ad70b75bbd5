/*
 * Reads lines from a binary input stream, one character at a time. open first closes the previous
 * file and probes the new path through the file layer, then opens the stream; readLine and
 * isExhausted work on that stream's state. Callers loop on isExhausted, because readLine returns
 * an empty text both for an empty line and at the end.
 */
#include "dsp/files/TextFileReader.h"

#include "dsp/common/Exception.h"
#include "dsp/files/FileSystemCalls.h"

namespace olv {

TextFileReader::~TextFileReader()
{
    // close can throw, and an exception leaving a destructor would end the program.
    try
    {
        close();
    }
    catch (...)
    {
    }
}

bool TextFileReader::open (const String& newPath)
{
    close();
    path = newPath;
    // The stream library would block for ever on a FIFO: the file layer's
    // open refuses anything but a regular file first.
    auto& calls = FileSystemCalls::current();
    const int fd = calls.openForReading (path.c_str());
    if (fd < 0)
        return false;
    // The descriptor served only as a probe; the stream opens the path anew.
    calls.close (fd);
    try
    {
        // End-of-file and failure flags from the previous file must not carry over.
        stream.clear();
        stream.open (path, std::ios::in | std::ios::binary);
    }
    catch (const std::exception& e)
    {
        throw Exception (e, OLV_LOCATION);
    }
    return stream.is_open() && stream.good();
}

String TextFileReader::readLine (bool stopAtCarriageReturn)
{
    String line;
    if (! stream.is_open())
        return line;
    using Traits = std::ifstream::traits_type;
    for (;;)
    {
        const auto c = stream.get();
        if (Traits::eq_int_type (c, Traits::eof()))
            break;
        if (c == '\n')
            break;
        if (c == '\r')
        {
            // Peeking leaves a following character unread, so "a\rb" loses nothing. A lone
            // carriage return stays in the line unless stopAtCarriageReturn is set.
            if (Traits::eq_int_type (stream.peek(), '\n'))
            {
                stream.get();
                break;
            }
            if (stopAtCarriageReturn)
                break;
        }
        line += Traits::to_char_type (c);
    }
    return line;
}

bool TextFileReader::isExhausted()
{
    if (! stream.is_open() || ! stream.good())
        return true;
    // Only peeking sees the end after the last character was read, as the stream sets its end flag
    // when a read fails.
    return std::ifstream::traits_type::eq_int_type (stream.peek(), std::ifstream::traits_type::eof());
}

void TextFileReader::close()
{
    if (! stream.is_open())
        return;
    try
    {
        stream.close();
    }
    catch (const std::exception& e)
    {
        stream.setstate (std::ios::failbit);
        throw Exception (e, OLV_LOCATION);
    }
}

} // namespace olv
