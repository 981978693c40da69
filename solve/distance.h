// The distance to the end of the game under best play, for a position whose
// value the solver has proven: the shortest win, or the longest loss.
#pragma once

#include <cstdint>

#include "board/position.h"
#include "solve/budget.h"
#include "solve/table.h"

struct Distance {
    // The length of the rest of the game in plies; -1 for a draw, or when
    // the budget did not settle it.
    int plies = -1;
    // A move that keeps that distance: the fastest win or the longest
    // resistance; NO_MOVE where the plies are unknown or the game is over.
    Move move = NO_MOVE;
};

// The budget of a distance search after a solve of `solveNodes`: what is
// left of the solve's, within twice its nodes, at least a million and at
// most fifty million (a few seconds). The caller waits for the distance
// after the value, and far from the end of the game it is seldom found.
SolveBudget distanceBudget(const SolveBudget& left, std::uint64_t solveNodes);

// Found by deepening a search of "won within d plies", which the table's
// proven values prune; 0 plies for a finished game.
Distance findDistance(const SolveTable& table, const Position& pos, int value, Mirroring mirroring,
                      const SolveBudget& budget);
