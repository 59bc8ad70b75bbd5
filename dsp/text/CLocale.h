#pragma once

#include <clocale>
#include <locale.h>

namespace olv {

/** While it lives, the calling thread formats and parses numbers in the "C"
    locale (printf, strtod, ...), whatever the process locale is; the thread's
    previous locale comes back when it goes. Thread-safe: it changes only the
    calling thread's locale (POSIX uselocale). */
class CLocaleScope
{
public:
    CLocaleScope() noexcept
    {
        if (const locale_t c = cLocale())
            previous = uselocale (c);
    }

    ~CLocaleScope()
    {
        if (previous != nullptr)
            uselocale (previous);
    }

    CLocaleScope (const CLocaleScope&) = delete;
    CLocaleScope& operator= (const CLocaleScope&) = delete;

private:
    /** One "C" locale object for the process, made on first use. */
    static locale_t cLocale() noexcept
    {
        static const locale_t c = newlocale (LC_ALL_MASK, "C", static_cast<locale_t> (nullptr));
        return c;
    }

    locale_t previous = nullptr;
};

} // namespace olv
