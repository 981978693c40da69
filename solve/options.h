// The solver's switches: its exact rules and table tricks, each of which can
// be turned off to measure it or to check the others against minimax, and
// the tuned constants of its move order and threads. The value of a solve
// never depends on them, only its speed.
#pragma once

#include <cstdint>

struct SolveOptions {
    // Threads that share the work of one solve. With one, the solve runs on
    // the caller's thread and starts none.
    int threads = 1;
    bool runner = true;
    bool againstRunner = true;
    bool separated = true;
    bool againstPromotion = true;
    bool mirror = true;
    bool enhancedCutoffs = true;
    // Where enhanced cutoffs are tried, the moves go in the order of the
    // fewest replies they leave (the engine's order comes first near the
    // root).
    bool replyOrder = true;
    // Enhanced cutoffs look up every reply in the table, a memory access
    // each, and ask the rules and the count of replies of each; near the end
    // of the game the subtrees they might save are smaller than that. They
    // are tried only while the pawns have at least this many steps left to
    // promote (all sixteen at the start: 96): where lookups and the subtrees
    // they save came out even.
    int cutoffSteps = 50;
    // With several threads, all work on the same question and a thread
    // puts off the moves whose positions another is searching, while the
    // pawns have at least this many steps left; deeper, marking them costs
    // more than the work it shares out.
    int shareSteps = 40;
    // The root is asked first whether it at least draws, then whether it
    // wins: faster where the side to move does not win.
    bool drawFirst = false;
    // Within this many plies of the root, and while the pawns have at least
    // `engineOrderSteps` steps left, the moves of the side to move at the
    // root are tried in the order of the engine's scores from a search of
    // `engineOrderDepth` plies after each (0 plies: never): the plies and
    // depth where the searches' cost and the nodes they save met. The other
    // side's moves go in the order of the fewest replies.
    int engineOrderPlies = 12;
    int engineOrderDepth = 2;
    int engineOrderSteps = 60;
    // The engine's order costs more than it saves in a small solve, so a
    // solve starts in the generator's order and asks its question again
    // with the engine's once a thread has searched this many nodes (0: with
    // the engine's from the start); what it proved meanwhile stays in the
    // table. The size of a solve a dozen plies into a game.
    std::uint64_t engineOrderAfter = 500'000;
    // And only where the root's pawns have this many steps left (the start
    // has 96): the engine's scores are flat, and its first tries pay only
    // in the solves of the first moves, where every try of the root's side
    // must be refuted; deeper into a game they cost as often as they save.
    int engineOrderRootSteps = 93;
};
