// Name-value tables: numbered from 1 in their file, each entry keyed by name,
// the first value of a name kept.
#include "libsdif/src/SdifInternal.h"

#include <new>

namespace
{
void killNameValue (void* p)
{
    delete static_cast<SdifNameValue*> (p);
}

// Kill function of the tables list, also called directly by SdifNameValuesLNewTable when a
// finished table can't be appended.
void killTable (void* p)
{
    auto* t = static_cast<SdifNameValueTable*> (p);
    if (t->entries != nullptr)
        SdifKillHashTable (t->entries);
    delete t;
}
}

// hashSize is only stored here; SdifNameValuesLNewTable uses it for each table it makes. There is
// no current table until that function has succeeded once.
SdifNameValues* SdifCreateNameValues (uint32_t hashSize)
{
    auto* nv = new (std::nothrow) SdifNameValues();
    if (nv == nullptr)
    {
        SDIF_REPORT (nullptr, SdifErr::AllocFailed, "NameValues List allocation");
        return nullptr;
    }
    nv->hashSize = hashSize;
    nv->tables = SdifCreateList (killTable);
    if (nv->tables == nullptr)
    {
        delete nv;
        return nullptr;
    }
    return nv;
}

void SdifKillNameValues (SdifNameValues* nv)
{
    if (nv == nullptr)
        return;
    // The tables list owns the tables; current merely points at one of them and needs no release
    // of its own.
    if (nv->tables != nullptr)
        SdifKillList (nv->tables);
    delete nv;
}

SdifNameValueTable* SdifNameValuesLNewTable (SdifNameValues* nv, uint32_t streamID)
{
    if (nv == nullptr)
        return nullptr;
    auto* t = new (std::nothrow) SdifNameValueTable();
    if (t == nullptr)
    {
        SDIF_REPORT (nullptr, SdifErr::AllocFailed, "NameValueTable allocation");
        return nullptr;
    }
    t->entries = SdifCreateHashTable (nv->hashSize, SdifHashStringKey, killNameValue);
    if (t->entries == nullptr)
    {
        delete t;
        return nullptr;
    }
    // The number is the count before insertion plus one, so the first table gets 1 and the third
    // gets 3.
    t->tableNumber = uint32_t (SdifListGetNbData (nv->tables) + 1);
    t->streamID = streamID;
    if (! SdifListPutTail (nv->tables, t))
    {
        killTable (t);
        return nullptr;
    }
    // Set last, so a failure above leaves the previous table current.
    nv->current = t;
    return t;
}

// Adds an entry to the table made by the latest successful SdifNameValuesLNewTable; without one it
// returns false and reports nothing. A name already present is reported as Redefined and keeps its
// first value.
bool SdifNameValuesLPutCurrNVT (SdifFile* file, const char* name, const char* value)
{
    SdifNameValues* nv = file->nameValues;
    if (nv == nullptr || nv->current == nullptr)
        return false;
    SdifNameValueTable* t = nv->current;
    if (SdifHashTableSearchString (t->entries, name) != nullptr)
    {
        SDIF_REPORT (file, SdifErr::Redefined, SdifFormat ("NameValue : %s ", name).c_str());
        return false;
    }
    auto* e = new (std::nothrow) SdifNameValue();
    if (e == nullptr)
    {
        SDIF_REPORT (nullptr, SdifErr::AllocFailed, "NameValue allocation");
        return false;
    }
    // Copying the strings can throw. The entry is not in the table yet, so deleting it here is
    // enough.
    try
    {
        e->name = name;
        e->value = value;
    }
    catch (...)
    {
        delete e;
        SDIF_REPORT (nullptr, SdifErr::AllocFailed, "NameValue allocation");
        return false;
    }
    if (! SdifHashTablePutString (t->entries, name, e))
    {
        delete e;
        return false;
    }
    return true;
}

SdifList* SdifNameValueTableList (SdifFile* file)
{
    return (file != nullptr && file->nameValues != nullptr) ? file->nameValues->tables : nullptr;
}

SdifHashTable* SdifNameValueTableGetHashTable (SdifNameValueTable* table)
{
    return table != nullptr ? table->entries : nullptr;
}

// Table numbers start at 1, so 0 can only mean that there is no table.
uint32_t SdifNameValueTableGetNumTable (SdifNameValueTable* table)
{
    return table != nullptr ? table->tableNumber : 0;
}

// The 0 given for a null table can also be a real stream ID, so check the pointer when the
// difference matters.
uint32_t SdifNameValueTableGetStreamID (SdifNameValueTable* table)
{
    return table != nullptr ? table->streamID : 0;
}

SdifNameValue* SdifNameValueTableGet (SdifNameValueTable* table, const char* name)
{
    return table != nullptr ? static_cast<SdifNameValue*> (SdifHashTableSearchString (table->entries, name)) : nullptr;
}

const char* SdifNameValueGetName (SdifNameValue* nameValue)
{
    return nameValue != nullptr ? nameValue->name.c_str() : nullptr;
}

// The text belongs to the entry and must not be used once its table has been killed.
const char* SdifNameValueGetValue (SdifNameValue* nameValue)
{
    return nameValue != nullptr ? nameValue->value.c_str() : nullptr;
}
