// The stream ID table of a file, kept in ascending order of number.
#include "libsdif/src/SdifInternal.h"

#include <algorithm>
#include <new>

SdifStreamIDTable* SdifCreateStreamIDTable()
{
    auto* t = new (std::nothrow) SdifStreamIDTable();
    if (t == nullptr)
        SDIF_REPORT (nullptr, SdifErr::AllocFailed, "StreamIDTable allocation");
    return t;
}

// The table owns its entries, so each one is deleted before the table itself. A null table is
// ignored.
void SdifKillStreamIDTable (SdifStreamIDTable* table)
{
    if (table == nullptr)
        return;
    for (SdifStreamID* s : table->ids)
        delete s;
    delete table;
}

SdifStreamID* SdifStreamIDTableGetSID (SdifStreamIDTable* table, uint32_t numID)
{
    if (table == nullptr)
        return nullptr;
    // The binary search relies on the ascending order. With numbers 1, 4 and 9, asking for 5 stops
    // at 9, which differs, so the result is null.
    auto it = std::lower_bound (table->ids.begin(), table->ids.end(), numID,
                                [] (const SdifStreamID* s, uint32_t n) { return s->numID < n; });
    return (it != table->ids.end() && (*it)->numID == numID) ? *it : nullptr;
}

// A number already in the table is refused and its entry stays unchanged. False also covers a null
// table and a failed allocation.
bool SdifStreamIDTablePutSID (SdifStreamIDTable* table, uint32_t numID, const char* source, const char* treeWay)
{
    if (table == nullptr || SdifStreamIDTableGetSID (table, numID) != nullptr)
        return false;
    auto* s = new (std::nothrow) SdifStreamID();
    if (s == nullptr)
    {
        SDIF_REPORT (nullptr, SdifErr::AllocFailed, "StreamID allocation");
        return false;
    }
    try
    {
        s->numID = numID;
        s->source = source;
        s->treeWay = treeWay;
        auto it = std::lower_bound (table->ids.begin(), table->ids.end(), numID,
                                    [] (const SdifStreamID* e, uint32_t n) { return e->numID < n; });
        table->ids.insert (it, s);
    }
    catch (...)
    {
        // Insertion is the last step that can throw, so the table does not hold the entry yet and
        // it must be deleted here.
        delete s;
        SDIF_REPORT (nullptr, SdifErr::AllocFailed, "StreamID allocation");
        return false;
    }
    return true;
}
