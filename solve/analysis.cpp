/*
 * Answers one position: it lists the legal moves, solves the position, and when the value is
 * proven looks for the distance to the end with what budget remains. With EVERY_MOVE it also
 * solves the position after each move in turn. Every budget check counts time from one start and
 * nodes from the running total in a.nodes, so each later step gets only what the earlier ones
 * left.
 */
#include "solve/analysis.h"

#include <chrono>

#include "board/gameresult.h"
#include "board/movegen.h"
#include "solve/distance.h"
#include "solve/root.h"

namespace {

// The budget left after `since` and `nodes`.
SolveBudget rest(const SolveBudget& budget, std::chrono::steady_clock::time_point since, std::uint64_t nodes) {
    return remainingBudget(budget, std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count(),
                           nodes);
}

bool spent(const SolveBudget& budget, std::chrono::steady_clock::time_point since, std::uint64_t nodes) {
    // A node or second limit of zero means no limit, so only a limit that is set can end the work.
    if (budget.cancel != nullptr && budget.cancel->load()) return true;
    if (budget.nodes > 0 && nodes >= budget.nodes) return true;
    return budget.seconds > 0 &&
           std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count() >= budget.seconds;
}

}  // namespace

PositionAnalysis analysePosition(SolveTable& table, const Position& root, const SolveOptions& options,
                                 const SolveBudget& budget, AnalysisScope scope) {
    const auto start = std::chrono::steady_clock::now();
    PositionAnalysis a;
    // Moves are made and unmade on this copy, so root is left unchanged.
    Position pos = root;
    if (gameResult(pos) == GameResult::ONGOING) {
        generateMoves(pos);
        const MoveList& list = pos.moveLists[pos.ply];
        a.moveCount = list.count;
        for (std::uint32_t i = 0; i < list.count; ++i) a.moves[i].move = list.moves[i].move;
    }
    const Mirroring mirroring = options.mirror ? Mirroring::SHARED : Mirroring::SEPARATE;
    Solver solver(table, options);
    const SolveResult r = solver.solve(pos, budget);
    a.nodes = r.nodes;
    a.lower = r.lower;
    a.upper = r.upper;
    // When unproven, only the bounds are filled, and best and distance keep their defaults.
    if (!r.complete) {
        a.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return a;
    }
    a.proven = true;
    a.value = r.value;
    a.best = r.best;
    if (!spent(budget, start, a.nodes)) {
        // The distance search gets the remaining budget capped by distanceBudget. With no smaller
        // node limit left, a solve of 300,000 nodes gives it 1,000,000, the lower clamp of twice
        // 300,000.
        const Distance d = findDistance(table, pos, a.value, mirroring, distanceBudget(rest(budget, start, a.nodes), r.nodes));
        a.distance = d.plies;
        if (!isNoMove(d.move)) a.best = d.move;
    }
    // A drawn game reports -1 whatever the distance search gave.
    if (gameResult(pos) == GameResult::DRAW) a.distance = -1;

    if (scope == AnalysisScope::EVERY_MOVE) {
        // After a move the other side is to move, and wins where the root
        // loses: its questions go in the usual order.
        SolveOptions moveOptions = options;
        moveOptions.drawFirst = false;
        Solver moveSolver(table, moveOptions);
        // Once the budget is spent the loop stops, and the moves not reached stay unproven.
        for (std::uint32_t i = 0; i < a.moveCount && !spent(budget, start, a.nodes); ++i) {
            ScoredMove m{};
            m.move = a.moves[i].move;
            makeMove(pos, m);
            const SolveResult child = moveSolver.solve(pos, rest(budget, start, a.nodes));
            a.nodes += child.nodes;
            if (child.complete) {
                a.moves[i].proven = true;
                // The child's value is for the side to move after the move, so it is negated.
                a.moves[i].value = -child.value;
                if (child.value != DRAW && !spent(budget, start, a.nodes)) {
                    const Distance d = findDistance(table, pos, child.value, mirroring,
                                                    distanceBudget(rest(budget, start, a.nodes), child.nodes));
                    // Adds the move itself: a child lost in 4 plies gives this move a distance of
                    // 5.
                    if (d.plies >= 0) a.moves[i].distance = d.plies + 1;
                }
            }
            unmakeMove(pos);
        }
    }
    a.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return a;
}
