#pragma once
#include <string>

namespace sofa
{
class NetCDFFile;

/** The global attributes known to the reader, in file order. */
enum GlobalAttributeKind
{
    kConventions = 0, kVersion, kSOFAConventions, kSOFAConventionsVersion, kDataType,
    kRoomType, kTitle, kDateCreated, kDateModified, kAPIName, kAPIVersion, kAuthorContact,
    kOrganization, kLicense, kApplicationName, kApplicationVersion, kComment, kHistory,
    kReferences, kOrigin, kRoomShortName, kRoomDescription, kRoomLocation, kListenerShortName,
    kListenerDescription, kSourceShortName, kSourceDescription, kReceiverShortName,
    kReceiverDescription, kEmitterShortName, kEmitterDescription,
    kNumGlobalAttributes
};

/** The attribute's name in a file ("Conventions", ...); "" out of range. */
const char* GetGlobalAttributeName (GlobalAttributeKind kind) noexcept;
/** Whether every valid SOFA file must carry it. */
bool IsGlobalAttributeRequired (GlobalAttributeKind kind) noexcept;

/** One text per global attribute kind. */
class GlobalAttributeSet
{
public:
    GlobalAttributeSet() { Reset(); }

    /** Puts the defaults in ("SOFA", "1.0", "SimpleFreeFieldHRIR", "FIR", ...). */
    void Reset();
    /** Resets, then stores the text of every kind whose attribute the file has. */
    void Fill (const NetCDFFile& file);

    const std::string& Get (GlobalAttributeKind kind) const;
    void Set (GlobalAttributeKind kind, const std::string& value);

private:
    std::string values[kNumGlobalAttributes];
};
}
