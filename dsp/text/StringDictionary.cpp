/*
 * Keeps each pair at one index of two parallel vectors, so every change must touch both. Both set
 * and addAll go through indexOf, a linear search, which keeps keys unique under this dictionary's
 * comparison.
 */
#include "dsp/text/StringDictionary.h"

#include "dsp/text/StringHelper.h"

namespace olv {

StringDictionary::StringDictionary (bool ignoreCase_) : ignoreCase (ignoreCase_) {}

StringDictionary::~StringDictionary() = default;

int StringDictionary::indexOf (const String& key) const
{
    return StringHelper::indexOf (keys, key, ignoreCase);
}

void StringDictionary::set (const String& key, const String& value)
{
    const int i = indexOf (key);
    if (i >= 0)
    {
        values[static_cast<std::size_t> (i)] = value;
        return;
    }
    keys.push_back (key);
    values.push_back (value);
}

void StringDictionary::addAll (const StringDictionary& other)
{
    // Each key would already be present with its own value.
    if (&other == this)
        return;
    for (std::size_t i = 0; i < other.keys.size(); ++i)
        set (other.keys[i], other.values[i]);
}

void StringDictionary::clear()
{
    keys.clear();
    values.clear();
}

} // namespace olv
