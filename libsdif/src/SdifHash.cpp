// Chained hash tables keyed by a 32-bit number or by a text. Iteration walks
// the buckets in order and each bucket in insertion order.
#include "libsdif/src/SdifInternal.h"

#include <new>

namespace
{
// The remainder picks the bucket: with 127 buckets, key 1025 falls in bucket 9. It needs at least
// one bucket, which SdifCreateHashTable provides.
size_t bucketOf (const SdifHashTable* t, uint32_t key)
{
    return key % t->buckets.size();
}

size_t bucketOf (const SdifHashTable* t, const char* key)
{
    uint32_t h = 0;
    // Bytes are taken as unsigned so that those above 127 hash alike on each platform, and the sum
    // wraps at 32 bits. "ab" gives 97 * 31 + 98 = 3105, which is bucket 57 of 127.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*> (key); *p != 0; ++p)
        h = h * 31u + *p;
    return h % t->buckets.size();
}
}

SdifHashTable* SdifCreateHashTable (size_t numBuckets, SdifHashKind kind, SdifKillFun kill)
{
    auto* t = new (std::nothrow) SdifHashTable();
    if (t == nullptr)
    {
        SDIF_REPORT (nullptr, SdifErr::AllocFailed, "HashTable allocation");
        return nullptr;
    }
    try
    {
        // Zero buckets would make the remainder a division by zero, so one is the minimum.
        t->buckets.resize (numBuckets == 0 ? 1 : numBuckets);
    }
    catch (...)
    {
        delete t;
        SDIF_REPORT (nullptr, SdifErr::AllocFailed, "HashTable allocation");
        return nullptr;
    }
    t->kind = kind;
    // A null kill function means that the table doesn't own its data.
    t->kill = kill;
    return t;
}

// Hands each non-null data pointer to the kill function before deleting the table, so stored
// objects must not be freed elsewhere.
void SdifKillHashTable (SdifHashTable* table)
{
    if (table == nullptr)
    {
        SDIF_REPORT (nullptr, SdifErr::FreeNull, "HashTable free");
        return;
    }
    for (auto& b : table->buckets)
        for (auto& e : b)
            if (table->kill != nullptr && e.data != nullptr)
                table->kill (e.data);
    delete table;
}

// Null means an absent key, a null table or an entry stored with null data; the result doesn't
// tell which.
void* SdifHashTableSearchInt (SdifHashTable* table, uint32_t key)
{
    if (table == nullptr)
        return nullptr;
    for (auto& e : table->buckets[bucketOf (table, key)])
        if (e.intKey == key)
            return e.data;
    return nullptr;
}

void* SdifHashTableSearchString (SdifHashTable* table, const char* key)
{
    if (table == nullptr || key == nullptr)
        return nullptr;
    for (auto& e : table->buckets[bucketOf (table, key)])
        if (e.strKey == key)
            return e.data;
    return nullptr;
}

bool SdifHashTablePutInt (SdifHashTable* table, uint32_t key, void* data)
{
    try
    {
        SdifHashEntry e;
        e.intKey = key;
        e.data = data;
        // Nothing checks for an existing key: a second entry goes behind the first, and searches
        // keep finding the older one. When the insertion fails, the data stays with the caller.
        table->buckets[bucketOf (table, key)].push_back (std::move (e));
    }
    catch (...)
    {
        SDIF_REPORT (nullptr, SdifErr::AllocFailed, "HashTable allocation");
        return false;
    }
    ++table->nbData;
    return true;
}

bool SdifHashTablePutString (SdifHashTable* table, const char* key, void* data)
{
    try
    {
        SdifHashEntry e;
        // The text is copied into the entry, so the caller's buffer needn't outlive the call.
        e.strKey = key;
        e.data = data;
        table->buckets[bucketOf (table, key)].push_back (std::move (e));
    }
    catch (...)
    {
        SDIF_REPORT (nullptr, SdifErr::AllocFailed, "HashTable allocation");
        return false;
    }
    ++table->nbData;
    return true;
}

size_t SdifHashTableGetNbData (SdifHashTable* table)
{
    return table != nullptr ? table->nbData : 0;
}

SdifHashTableIterator* SdifCreateHashTableIterator (SdifHashTable* table)
{
    auto* it = new (std::nothrow) SdifHashTableIterator();
    if (it == nullptr)
    {
        SDIF_REPORT (nullptr, SdifErr::AllocFailed, "HashTable allocation");
        return nullptr;
    }
    SdifHashTableIteratorInitLoop (it, table);
    return it;
}

void SdifKillHashTableIterator (SdifHashTableIterator* iterator)
{
    delete iterator;
}

namespace
{
// Keeps the rule that the iterator either points at an existing entry or has bucket equal to the
// number of buckets. With bucket sizes 0, 2, 0, 1 it starts at bucket 1, moves to 3 after two
// entries, and ends at 4.
void settle (SdifHashTableIterator* it)
{
    if (it->table == nullptr)
        return;
    while (it->bucket < it->table->buckets.size() && it->index >= it->table->buckets[it->bucket].size())
    {
        ++it->bucket;
        it->index = 0;
    }
}
}

// A null table is accepted and gives a loop without entries.
void SdifHashTableIteratorInitLoop (SdifHashTableIterator* iterator, SdifHashTable* table)
{
    if (iterator == nullptr)
        return;
    iterator->table = table;
    iterator->bucket = 0;
    iterator->index = 0;
    settle (iterator);
}

bool SdifHashTableIteratorIsNext (SdifHashTableIterator* iterator)
{
    return iterator != nullptr && iterator->table != nullptr
        && iterator->bucket < iterator->table->buckets.size();
}

void* SdifHashTableIteratorGetNext (SdifHashTableIterator* iterator)
{
    if (! SdifHashTableIteratorIsNext (iterator))
        return nullptr;
    void* d = iterator->table->buckets[iterator->bucket][iterator->index].data;
    ++iterator->index;
    // Moving on to the next entry right away lets SdifHashTableIteratorIsNext remain a plain test
    // that changes nothing.
    settle (iterator);
    return d;
}
