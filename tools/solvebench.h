// A fixed set of positions solved on one thread with a fixed table: the
// total node count is a signature of the solver's behaviour, the time a
// measure of its speed.
#pragma once

#include <cstdint>

struct SolveBenchResult {
    std::uint64_t nodes;
    double seconds;
};

// Solves every bench position with a fresh table; prints one line per
// position and the totals. Returns false, after a message, when a table
// cannot be made or a position does not load.
bool runSolveBench(SolveBenchResult& result);
