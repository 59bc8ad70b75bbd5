#include "dsp/osc/OscAddress.h"

#include "dsp/common/Exception.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

namespace olv
{

namespace
{

//==============================================================================
// Normalising and checking address texts.

bool isHandlerCharacter (unsigned char c) noexcept
{
    if (c < 32 || c > 126)
        return false;

    switch (c)
    {
        case ' ': case '#': case '*': case ',': case '/':
        case '?': case '[': case ']': case '{': case '}':
            return false;
        default:
            return true;
    }
}

bool isPatternCharacter (unsigned char c) noexcept
{
    return c >= 32 && c <= 126 && c != ' ' && c != '#' && c != '/';
}

/** Fills parts and text from an address text. Throws on a forbidden
    character. */
void parseAddress (std::string_view source, bool patternRule,
                   std::vector<std::string>& parts, std::string& text)
{
    std::string withSlash;
    withSlash.reserve (source.size() + 1);

    if (source.empty() || source.front() != '/')
        withSlash.push_back ('/');

    withSlash.append (source.data(), source.size());

    parts.clear();

    if (withSlash == "/")
    {
        text = withSlash;
        return;
    }

    size_t start = 0;

    while (start < withSlash.size())
    {
        auto end = withSlash.find ('/', start);

        if (end == std::string::npos)
            end = withSlash.size();

        if (end > start)
        {
            for (size_t i = start; i < end; ++i)
            {
                const auto c = static_cast<unsigned char> (withSlash[i]);

                if (! (patternRule ? isPatternCharacter (c) : isHandlerCharacter (c)))
                    OLV_THROW ("OSC format error: encountered characters not allowed in address string : " + withSlash);
            }

            parts.emplace_back (withSlash, start, end - start);
        }

        start = end + 1;
    }

    if (withSlash.back() == '/')
        withSlash.pop_back();

    text = std::move (withSlash);
}

//==============================================================================
// The matcher: the pattern is compiled into a small program and run as a set
// of states over the target, one target character at a time. No recursion,
// work proportional to pattern length times target length.

enum class Op : uint8_t
{
    literal,   // consumes one character equal to ch
    any,       // '?': consumes one character
    star,      // '*': consumes any run; see runStar
    set,       // "[...]": consumes one character in (or, negated, not in) the set
    nop,       // an empty set: consumes nothing
    group      // "{...}": branches to each alternative
};

// Plain records (value-initialised by SmallBuffer for the entries in use).
struct Instruction
{
    Op op;
    unsigned char ch;
    bool negated;
    bool lastToken;     // star: it ends the pattern
    int32_t next;       // the instruction after this one
    int32_t aux;        // set: index of its bits; group: first branch index
    int32_t count;      // group: number of branches
};

/** Storage that lives on the stack for short patterns and on the heap for
    long ones. */
template <typename T, size_t StackSize>
class SmallBuffer
{
public:
    explicit SmallBuffer (size_t size)
    {
        if (size <= StackSize)
        {
            data = stack.data();
        }
        else
        {
            heap.reset (new T[size]);
            data = heap.get();
        }

        for (size_t i = 0; i < size; ++i)
            data[i] = T();
    }

    T& operator[] (size_t i) noexcept { return data[i]; }

private:
    std::array<T, StackSize> stack;     // only the first `size` entries are set
    std::unique_ptr<T[]> heap;
    T* data = nullptr;
};

struct CharSet
{
    std::array<uint64_t, 4> bits;

