#pragma once
/** Attribute lists and values of an object: listing, the stored-state
    filter, dumping, posting and resetting. Thread: main. */

#include "platform/maxhost/MaxApi.h"

#include "dsp/common/String.h"

#include <cstddef>
#include <vector>

/** Listing orders of orvelmax_getattributenames. */
enum OrvelMaxListingOrder
{
    kListingHostOrder = 0,    ///< as object_attr_getnames gives them
    kListingAlphabetical = 1, ///< symbolarray_sort
    kListingByOrder = 2       ///< by the order property, unordered last
};

/** Reads an attribute's value into a new atom array (the caller frees av
    with sysmem_freeptr); on an error ac is 0 and av null. */
t_max_err orvelmax_readattributevalue (t_object* x, t_symbol* name, long& ac, t_atom*& av);

/** Fills names with the object's attribute names in a listing order. */
void orvelmax_getattributenames (t_object* x, std::vector<olv::String>& names, long order);
/** Reorders names by the order property; names without one come last. */
void orvelmax_sortattributesbyorder (t_object* x, std::vector<olv::String>& names);
/** Keeps only the stored attributes: visible, not opaque to the user, not a
    box or host-parameter attribute, with at least one atom. */
void orvelmax_keepstorableattributes (t_object* x, std::vector<olv::String>& names);
/** The stored attributes in alphabetical order (the object's state). */
std::vector<olv::String> orvelmax_statenames (t_object* x);

/** Number of atoms of the attribute's current value, 0 on failure. */
long GetNumberOfAtomsNeededToStoreAttribute (t_object* x, const olv::String& name);
/** Sum over the names. */
long GetNumberOfAtomsNeededToStoreAttributes (t_object* x, const std::vector<olv::String>& names);
/** Sends one list: for each name its symbol, its values and ",". */
void DumpAllAttributes (t_object* x, void* outlet, const std::vector<olv::String>& names);
/** Sends the attribute's name as selector with its values. */
void DumpAttribute (t_object* x, const olv::String& name, void* outlet);
void DumpAttribute (t_object* x, t_symbol* name, void* outlet);
/** Posts "name : values" to the Max window. */
void PostValueOfAttribute (t_object* x, const olv::String& name);
/** Sets the attribute to its default property (dontreset skipped unless forced). */
void ResetAttributeToDefault (t_object* x, const olv::String& name, bool force, bool warn);

/** Adds a documentation attribute to a class: a symbol field at offset
    that cannot be set nor read, invisible, with its label, in the
    documentation category. */
void orvelmax_adddocumentationattribute (t_class* c, const char* name, size_t offset, const olv::String& label);
