/*
 * Solves a position by running one or more provers that share one table and one RootProof, which
 * holds the root bounds, the budget and the stop flag. The lead prover runs on the caller's thread
 * and any helpers run on threads of their own. Once the lead returns, the stop flag is raised, the
 * helpers are joined, their nodes are summed and the bounds are read. If the bounds meet, a fresh
 * one-thread proof, given the budget still left, lets one lead prover pick a move that keeps the
 * value.
 */
#include "solve/root.h"

#include <memory>
#include <vector>
#ifndef QUILLFEN_NO_THREADS
#include <thread>
#endif

#include "board/gameresult.h"
#include "solve/prover.h"

bool solveThreadsAvailable() {
#ifdef QUILLFEN_NO_THREADS
    return false;
#else
    return true;
#endif
}

Solver::Solver(SolveTable& table, const SolveOptions& options) : table_(table), options_(options) {
    // Any count below one, a build without threads or a table not made for threads all fall back
    // to one thread, so a threads value of 0 runs one prover.
    if (options_.threads < 1 || !solveThreadsAvailable() || !table.threadSafe()) options_.threads = 1;
}

SolveResult Solver::solve(const Position& root, const SolveBudget& budget, const ProgressReport& progress,
                          double interval) {
    SolveResult result;
    // The finished-game test comes before the draw test, so an ended game counts as a loss for the
    // side to move.
    if (isGameOver(root)) {
        result.value = result.lower = result.upper = LOSS;
        return result;
    }
    if (gameResult(root) == GameResult::DRAW) {
        result.value = result.lower = result.upper = DRAW;
        return result;
    }

    RootProof proof(options_.threads, budget, progress, interval);
    std::vector<std::unique_ptr<Prover>> provers;
    for (int i = 0; i < options_.threads; ++i)
        provers.push_back(
            std::make_unique<Prover>(root, table_, options_, proof, i == 0 ? ProverRole::LEAD : ProverRole::HELPER));
    int value = DRAW;
#ifndef QUILLFEN_NO_THREADS
    if (options_.threads > 1) {
        std::vector<std::thread> threads;
        for (std::size_t i = 1; i < provers.size(); ++i)
            threads.emplace_back([&prover = *provers[i]] {
                int v = DRAW;
                // A helper's own value is dropped: only the shared bounds carry what it proved.
                prover.solveRoot(v);
            });
        provers[0]->solveRoot(value);
        // The first prover ends only once the value is settled or the solve
        // is stopped, and so do the others: they are told within a
        // checkpoint.
        proof.stop.store(true);
        for (std::thread& t : threads) t.join();
    } else
#endif
    {
        provers[0]->solveRoot(value);
    }
    // Nodes are summed before the move search so that remainingBudget charges the work already
    // done.
    for (const auto& p : provers) result.nodes += p->nodes();
    result.lower = proof.bounds.lower.load();
    result.upper = proof.bounds.upper.load();
    // When stopped early, value keeps its default of DRAW, and only lower and upper mean anything.
    if (!proof.bounds.settled()) {
        result.complete = false;
        result.seconds = proof.seconds();
        return result;
    }
    result.value = result.lower;

    // The move is proved again on one thread: the table now holds the whole
    // proof, so this costs little.
    RootProof alone(1, remainingBudget(budget, proof.seconds(), result.nodes), {}, interval);
    const auto chooser = std::make_unique<Prover>(root, table_, options_, alone, ProverRole::LEAD);
    chooser->bestMove(result.value, result.best);
    result.nodes += chooser->nodes();
    result.seconds = proof.seconds();
    return result;
}
