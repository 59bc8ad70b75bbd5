// Symbols: the interned table, unique symbols, sorting, the common symbols.

#include "HostInternal.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <string_view>
#include <thread>

namespace maxhost::detail
{
namespace
{
// Keeps one t_symbol for each distinct text, so equal names give the same pointer. gensym and
// symbol_unique lock the table's mutex and go through intern, which finds the entry or adds it.
// commonSymbols fills its struct through gensym on the first call and also fixes which thread
// onMainThread compares against.
struct SymbolTable
{
    std::mutex mutex;
    // A deque, because adding at the end leaves earlier elements where they are. A vector would
    // move them on growth, and with them the characters of short strings that s_name and the map
    // keys point at.
    std::deque<std::string> texts;                 // stable storage of the names
    std::deque<t_symbol> symbols;                  // stable storage of the symbols
    std::unordered_map<std::string_view, t_symbol*> byText;
    unsigned long long uniqueCounter = 0;
};

SymbolTable& table()
{
    // Never deleted, so symbols stay usable even while static objects are destroyed at exit.
    static SymbolTable* t = new SymbolTable; // lives for the process
    return *t;
}

// The caller must hold t.mutex; nothing is locked here.
t_symbol* intern (SymbolTable& t, const char* text)
{
    const std::string_view key (text);
    auto it = t.byText.find (key);
    if (it != t.byText.end())
        return it->second;
    t.texts.emplace_back (key);
    t.symbols.push_back (t_symbol { t.texts.back().c_str(), nullptr });
    t_symbol* s = &t.symbols.back();
    // The key views the stored copy, not the caller's buffer, which may change or vanish after the
    // call.
    t.byText.emplace (std::string_view (t.texts.back()), s);
    return s;
}

std::thread::id& mainThreadId()
{
    // Set once, by whichever thread calls first, so the first call has to come from the main
    // thread.
    static std::thread::id id = std::this_thread::get_id();
    return id;
}
} // namespace

bool onMainThread()
{
    return std::this_thread::get_id() == mainThreadId();
}

t_common_symbols_table& commonSymbols()
{
    static t_common_symbols_table table = [] {
        (void) mainThreadId();
        t_common_symbols_table c {};
        c.s_nothing = gensym ("");
        c.s_bang = gensym ("bang");
        c.s_int = gensym ("int");
        c.s_float = gensym ("float");
        c.s_list = gensym ("list");
        c.s_anything = gensym ("anything");
        c.s_signal = gensym ("signal");
        c.s_dumpout = gensym ("dumpout");
        c.s_dictionary = gensym ("dictionary");
        c.s_modified = gensym ("modified");
        c.s_attr_modified = gensym ("attr_modified");
        c.s_getname = gensym ("getname");
        c.s_gettype = gensym ("gettype");
        c.s_getflags = gensym ("getflags");
        c.s_long = gensym ("long");
        c.s_float32 = gensym ("float32");
        c.s_float64 = gensym ("float64");
        c.s_symbol = gensym ("symbol");
        c.s_atom = gensym ("atom");
        c.s_object = gensym ("object");
        c.s_char = gensym ("char");
        c.s_box = gensym ("box");
        return c;
    }();
    return table;
}
} // namespace maxhost::detail

using namespace maxhost::detail;

extern "C" {

t_symbol* gensym (const char* text)
{
    SymbolTable& t = table();
    std::lock_guard<std::mutex> lock (t.mutex);
    return intern (t, text != nullptr ? text : "");
}

t_symbol* gensym_tr (const char* text)
{
    return gensym (text);
}

const char* str_tr (const char* text)
{
    return text;
}

t_symbol* symbol_unique (void)
{
    SymbolTable& t = table();
    std::lock_guard<std::mutex> lock (t.mutex);
    // Skips names that gensym has already handed out: if "u1_maxhost" exists, the result is
    // "u2_maxhost". It calls intern directly because gensym would lock the same non-recursive
    // mutex again.
    for (;;)
    {
        const std::string name = "u" + std::to_string (++t.uniqueCounter) + "_maxhost";
        if (t.byText.find (name) == t.byText.end())
            return intern (t, name.c_str());
    }
}

t_max_err symbolarray_sort (long ac, t_symbol** av)
{
    // An empty array may come with a null pointer.
    if (ac < 0 || (ac > 0 && av == nullptr))
        return MAX_ERR_INVALID_PTR;
    std::stable_sort (av, av + ac, [] (const t_symbol* a, const t_symbol* b) {
        return std::strcmp (a->s_name, b->s_name) < 0; // unsigned byte order
    });
    return MAX_ERR_NONE;
}

t_common_symbols_table* common_symbols_gettable (void)
{
    return &commonSymbols();
}

} // extern "C"
