// Checks and lookups used while reading: data types, and types by signature in
// the file's tables, then in the predefined ones (a copy is added to the file).
#include "libsdif/src/SdifInternal.h"

uint32_t SdifSizeofDataType (uint32_t dataType)
{
    // The low byte of the type code is the size in bytes, so 0x0208 gives 8. The code is not
    // checked against the known types.
    return dataType & 0xFF;
}

bool SdifDataTypeKnown (uint32_t dataType)
{
    switch (dataType)
    {
        case SdifDataType::Float4:
        case SdifDataType::Float8:
        case SdifDataType::Int1:
        case SdifDataType::Int2:
        case SdifDataType::Int4:
        case SdifDataType::UInt1:
        case SdifDataType::UInt2:
        case SdifDataType::UInt4:
        case SdifDataType::Char:
            return true;
        // These two are recognised but refused, with a message that sets them apart from codes
        // that are simply unknown.
        case SdifDataType::Int8:
        case SdifDataType::UInt8:
            SdifPrintMessage ("standard datatypes Int8, UInt8 not yet handled");
            return false;
        default:
            return false;
    }
}

// Returns the type held in the file's own table, adding it there first if only the predefined
// types have it. The file's own definition wins over a predefined one.
SdifMatrixType* SdifTestMatrixType (SdifFile* file, SdifSignature signature)
{
    if (file == nullptr)
        return nullptr;
    if (SdifMatrixType* t = SdifGetMatrixType (file->matrixTypesTable, signature))
        return t;
    // When the file is itself the predefined one, its table has just been searched, so a second
    // search and a copy into itself are skipped.
    SdifFile* pre = SdifPredefinedTypes();
    if (pre != nullptr && pre != file)
        if (SdifMatrixType* p = SdifGetMatrixType (pre->matrixTypesTable, signature))
        {
            SdifMatrixType* copy = SdifCreateMatrixType (signature, p);
            if (copy == nullptr)
                return nullptr;
            // If the table does not take the copy, nothing else refers to it and it has to be
            // killed here.
            if (SdifPutMatrixType (file->matrixTypesTable, copy) == nullptr)
            {
                SdifKillMatrixType (copy);
                return nullptr;
            }
            return copy;
        }
    SDIF_REPORT (file, SdifErr::Undefined,
                 SdifFormat ("Matrix Type : '%s' (0x%08x)", SdifSignatureToText (signature), signature).c_str());
    return nullptr;
}

// Works as SdifTestMatrixType does, on the frame tables. After a successful copy, later calls find
// the type in the file's table at the first lookup. The Undefined report is made only when neither
// table has the signature, not when making or adding the copy fails.
SdifFrameType* SdifTestFrameType (SdifFile* file, SdifSignature signature)
{
    if (file == nullptr)
        return nullptr;
    if (SdifFrameType* t = SdifGetFrameType (file->frameTypesTable, signature))
        return t;
    SdifFile* pre = SdifPredefinedTypes();
    if (pre != nullptr && pre != file)
        if (SdifFrameType* p = SdifGetFrameType (pre->frameTypesTable, signature))
        {
            SdifFrameType* copy = SdifCreateFrameType (signature, p);
            if (copy == nullptr)
                return nullptr;
            if (SdifPutFrameType (file->frameTypesTable, copy) == nullptr)
            {
                SdifKillFrameType (copy);
                return nullptr;
            }
            return copy;
        }
    SDIF_REPORT (file, SdifErr::Undefined,
                 SdifFormat ("Frame Type '%s' (0x%08x)", SdifSignatureToText (signature), signature).c_str());
    return nullptr;
}
