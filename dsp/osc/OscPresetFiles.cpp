// Preset files of OscInterface: loading and exporting, the file types, and
// the ".txt", ".coll" and ".osc" readers and writers (".xml" lives in
// OscXmlPreset.cpp).

#include "dsp/osc/OscInterface.h"

#include "dsp/common/Exception.h"
#include "dsp/files/File.h"
#include "dsp/files/FileWriter.h"
#include "dsp/files/ReplaceFile.h"
#include "dsp/files/TextFileReader.h"
#include "dsp/memory/MemoryOutputStream.h"
#include "dsp/osc/OscInputStream.h"
#include "dsp/osc/OscOutputStream.h"
#include "dsp/text/StringHelper.h"

namespace olv
{

namespace
{

/** Sets a flag for its lifetime, whatever way the scope is left. */
class FlagScope
{
public:
    explicit FlagScope (std::atomic<bool>& f) noexcept : flag (f)   { flag.store (true); }
    // Stores false rather than the earlier value, so guards on the same flag must not nest;
    // loadPreset and restoreState check for that first.
    ~FlagScope()                                                     { flag.store (false); }

    FlagScope (const FlagScope&) = delete;
    FlagScope& operator= (const FlagScope&) = delete;

private:
    std::atomic<bool>& flag;
};

/** The lines of a ".txt" or ".coll" preset. Lines end at LF, CR LF or CR. */
OSCBundle readLinePreset (const String& path, bool collection)
{
    TextFileReader reader;

    if (! File (path).existsAsFile() || ! reader.open (path))
        throw exceptions::UnsupportedFile (path, OLV_LOCATION);

    OSCBundle bundle;

    while (! reader.isExhausted())
    {
        auto line = reader.readLine (true);

        // At most one trailing separator goes, so the ".coll" line "1, /a 1;" becomes "1, /a 1"
        // here and " /a 1" after the cut below.
        if (StringHelper::endsWithChar (line, ','))
            line.pop_back();
        else if (StringHelper::endsWithChar (line, ';'))
            line.pop_back();

        if (collection)
        {
            const auto comma = line.find (',');
            // Only the first comma ends the index, so commas further along survive. A line without
            // a comma becomes empty and is skipped.
            line = (comma == String::npos) ? String() : line.substr (comma + 1);
        }

        // Blank lines must be filtered out here, because fromText throws for them and would end
        // the whole load.
        if (StringHelper::hasNonSpace (line))
            bundle.addMessage (OSCMessage::fromText (line));
    }

    return bundle;
}

bool replaceWithBytes (const String& path, const void* data, size_t size)
{
    return replaceFile (File (path), true, [&] (FileWriter& writer)
    {
        return writer.write (data, size);
    });
}

} // namespace

//==============================================================================
String OscInterface::toAbsolutePath (const String& text)
{
    return File (text).getFullPathName();
}

int OscInterface::getPresetFileType (const String& path)
{
    const auto extension = StringHelper::toLowerCase (File (path).getExtension());
    // The position is the type number that applyPresetFile and exportPreset switch on, so the
    // order must stay in step with their cases: "Kit.XML" gives 2.
    const char* types[] = { ".txt", ".osc", ".xml", ".coll" };

    for (int i = 0; i < 4; ++i)
        if (extension == types[i])
            return i;

    OLV_THROW ("unexpected file extension for file " + StringHelper::quoted (path));
}

bool OscInterface::loadPreset (const String& path, int origin)
{
    // A preset that loads presets would recurse (or loop between two files).
    if (isLoadingPreset())
        return false;

    // Checked before any flag or path is changed, so a missing file leaves the interface as it
    // was.
    if (! File (path).existsAsFile())
        throw exceptions::NoSuchFile (path, OLV_LOCATION);

    // While this is set, a nested loadPreset returns false and restoreState delivers without a
    // guard of its own.
    const FlagScope loading (loadingPreset);

    willLoadPreset();
    presetFlag = true;

    const int type = getPresetFileType (path);
    lastLoadedPreset = path;
    lastPreset = path;

    const bool delivered = applyPresetFile (path, type, origin);

    presetFlag = false;
    didLoadPreset();
    return delivered;
}

bool OscInterface::restoreState (const OSCBundle& bundle, int origin)
{
    // A second guard here would clear the flag on return while the outer load is still running.
    if (isLoadingPreset())
        return deliverOscBundle (bundle, origin); // already in the loading state

    const FlagScope loading (loadingPreset);
    return deliverOscBundle (bundle, origin);
}

// Reads the whole file into a bundle before delivering, so a reader that throws has delivered
// nothing.
bool OscInterface::applyPresetFile (const String& path, int type, int origin)
{
    OSCBundle bundle;

    switch (type)
    {
        case 0:  bundle = readTextPreset (path); break;
        case 1:  bundle = readOscPreset (path); break;
        case 2:  bundle = readXmlPreset (path); break;
        case 3:  bundle = readCollPreset (path); break;
        default: return false;
    }

    return deliverOscBundle (bundle, origin);
}

bool OscInterface::exportPreset (const String& path)
{
    // Throws for an unknown extension before the paths below are recorded. They are recorded ahead
    // of writing and stay even when the writer returns false.
    const int type = getPresetFileType (path);
    lastExportedPreset = path;
    lastPreset = path;

    switch (type)
    {
        case 0:  return writeTextPreset (path);
        case 1:  return writeOscPreset (path);
        case 2:  return writeXmlPreset (path);
        case 3:  return writeCollPreset (path);
        default: return false;
    }
}

//==============================================================================
OSCBundle OscInterface::readTextPreset (const String& path)
{
    return readLinePreset (path, false);
}

OSCBundle OscInterface::readCollPreset (const String& path)
{
    return readLinePreset (path, true);
}

OSCBundle OscInterface::readOscPreset (const String& path)
{
    const auto bytes = File (path).readWholeFile();
    // The file's bytes are taken as one packet, the form writeOscPreset produces.
    return OscInputStream::readPacket (bytes.getData(), (size_t) bytes.getSize());
}

//==============================================================================
bool OscInterface::writeTextPreset (const String& path) const
{
    const auto text = getState().toText ("\n");
    return replaceWithBytes (path, text.data(), text.size());
}

bool OscInterface::writeCollPreset (const String& path) const
{
    auto state = getState();

    // Each line of this format is read back as a single message, so nested bundles are flattened
    // to fit.
    if (state.hasNestedBundles())
        state = state.flattened();

    String text;
    const auto lines = state.toTextLines();

    // Numbers start at 1, and each line gets the comma and semicolon that readLinePreset strips
    // again, as in "1, /a 1;".
    for (size_t i = 0; i < lines.size(); ++i)
        text += StringHelper::toString ((unsigned long) (i + 1)) + ", " + lines[i] + ";\n";

    return replaceWithBytes (path, text.data(), text.size());
}

bool OscInterface::writeOscPreset (const String& path) const
{
    MemoryOutputStream stream (256);

    // The bundle is completed in memory first, so a failure here leaves an existing file
    // untouched.
    if (! OscOutputStream::writeBundle (stream, getState()))
        return false;

    const auto size = (size_t) stream.getDataSize();
    return replaceWithBytes (path, stream.getData(), size);
}

} // namespace olv
