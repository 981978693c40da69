// What a caller allows one solve: time, nodes, and a flag to cancel it from
// outside; and where a long solve stands, for progress reports.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "solve/value.h"

struct SolveBudget {
    double seconds = 0;                          // 0: no limit
    std::uint64_t nodes = 0;                     // 0: no limit
    const std::atomic<bool>* cancel = nullptr;   // set from outside to stop
};

struct SolveProgress {
    std::uint64_t nodes = 0;
    double seconds = 0;
    const char* phase = "";  // what the first thread is proving
    int rootMove = 0;        // its root move in hand, from 1
    int rootMoves = 0;
    int lowerBound = LOSS;   // proven so far: the value lies in [lower, upper]
    int upperBound = WIN;
};

using ProgressReport = std::function<void(const SolveProgress&)>;

// What is left of `budget` after `seconds` and `nodes` of it are spent; a
// spent budget keeps the least that still stops at once.
inline SolveBudget remainingBudget(const SolveBudget& budget, double seconds, std::uint64_t nodes) {
    SolveBudget rest = budget;
    if (budget.seconds > 0) rest.seconds = budget.seconds > seconds ? budget.seconds - seconds : 1e-9;
    if (budget.nodes > 0) rest.nodes = budget.nodes > nodes ? budget.nodes - nodes : 1;
    return rest;
}
