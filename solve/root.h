// A solve of one position: the root's two questions asked by one prover on
// the caller's thread, or by several on threads of their own that share the
// table, within the caller's budget.
#pragma once

#include <cstdint>

#include "board/position.h"
#include "solve/budget.h"
#include "solve/options.h"
#include "solve/table.h"

struct SolveResult {
    // False when the solve was stopped before the value was proven: `value`
    // then means nothing, and `lower`..`upper` is what had been proven.
    bool complete = true;
    int lower = LOSS;
    int upper = WIN;
    int value = DRAW;
    // A move that keeps the value: NO_MOVE when the game has ended, no move
    // is left, or the budget ran out after the value was proven and before
    // the move was.
    Move best = NO_MOVE;
    std::uint64_t nodes = 0;
    double seconds = 0;
};

class Solver {
public:
    // Threads beyond one need a table made for threads and a build that
    // has them; without either the solve runs on the caller's thread.
    Solver(SolveTable& table, const SolveOptions& options);

    // The value of `pos` for its side to move. A finished game (isGameOver)
    // is a loss; a side to move with pawns and no move, a draw. `progress`,
    // when set, is called about every `interval` seconds, from the thread
    // of the first prover. Everything a stopped solve left in the table is
    // proven, so a later solve can go on from it.
    SolveResult solve(const Position& pos, const SolveBudget& budget = {}, const ProgressReport& progress = {},
                      double interval = 2.0);

    const SolveOptions& options() const { return options_; }

private:
    SolveTable& table_;
    SolveOptions options_;
};

// Whether this build can run a solve on several threads.
bool solveThreadsAvailable();
