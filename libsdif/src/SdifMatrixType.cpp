// Matrix types: columns declared in a file over those of the predefined type
// of the same signature; lookups go down the predefined chain.
#include "libsdif/src/SdifInternal.h"

#include <new>

namespace
{
void killColumn (void* p)
{
    delete static_cast<SdifColumnDef*> (p);
}
}

// Creates an open type with no columns of its own. The predefined type is only referenced, so it
// must outlive the new one.
SdifMatrixType* SdifCreateMatrixType (SdifSignature signature, SdifMatrixType* predefined)
{
    auto* t = new (std::nothrow) SdifMatrixType();
    if (t == nullptr)
    {
        SDIF_REPORT (nullptr, SdifErr::AllocFailed, "MatrixType allocation");
        return nullptr;
    }
    t->columns = SdifCreateList (killColumn);
    if (t->columns == nullptr)
    {
        delete t;
        return nullptr;
    }
    t->signature = signature;
    // A predefined type of another signature is reported and dropped, but creation still succeeds
    // and column numbers then start from 1.
    if (predefined != nullptr && predefined->signature != signature)
    {
        const char* a = SdifSignatureToText (predefined->signature);
        const char* b = SdifSignatureToText (signature);
        SDIF_REPORT (nullptr, SdifErr::InvalidPredefinedType, SdifFormat ("'%s'(Pre) != '%s'", a, b).c_str());
        predefined = nullptr;
    }
    t->predefined = predefined;
    // Starting from the inherited count lets own columns continue the numbering: over a predefined
    // type with 3 columns, the first own column becomes 4. The count is copied here, so columns
    // added to the predefined type later are not included.
    t->numColumns = predefined != nullptr ? predefined->numColumns : 0;
    t->open = 1;
    return t;
}

void SdifKillMatrixType (void* p)
{
    auto* t = static_cast<SdifMatrixType*> (p);
    if (t == nullptr)
        return;
    // Only the type's own columns are freed, each through killColumn; the predefined type is left
    // alone.
    if (t->columns != nullptr)
        SdifKillList (t->columns);
    delete t;
}

// Searches the type's own columns first, then each predefined type below it. Column numbers start
// at 1, which leaves 0 free to mean "not found".
uint32_t SdifMatrixTypeGetNumColumnDef (SdifMatrixType* type, const char* name)
{
    for (SdifMatrixType* t = type; t != nullptr; t = t->predefined)
        for (SdifListNode* n = t->columns != nullptr ? t->columns->head : nullptr; n != nullptr; n = n->next)
        {
            auto* c = static_cast<SdifColumnDef*> (n->data);
            if (c->name == name)
                return c->number;
        }
    return 0;
}

// The returned text belongs to the column definition, so it must not be used after the type
// holding that column is killed.
const char* SdifMatrixTypeGetColumnName (SdifMatrixType* type, uint32_t number)
{
    for (SdifMatrixType* t = type; t != nullptr; t = t->predefined)
        for (SdifListNode* n = t->columns != nullptr ? t->columns->head : nullptr; n != nullptr; n = n->next)
        {
            auto* c = static_cast<SdifColumnDef*> (n->data);
            if (c->number == number)
                return c->name.c_str();
        }
    return nullptr;
}

// The name is checked against the whole predefined chain, and before the open flag, so a duplicate
// in a closed type is reported as ObjectExistsYet rather than TypeDefinedYet.
SdifMatrixType* SdifMatrixTypeInsertTailColumnDef (SdifFile* file, SdifMatrixType* type, const char* name)
{
    if (SdifMatrixTypeGetNumColumnDef (type, name) != 0)
    {
        SDIF_REPORT (file, SdifErr::ObjectExistsYet, name);
        return nullptr;
    }
    if (! type->open)
    {
        SDIF_REPORT (file, SdifErr::TypeDefinedYet, SdifSignatureToText (type->signature));
        return nullptr;
    }
    auto* c = new (std::nothrow) SdifColumnDef();
    if (c == nullptr)
    {
        SDIF_REPORT (nullptr, SdifErr::AllocFailed, "ColumnDef allocation");
        return nullptr;
    }
    try { c->name = name; }
    catch (...) { delete c; SDIF_REPORT (nullptr, SdifErr::AllocFailed, "ColumnDef allocation"); return nullptr; }
    c->number = type->numColumns + 1;
    if (! SdifListPutTail (type->columns, c))
    {
        delete c;
        return nullptr;
    }
    // Both counts move only once the list holds the column, so a failed insertion leaves no gap in
    // the numbering.
    ++type->numColumns;
    ++type->numUserColumns;
    return type;
}

SdifMatrixType* SdifPutMatrixType (SdifHashTable* table, SdifMatrixType* type)
{
    if (table == nullptr || type == nullptr || ! SdifHashTablePutInt (table, type->signature, type))
        return nullptr;
    return type;
}

SdifMatrixType* SdifGetMatrixType (SdifHashTable* table, SdifSignature signature)
{
    return static_cast<SdifMatrixType*> (SdifHashTableSearchInt (table, signature));
}
