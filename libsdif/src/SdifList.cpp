// Singly linked lists whose nodes come from a process-wide pool, allocated in
// blocks of 1024 nodes and recycled when released.
#include "libsdif/src/SdifInternal.h"

#include <new>

namespace
{
constexpr size_t kNodesPerBlock = 1024;

struct NodeStock
{
    // Start of each block, kept because the nodes are array elements and must never be deleted one
    // by one.
    std::vector<SdifListNode*> blocks;
    SdifListNode* freeNodes = nullptr;
};

NodeStock& stock()
{
    // A function-local static is built on first use, so a list created during static
    // initialisation elsewhere already finds a working pool.
    static NodeStock s;
    return s;
}

SdifListNode* newNode()
{
    auto& s = stock();
    if (s.freeNodes == nullptr)
    {
        auto* block = new (std::nothrow) SdifListNode[kNodesPerBlock];
        if (block == nullptr)
            return nullptr;
        // The block is recorded before its nodes are linked, so a failed push_back can free it
        // whole while the free list is still empty.
        try { s.blocks.push_back (block); }
        catch (...) { delete[] block; return nullptr; }
        for (size_t i = 0; i < kNodesPerBlock; ++i)
        {
            // Each node goes to the front of the free list, so a fresh block is handed out from
            // index 1023 down to 0.
            block[i].next = s.freeNodes;
            s.freeNodes = block + i;
        }
    }
    SdifListNode* n = s.freeNodes;
    s.freeNodes = n->next;
    n->next = nullptr;
    n->data = nullptr;
    return n;
}

void releaseNode (SdifListNode* n)
{
    auto& s = stock();
    n->data = nullptr;
    n->next = s.freeNodes;
    s.freeNodes = n;
}
}

void SdifInitListNodeStock()
{
    // Blocks are made on demand; nothing to prepare.
}

SdifList* SdifCreateList (SdifKillFun kill)
{
    auto* l = new (std::nothrow) SdifList();
    if (l == nullptr)
    {
        SDIF_REPORT (nullptr, SdifErr::AllocFailed, "List allocation");
        return nullptr;
    }
    l->kill = kill;
    return l;
}

void SdifKillList (SdifList* list)
{
    if (list == nullptr)
    {
        SDIF_REPORT (nullptr, SdifErr::FreeNull, "KillList");
        return;
    }
    SdifListNode* n = list->head;
    while (n != nullptr)
    {
        // releaseNode overwrites next with the free-list link, so the successor has to be read
        // first.
        SdifListNode* next = n->next;
        if (list->kill != nullptr && n->data != nullptr)
            list->kill (n->data);
        releaseNode (n);
        n = next;
    }
    delete list;
}

// Appends in constant time through tail. On false the list is unchanged and the caller still owns
// data, which is why SdifMatrixTypeInsertTailColumnDef then deletes its column itself.
bool SdifListPutTail (SdifList* list, void* data)
{
    SdifListNode* n = newNode();
    if (n == nullptr)
    {
        SDIF_REPORT (nullptr, SdifErr::AllocFailed, "List allocation");
        return false;
    }
    n->data = data;
    if (list->tail != nullptr)
        list->tail->next = n;
    else
        list->head = n;
    list->tail = n;
    ++list->nbData;
    return true;
}

void* SdifListGetTail (SdifList* list)
{
    return (list != nullptr && list->tail != nullptr) ? list->tail->data : nullptr;
}

void SdifListInitLoop (SdifList* list)
{
    if (list != nullptr)
        list->curr = list->head;
}

bool SdifListIsNext (SdifList* list)
{
    return list != nullptr && list->curr != nullptr;
}

// The cursor lives in the list, so two loops over the same list disturb each other. A nullptr
// result can be a stored null as well as the end; SdifListIsNext tells them apart.
void* SdifListGetNext (SdifList* list)
{
    if (list == nullptr || list->curr == nullptr)
        return nullptr;
    void* d = list->curr->data;
    list->curr = list->curr->next;
    return d;
}

size_t SdifListGetNbData (SdifList* list)
{
    return list != nullptr ? list->nbData : 0;
}
