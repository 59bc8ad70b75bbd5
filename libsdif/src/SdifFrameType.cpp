// Frame types: components (matrix signature and name) declared in a file over
// those of the predefined type of the same signature.
#include "libsdif/src/SdifInternal.h"

#include <new>

namespace
{
// Given to the hash table as its kill function. The cast matters, because deleting through a void
// pointer wouldn't run the destructor that frees the name.
void killComponent (void* p)
{
    delete static_cast<SdifComponent*> (p);
}
}

SdifFrameType* SdifCreateFrameType (SdifSignature signature, SdifFrameType* predefined)
{
    auto* t = new (std::nothrow) SdifFrameType();
    if (t == nullptr)
    {
        SDIF_REPORT (nullptr, SdifErr::AllocFailed, "FrameType allocation");
        return nullptr;
    }
    t->components = SdifCreateHashTable (13, SdifHashIntKey, killComponent);
    if (t->components == nullptr)
    {
        delete t;
        return nullptr;
    }
    t->signature = signature;
    // A base type of another signature is reported and dropped, but the new type is still created,
    // without inherited components.
    if (predefined != nullptr && predefined->signature != signature)
    {
        const char* a = SdifSignatureToText (predefined->signature);
        const char* b = SdifSignatureToText (signature);
        SDIF_REPORT (nullptr, SdifErr::InvalidPredefinedType, SdifFormat ("'%s'(Pre) != '%s'", a, b).c_str());
        predefined = nullptr;
    }
    t->predefined = predefined;
    // Numbering goes on from the base type: with 3 inherited components, the first one added here
    // gets number 4.
    t->numComponents = predefined != nullptr ? predefined->numComponents : 0;
    t->open = 1;
    return t;
}

// Frees the type's own components only. The predefined type is borrowed from another table and
// must outlive this one.
void SdifKillFrameType (void* p)
{
    auto* t = static_cast<SdifFrameType*> (p);
    if (t == nullptr)
        return;
    if (t->components != nullptr)
        SdifKillHashTable (t->components);
    delete t;
}

SdifComponent* SdifFrameTypeGetComponent (SdifFrameType* type, SdifSignature matrixSignature)
{
    // The type's own components are searched before those of its predefined type, and so on along
    // the chain.
    for (SdifFrameType* t = type; t != nullptr; t = t->predefined)
        if (auto* c = static_cast<SdifComponent*> (SdifHashTableSearchInt (t->components, matrixSignature)))
            return c;
    return nullptr;
}

// The tables are keyed by matrix signature, so a search by name has to visit each entry, in the
// same chain order.
SdifComponent* SdifFrameTypeGetComponentByName (SdifFrameType* type, const char* name)
{
    for (SdifFrameType* t = type; t != nullptr; t = t->predefined)
        for (auto& b : t->components->buckets)
            for (auto& e : b)
                if (static_cast<SdifComponent*> (e.data)->name == name)
                    return static_cast<SdifComponent*> (e.data);
    return nullptr;
}

// Both the signature and the name must be new along the whole chain, so a type can extend its
// predefined type but not redefine an inherited component. Returns the type, or null with nothing
// changed.
SdifFrameType* SdifFrameTypePutComponent (SdifFile* file, SdifFrameType* type, SdifSignature matrixSignature, const char* name)
{
    if (SdifFrameTypeGetComponent (type, matrixSignature) != nullptr)
    {
        SDIF_REPORT (file, SdifErr::ObjectExistsYet, SdifSignatureToText (matrixSignature));
        return nullptr;
    }
    if (SdifFrameTypeGetComponentByName (type, name) != nullptr)
    {
        SDIF_REPORT (file, SdifErr::ObjectExistsYet, name);
        return nullptr;
    }
    if (! type->open)
    {
        SDIF_REPORT (file, SdifErr::TypeDefinedYet, SdifSignatureToText (type->signature));
        return nullptr;
    }
    auto* c = new (std::nothrow) SdifComponent();
    if (c == nullptr)
    {
        SDIF_REPORT (nullptr, SdifErr::AllocFailed, "Component allocation");
        return nullptr;
    }
    try { c->name = name; }
    catch (...) { delete c; SDIF_REPORT (nullptr, SdifErr::AllocFailed, "Component allocation"); return nullptr; }
    c->matrixSignature = matrixSignature;
    c->number = type->numComponents + 1;
    if (! SdifHashTablePutInt (type->components, matrixSignature, c))
    {
        // The table owns the component only once it is stored, so a failed insertion leaves it to
        // be deleted here.
        delete c;
        return nullptr;
    }
    // Counted after the insertion, so a failure leaves no gap in the numbers. The total includes
    // inherited components, the user count doesn't.
    ++type->numComponents;
    ++type->numUserComponents;
    return type;
}

// On null the caller still owns the type. Duplicates aren't detected, so look the signature up
// first.
SdifFrameType* SdifPutFrameType (SdifHashTable* table, SdifFrameType* type)
{
    if (table == nullptr || type == nullptr || ! SdifHashTablePutInt (table, type->signature, type))
        return nullptr;
    return type;
}

SdifFrameType* SdifGetFrameType (SdifHashTable* table, SdifSignature signature)
{
    return static_cast<SdifFrameType*> (SdifHashTableSearchInt (table, signature));
}
