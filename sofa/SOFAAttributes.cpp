/*
 * Keeps one text for each known SOFA global attribute and ties each kind to its name in a file and
 * to whether it is required. A single table, indexed by the kind, serves the name look-ups and the
 * loop that reads a file. A set starts from defaults, and filling it lays the file's own texts
 * over them. Kinds out of range are answered with empty or false results, or ignored when setting.
 */
#include "sofa/SOFAAttributes.h"
#include "sofa/SOFANetCDFFile.h"

namespace sofa
{
namespace
{
struct AttributeRow { const char* name; bool required; };

// Rows must follow the order of GlobalAttributeKind, as the kind is the index. A row left out
// would still compile: later rows would shift and the last would have a null name.
const AttributeRow attributeTable[kNumGlobalAttributes] = {
    { "Conventions", true }, { "Version", true }, { "SOFAConventions", true },
    { "SOFAConventionsVersion", true }, { "DataType", true }, { "RoomType", true },
    { "Title", true }, { "DateCreated", true }, { "DateModified", true }, { "APIName", true },
    { "APIVersion", true }, { "AuthorContact", true }, { "Organization", true },
    { "License", true }, { "ApplicationName", false }, { "ApplicationVersion", false },
    { "Comment", false }, { "History", false }, { "References", false }, { "Origin", false },
    { "RoomShortName", false }, { "RoomDescription", false }, { "RoomLocation", false },
    { "ListenerShortName", false }, { "ListenerDescription", false },
    { "SourceShortName", false }, { "SourceDescription", false },
    { "ReceiverShortName", false }, { "ReceiverDescription", false },
    { "EmitterShortName", false }, { "EmitterDescription", false },
};

std::string versionText (int major, int minor)
{
    return std::to_string (major) + "." + std::to_string (minor);
}

// Get returns a reference, so its out-of-range answer needs an object that outlives the call.
const std::string emptyText;
}

const char* GetGlobalAttributeName (GlobalAttributeKind kind) noexcept
{
    if (kind < 0 || kind >= kNumGlobalAttributes)
        return "";
    return attributeTable[kind].name;
}

bool IsGlobalAttributeRequired (GlobalAttributeKind kind) noexcept
{
    return kind >= 0 && kind < kNumGlobalAttributes && attributeTable[kind].required;
}

void GlobalAttributeSet::Reset()
{
    // Kinds without a default below, such as kTitle, are left empty instead of keeping an earlier
    // text.
    for (auto& v : values)
        v.clear();
    values[kConventions] = "SOFA";
    values[kVersion] = versionText (1, 0);
    values[kSOFAConventions] = "SimpleFreeFieldHRIR";
    values[kSOFAConventionsVersion] = versionText (1, 0);
    values[kDataType] = "FIR";
    values[kRoomType] = "free field";
    values[kAPIName] = "orvel sofa reader";
    values[kAPIVersion] = std::to_string (1) + "." + std::to_string (0) + "." + std::to_string (4);
    values[kLicense] = "No license provided, ask the author for permission.";
}

void GlobalAttributeSet::Fill (const NetCDFFile& file)
{
    // Starting from the defaults keeps texts of a previously read file from surviving. It also
    // means that a file without DataType reads as "FIR", so Get alone can't show that a required
    // attribute was absent.
    Reset();
    for (int k = 0; k < kNumGlobalAttributes; ++k)
    {
        const char* name = attributeTable[k].name;
        if (file.HasGlobalAttribute (name))
            values[k] = file.GetGlobalAttributeText (name);
    }
}

const std::string& GlobalAttributeSet::Get (GlobalAttributeKind kind) const
{
    if (kind < 0 || kind >= kNumGlobalAttributes)
        return emptyText;
    return values[kind];
}

void GlobalAttributeSet::Set (GlobalAttributeKind kind, const std::string& value)
{
    if (kind >= 0 && kind < kNumGlobalAttributes)
        values[kind] = value;
}
}