    void add (unsigned char c) noexcept          { bits[c >> 6] |= (uint64_t (1) << (c & 63)); }
    bool contains (unsigned char c) const noexcept { return (bits[c >> 6] >> (c & 63)) & 1; }
};

constexpr size_t kStackInstructions = 64;

/** Compiles the pattern. Returns the number of instructions, or -1 when the
    pattern is malformed (such a pattern matches nothing: every token must be
    read for a match to succeed). */
int compile (std::string_view p, SmallBuffer<Instruction, kStackInstructions>& program,
             SmallBuffer<CharSet, kStackInstructions>& sets,
             SmallBuffer<int32_t, kStackInstructions>& branches)
{
    int32_t n = 0;
    int32_t numSets = 0;
    int32_t numBranches = 0;
    // Instructions whose next is the instruction that follows the current
    // token; a group's alternatives end there too.
    SmallBuffer<int32_t, kStackInstructions> pendingEnds (p.size() + 1);
    int32_t numPending = 0;

    auto startToken = [&] (int32_t index)
    {
        for (int32_t i = 0; i < numPending; ++i)
            program[(size_t) pendingEnds[(size_t) i]].next = index;

        numPending = 0;
    };

    size_t i = 0;

    while (i < p.size())
    {
        const auto c = static_cast<unsigned char> (p[i]);
        startToken (n);

        if (c == '[')
        {
            CharSet members {};
            bool negated = false, empty = true, closed = false;
            unsigned char last = 0;
            ++i;

            while (i < p.size())
            {
                const auto m = static_cast<unsigned char> (p[i]);

                if (m == ']')
                {
                    closed = true;
                    ++i;
                    break;
                }

                if (m == '!' && empty && ! negated)
                {
                    negated = true;
                    ++i;
                    continue;
                }

                if (m == '-')
                {
                    if (i + 1 >= p.size())
                        return -1;

                    const auto end = static_cast<unsigned char> (p[i + 1]);

                    if (end == ']')
                    {
                        members.add ('-');
                        last = '-';
                        empty = false;
                        closed = true;
                        i += 2;
                        break;
                    }

                    if (end == ',' || end == '{' || end == '}' || empty)
                        return -1;

                    for (unsigned v = last + 1u; v <= end; ++v)
                        members.add ((unsigned char) v);

                    if (end > last)
                        last = end;

                    i += 2;
                    continue;
                }

                members.add (m);
                last = m;
                empty = false;
                ++i;
            }

            if (! closed)
                return -1;

            auto& ins = program[(size_t) n];

            if (empty)
            {
                ins.op = Op::nop;
            }
            else
            {
                ins.op = Op::set;
                ins.negated = negated;
                ins.aux = numSets;
                sets[(size_t) numSets++] = members;
            }

            pendingEnds[(size_t) numPending++] = n++;
            continue;
        }

        if (c == '{')
        {
            // Find the closing brace first: alternatives are literal texts.
            auto close = p.find ('}', i + 1);

            if (close == std::string_view::npos)
                return -1;

            const int32_t groupIndex = n++;
            auto& group = program[(size_t) groupIndex];
            group.op = Op::group;
            group.aux = numBranches;

            size_t start = i + 1;

            for (;;)
            {
                size_t end = start;

                while (end < close && p[end] != ',')
                    ++end;

                if (end == start)
                {
                    // Empty alternative: branch straight to what follows.
                    // Marked with -1 and resolved once the next token starts.
                    branches[(size_t) numBranches++] = -1;
                }
                else
                {
                    branches[(size_t) numBranches++] = n;

                    for (size_t k = start; k < end; ++k)
                    {
                        auto& lit = program[(size_t) n];
                        lit.op = Op::literal;
                        lit.ch = static_cast<unsigned char> (p[k]);
                        lit.next = n + 1;
                        ++n;
                    }

                    pendingEnds[(size_t) numPending++] = n - 1;
                }

                program[(size_t) groupIndex].count++;

                if (end >= close)
                    break;

                start = end + 1;
            }

            // The group itself stands for its empty alternatives.
            pendingEnds[(size_t) numPending++] = groupIndex;
            i = close + 1;
            continue;
        }

        auto& ins = program[(size_t) n];

        if (c == '?')
            ins.op = Op::any;
        else if (c == '*')
        {
            ins.op = Op::star;
            ins.lastToken = (i + 1 == p.size());
        }
        else
        {
            ins.op = Op::literal;
            ins.ch = c;
        }

        pendingEnds[(size_t) numPending++] = n++;
        ++i;
    }

    startToken (n);
    return n;
}

} // namespace

//==============================================================================
bool matchOscPattern (std::string_view pattern, std::string_view target)
{
    const size_t capacity = pattern.size() + 1;
    SmallBuffer<Instruction, kStackInstructions> program (capacity);
    SmallBuffer<CharSet, kStackInstructions> sets (capacity);
    SmallBuffer<int32_t, kStackInstructions> branches (capacity);

    const int32_t size = compile (pattern, program, sets, branches);

    if (size < 0)
        return false;

    // An empty alternative's branch goes where the group's next goes.
    for (int32_t k = 0; k < size; ++k)
    {
        const auto& ins = program[(size_t) k];

        if (ins.op == Op::group)
            for (int32_t b = 0; b < ins.count; ++b)
                if (branches[(size_t) (ins.aux + b)] < 0)
                    branches[(size_t) (ins.aux + b)] = ins.next;
    }

    // The active states of one target position: a list, plus a mark per state
    // holding the number of the position it was last added at.
    const size_t numStates = (size_t) size + 1;     // state `size`: pattern used up
    SmallBuffer<uint32_t, kStackInstructions + 1> marks (numStates);
    SmallBuffer<int32_t, kStackInstructions + 1> listA (numStates), listB (numStates), stack (numStates);
    int32_t* current = &listA[0];
    int32_t* next = &listB[0];
    size_t numCurrent = 0, numNext = 0;
    uint32_t generation = 1;

    // Adds a state and everything reachable from it without consuming.
    auto addClosure = [&] (int32_t start, bool atEnd)
    {
        if (marks[(size_t) start] == generation)
            return;

        size_t top = 0;
        marks[(size_t) start] = generation;
        next[numNext++] = start;
        stack[top++] = start;

        auto push = [&] (int32_t t)
        {
            if (marks[(size_t) t] != generation)
            {
                marks[(size_t) t] = generation;
                next[numNext++] = t;
                stack[top++] = t;
            }
        };

        while (top > 0)
        {
            const int32_t s = stack[--top];

            if (s == size)
                continue;

            const auto& ins = program[(size_t) s];

            switch (ins.op)
            {
                case Op::nop:
                    push (ins.next);
                    break;
                case Op::group:
                    for (int32_t b = 0; b < ins.count; ++b)
                        push (branches[(size_t) (ins.aux + b)]);
                    break;
                case Op::star:
                    // With target left, '*' first tries the rest of the pattern
                    // here; with the target used up it matches only when it
                    // ends the pattern (see the acceptance test below).
                    if (! atEnd)
                        push (ins.next);
                    break;
                case Op::literal:
                case Op::any:
                case Op::set:
                    break;
            }
        }
    };

    addClosure (0, target.empty());
    std::swap (current, next);
    numCurrent = numNext;

    for (size_t t = 0; t < target.size(); ++t)
    {
        const auto c = static_cast<unsigned char> (target[t]);
        const bool atEnd = (t + 1 == target.size());
        ++generation;
        numNext = 0;

        for (size_t k = 0; k < numCurrent; ++k)
        {
            const int32_t s = current[k];

            if (s == size)
                continue;

            const auto& ins = program[(size_t) s];
            bool consumes = false;
            int32_t to = ins.next;

            switch (ins.op)
            {
                case Op::literal: consumes = (c == ins.ch); break;
                case Op::any:     consumes = true; break;
                case Op::set:     consumes = sets[(size_t) ins.aux].contains (c) != ins.negated; break;
                case Op::star:    consumes = true; to = s; break;
                case Op::nop:
                case Op::group:   break;
            }

            if (consumes)
                addClosure (to, atEnd);
        }

        if (numNext == 0)
            return false;

        std::swap (current, next);
        numCurrent = numNext;
    }

    for (size_t k = 0; k < numCurrent; ++k)
    {
        const int32_t s = current[k];

        if (s == size || (program[(size_t) s].op == Op::star && program[(size_t) s].lastToken))
            return true;
    }

    return false;
}

//==============================================================================
OscAddress::OscAddress() : text ("/") {}

OscAddress::OscAddress (std::string_view source)    { parseAddress (source, false, parts, text); }
OscAddress::OscAddress (const char* source)         : OscAddress (std::string_view (source != nullptr ? source : "")) {}
OscAddress::OscAddress (const std::string& source)  : OscAddress (std::string_view (source)) {}

//==============================================================================
OscPatternAddress::OscPatternAddress (std::string_view source)
{
    parseAddress (source, true, parts, text);
    wildcards = text.find_first_of ("*?{}[]") != std::string::npos;
}

OscPatternAddress::OscPatternAddress (const char* source)         : OscPatternAddress (std::string_view (source != nullptr ? source : "")) {}
OscPatternAddress::OscPatternAddress (const std::string& source)  : OscPatternAddress (std::string_view (source)) {}

void OscPatternAddress::removeFirstPart()
{
    if (parts.empty())
        return;

    if (parts.size() == 1)
    {
        parts.clear();
        text = "/";
        return;
    }

    const auto first = "/" + parts.front();
    const auto at = text.find (first);

    if (at != std::string::npos)
        text = text.substr (at + first.size());

    parts.erase (parts.begin());
}

void OscPatternAddress::removeFirstParts (size_t n)
{
    for (size_t i = 0; i < n; ++i)
        removeFirstPart();
}

bool OscPatternAddress::matchPart (std::string_view patternPart, std::string_view handlerPart)
{
    return matchOscPattern (patternPart, handlerPart);
}

bool OscPatternAddress::matches (const OscAddress& handler) const
{
    if (! wildcards)
        return text == handler.getText();

    const auto& other = handler.getParts();

    if (parts.size() != other.size())
        return false;

    for (size_t i = 0; i < parts.size(); ++i)
        if (! matchOscPattern (parts[i], other[i]))
            return false;

    return true;
}

bool OscPatternAddress::matchesPrefix (const OscAddress& handler) const
{
    const auto& other = handler.getParts();

    if (wildcards)
    {
        if (parts.size() < other.size())
            return false;

        for (size_t i = 0; i < other.size(); ++i)
            if (! matchOscPattern (parts[i], other[i]))
                return false;

        return true;
    }

    const size_t n = std::min (parts.size(), other.size());

    for (size_t i = 0; i < n; ++i)
        if (parts[i] != other[i])
            return false;

    return true;
}

//==============================================================================
const OscAddress& getCachedOscAddress (std::string_view handlerText)
{
    // One cache per thread, so that matching needs no lock; entries stay until
    // the thread ends. Heterogeneous lookup: a hit allocates nothing.
    thread_local std::map<std::string, OscAddress, std::less<>> cache;

    auto found = cache.find (handlerText);

    if (found != cache.end())
        return found->second;

    OscAddress parsed (handlerText);
    return cache.emplace (std::string (handlerText), std::move (parsed)).first->second;
}

} // namespace olv
