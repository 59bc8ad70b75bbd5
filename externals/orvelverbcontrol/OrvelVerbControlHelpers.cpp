// Small helpers of the control: number texts for attribute properties,
// repeated texts, the degree conversion, the file-name helpers of the viewer
// messages and a one-long attribute setter.

#include "externals/orvelverbcontrol/OrvelVerbControlObject.h"

#include "dsp/files/File.h"
#include "dsp/text/StringHelper.h"

#include <cstring>

olv::String toText (uint32_t value)
{
    return olv::StringHelper::toString (value);
}

olv::String toText (float value)
{
    return olv::StringHelper::toString (value);
}

olv::String toText (double value)
{
    return olv::StringHelper::toString (value);
}

olv::String repeatText (const olv::String& text, uint32_t n)
{
    olv::String out;
    out.reserve ((text.size() + 1) * n);
    for (uint32_t i = 0; i < n; ++i)
    {
        out += text;
        out += ' ';
    }
    return out;
}

olv::String repeatText (float value, uint32_t n)
{
    return repeatText (toText (value), n);
}

float radiansToDegrees (float x)
{
    return x * (180.0f / 3.14159265358979323846f);
}

namespace
{
/** The full path of a file in a folder; empty when the host cannot say it. */
olv::String pathName (short folder, const char* file)
{
    char full[MAX_PATH_CHARS] = {};
    if (path_topathname (folder, file, full) != 0)
        return olv::String();
    return full;
}
} // namespace

olv::String resolveFilePath (const olv::String& name)
{
    if (name.empty())
        return olv::String();
    if (name[0] == '/')
        return olv::File (name).existsAsFile() ? name : olv::String();
    // A relative name: at most its first 512 bytes are searched for.
    char file[MAX_PATH_CHARS] = {};
    std::memcpy (file, name.data(), name.size() < 512 ? name.size() : 512);
    short folder = 0;
    t_fourcc type = 0;
    if (locatefile_extended (file, &folder, &type, nullptr, 0) != 0)
        return olv::String();
    return pathName (folder, file);
}

olv::String chooseFileToOpen()
{
    char file[MAX_FILENAME_CHARS] = {};
    short folder = 0;
    t_fourcc type = 0;
    if (open_dialog (file, &folder, &type, nullptr, 0) != 0)
        return olv::String();
    return pathName (folder, file);
}

olv::String chooseFileToSave()
{
    char file[MAX_FILENAME_CHARS] = "file.xml";
    short folder = 0;
    t_fourcc type = 0;
    const t_fourcc text = (t_fourcc ('T') << 24) | (t_fourcc ('E') << 16) | (t_fourcc ('X') << 8) | t_fourcc ('T');
    if (saveasdialog_extended (file, &folder, &type, &text, 1) != 0)
        return olv::String();
    char full[MAX_PATH_CHARS] = {};
    if (path_topotentialname (folder, file, full, 0) != 0)
        return olv::String();
    return full;
}

t_max_err orvelmax_attr_setlong (t_object* x, t_symbol* attr, t_atom_long value)
{
    t_atom a;
    atom_setlong (&a, value);
    return object_attr_setvalueof (x, attr, 1, &a);
}
