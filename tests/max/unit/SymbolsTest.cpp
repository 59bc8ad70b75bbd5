// The pre-made symbol table: words at their positions, start-up run again.
#include "GlueConsole.h"

#include <set>

namespace
{
struct Position
{
    int position;
    const char* word;
};

// Positions as the table's word list gives them.
const Position kPositions[] = {
    { 0, "active" },      { 19, "backgroundcolor" }, { 34, "buffer~" },   { 47, "," },
    { 58, "default" },    { 62, "description" },     { 70, "dontreset" }, { 82, "" },
    { 85, "enumvals" },   { 115, "g0" },             { 116, "G0" },       { 145, "invisible" },
    { 147, "kemar" },     { 148, "KEMAR" },          { 150, "label" },    { 202, "order" },
    { 237, "recallpreset" }, { 303, "varname" },     { 322, "xy" },       { 323, "xyz" },
    { 331, "zoomlock" },  { 332, "ad" },             { 333, "ade" },      { 336, "azim++" },
    { 338, "dist*=" },    { 342, "vort3" },          { 345, "z++" },      { 346, "airfreq" },
    { 405, "roomactive" }, { 406, "_parameter_initial" }, { 413, "annotation_name" },
};
} // namespace

// The inherited SetUp has already run orvelmax_init, so the table is filled when each test starts.
class MaxSymbols : public GlueConsoleTest
{
};

TEST_F (MaxSymbols, WordsSitAtTheirPositions)
{
    // Each row is checked twice: the table slot must be the very pointer gensym returns, and the
    // word list must give the same text. Comparing pointers is enough because equal words share
    // one symbol.
    for (const Position& p : kPositions)
    {
        EXPECT_EQ (orvelmax_symbolstable[p.position], gensym (p.word)) << p.position;
        EXPECT_STREQ (orvelmax_symbolword (p.position), p.word) << p.position;
    }
    // The named constants must agree with the table: recallpreset is 237 here and in the list
    // above.
    EXPECT_EQ (kSym_recallpreset, 237);
    EXPECT_EQ (kSym_empty, 82);
    EXPECT_EQ (kSym_comma, 47);
    EXPECT_EQ (kSym_annotation_name, 413);
    EXPECT_EQ (orvelmax_sym (kSym_dist_mul), gensym ("dist*="));
}

TEST_F (MaxSymbols, EveryPositionHoldsItsOwnSymbol)
{
    // A set drops duplicates, so its size equals the slot count only if no two slots share a
    // symbol. A single null slot would still count as distinct, hence the separate null check.
    std::set<t_symbol*> distinct (orvelmax_symbolstable, orvelmax_symbolstable + kNumOrvelMaxSymbols);
    EXPECT_EQ (distinct.size(), static_cast<size_t> (kNumOrvelMaxSymbols));
    EXPECT_EQ (distinct.count (nullptr), 0u);
    // Words that differ only in case need separate slots, such as kemar at 147 and KEMAR at 148.
    EXPECT_NE (orvelmax_sym (kSym_kemar), orvelmax_sym (kSym_KEMAR));
    EXPECT_NE (orvelmax_sym (kSym_g0), orvelmax_sym (kSym_G0));
}

TEST_F (MaxSymbols, RunningTheStartUpAgainChangesNothing)
{
    // A copy of the slots, not a reference, since the table itself is about to be written again.
    std::vector<t_symbol*> before (orvelmax_symbolstable, orvelmax_symbolstable + kNumOrvelMaxSymbols);
    t_common_symbols_table* common = orvelmax_commonsymbols;
    t_symbol** table = orvelmax_symbols;
    // First the symbol step alone, then the whole start-up, both on a host where SetUp has already
    // run them.
    orvelmax_initsymbols();
    EXPECT_TRUE (orvelmax_init());
    EXPECT_EQ (std::vector<t_symbol*> (orvelmax_symbolstable, orvelmax_symbolstable + kNumOrvelMaxSymbols), before);
    EXPECT_EQ (orvelmax_commonsymbols, common);
    EXPECT_EQ (orvelmax_symbols, table);
    // The glue points at the host's own common table rather than keeping a copy.
    EXPECT_EQ (orvelmax_commonsymbols, common_symbols_gettable());
    EXPECT_EQ (orvelmax_common()->s_dumpout, gensym ("dumpout"));
}
