// The solver as a game or a page asks it: the value of a position, the moves
// that keep it, the value of every move where proven and the distance where
// known, within a budget, on a table the caller owns and keeps from one call
// to the next (a game's successive positions share one table, and each
// solve goes on from what the ones before proved).
#pragma once

#include <cstdint>

#include "board/moves.h"
#include "board/position.h"
#include "solve/budget.h"
#include "solve/options.h"
#include "solve/table.h"

// How far to go beyond the position's own value.
enum class AnalysisScope { POSITION, EVERY_MOVE };

struct MoveAnalysis {
    Move move = NO_MOVE;
    bool proven = false;
    int value = DRAW;    // for the side that plays it, when proven
    int distance = -1;   // plies from the position before the move to the end; -1 unknown
};

struct PositionAnalysis {
    // False when the budget ran out (or the solve was cancelled) before the
    // value was proven: then `lower`..`upper` is what had been proven.
    bool proven = false;
    int value = DRAW;
    int lower = LOSS;
    int upper = WIN;
    // Plies to the end under best play: the shortest win or the longest
    // loss; -1 for a draw or where unknown.
    int distance = -1;
    // A move that keeps the value, the one that keeps the distance where it
    // is known; NO_MOVE where the game is over or no move was proven.
    Move best = NO_MOVE;
    // Every legal move, in the generator's order; values only with
    // AnalysisScope::EVERY_MOVE, and only those proven within the budget.
    MoveAnalysis moves[MAX_MOVES];
    std::uint32_t moveCount = 0;
    std::uint64_t nodes = 0;
    double seconds = 0;

    // Whether move i is proven to keep the position's value.
    bool keeps(std::uint32_t i) const { return proven && moves[i].proven && moves[i].value == value; }
};

// `table` must have been created; its size and its contents are the
// caller's. One thread starts no thread.
PositionAnalysis analysePosition(SolveTable& table, const Position& pos, const SolveOptions& options,
                                 const SolveBudget& budget, AnalysisScope scope);
