#pragma once

#include "dsp/common/String.h"

#include <cstddef>
#include <vector>

namespace olv {

/** A small ordered table of text keys and values, in insertion order. Keys
    are unique under the dictionary's comparison: exact, or ASCII
    case-insensitive when built with ignoreCase (fixed at construction); a key
    keeps the spelling it was first set with. Lookups are linear. */
class StringDictionary
{
public:
    /** An empty dictionary. */
    explicit StringDictionary (bool ignoreCase = false);

    virtual ~StringDictionary();

    /** Replaces the value of the key when present, else appends the pair. */
    void set (const String& key, const String& value);

    /** Sets every pair of the other dictionary, in its order, with this
        dictionary's comparison. */
    void addAll (const StringDictionary& other);

    /** Position of the key (this dictionary's comparison), -1 when absent. */
    int indexOf (const String& key) const;

    /** True when the key is present. */
    bool contains (const String& key) const { return indexOf (key) >= 0; }

    /** The keys, in order. */
    const std::vector<String>& getAllKeys() const noexcept { return keys; }

    /** The values, in the order of the keys. */
    const std::vector<String>& getAllValues() const noexcept { return values; }

    /** The number of pairs. */
    std::size_t size() const noexcept { return keys.size(); }

    /** True when keys are compared without regard to case. */
    bool ignoresCase() const noexcept { return ignoreCase; }

    /** Removes every pair. */
    void clear();

private:
    std::vector<String> keys;
    std::vector<String> values;
    bool ignoreCase;
};

} // namespace olv
