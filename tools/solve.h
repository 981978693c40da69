// The exact solver: proves whether a position is won, drawn or lost for the
// side to move under perfect play by both sides. A game of pawn chess ends
// within 96 moves of any position (each pawn makes at most six), so an
// exhaustive search over the three values ends; what makes it fast is a
// table of proven bounds shared by both orientations of the board, null
// windows around the draw, and early-ending rules that are exact.
//
// Depth-first proof-number search, over the same rules and table and with
// the replies' count as a leaf's disproof number, expanded as many
// positions as this search 6 to 8 plies into real games (41 M against
// 43 M after 1.a4 c5 2.f4 d6 3.g4 d5, 13 M against 4 M two plies on) and
// spent about five times as long on each, since every visit looks at all
// the replies again: it was tried and left out.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "board/position.h"
#include "tools/solvetable.h"

// The early-ending rules, each exact: the value they give is the value of
// the position.

// The side to move has a pawn on its last-but-one rank: it steps to the last
// rank (the square ahead is the other side's first rank, which no pawn ever
// stands on) and wins at once.
bool promotesNext(const Position& pos);

// The other side has a pawn on its last-but-one rank and the side to move
// has none: whatever it plays, that pawn promotes next. Nothing can take it,
// since a pawn attacking it would stand on its own first rank, and the
// other side, with that pawn free to step, always has a move. So the side
// to move loses, unless it has no move at all (a draw).
bool losesToPromotion(const Position& pos);

// A runner: a pawn of the side to move that walks to its last rank in k
// moves while nothing can stop it, the other side cannot promote within its
// k - 1 replies, and the other side is sure to have a move at each of them
// (else the game is a draw by a blocked side, not a win). Returns k (2 to
// 5), or 0 when no pawn of the side to move is sure to make it this way.
// The conditions are sufficient, not necessary: 0 says nothing about the
// value. The runner's side moves nothing but the runner, so its other
// pawns stand still throughout: the other side's pawns can step only where
// they leave room and take only where they stand, which the conditions
// count on.
//  - the squares ahead of the pawn on its file are empty;
//  - no enemy pawn can take it: none stands beside and ahead of it now
//    (one just beside and ahead is passed at once, the runner's side
//    being to move), and none can get there in time, stepping past the
//    pawns that stand still and taking them where it meets them, while the
//    runner goes a rank further up at each move;
//  - no enemy pawn can reach its last rank within k - 1 moves that way (a
//    double step counted as one);
//  - the other side has moves to spare at each reply: each of its pawns
//    can make so many steps up its file, and together they make k - 1 at
//    the least. The steps allow for a double step, which spends two
//    squares on one move; a pawn counts only while no runner-side pawn
//    stands where it could take one and leave its file, and never up to its
//    last rank.
int runnerMoves(const Position& pos);

// The same runner when the other side may run out of moves before it
// arrives: the side to move cannot lose, since the runner always has a
// step, so the value is at least a draw. Returns WIN where runnerMoves
// finds a runner, DRAW where only that is sure, else LOSS (nothing known).
int boundWithRunner(const Position& pos);

// The same rule seen from the other side: the other side has such a runner
// in k moves and the side to move cannot promote within its own k moves
// before it, while the other side's pawns but the runner stand still. The
// side to move then cannot win: the result is LOSS when it is also sure to
// have a move at each of those k turns, else DRAW (at best a draw: it may
// run out of moves). WIN says nothing is known.
int boundAgainstRunner(const Position& pos);

// When no pawn of either side can ever take another (no black pawn stands
// on a file beside a white pawn and above it, and no en-passant capture is
// open), the game is a race of the pawns with nothing in front of them on
// their files, and a side may run out of moves: the value follows from
// counting. Returns WIN, DRAW or LOSS for the side to move, or
// NOT_SEPARATED when pawns may still meet or a side has none.
constexpr int NOT_SEPARATED = 2;
int separatedValue(const Position& pos);

// The table's key of the position after the side to move plays `m`, read
// off the move without playing it (the search asks it of every reply for
// enhanced cutoffs); `mirror` keys a position and its mirror image alike.
// A double step takes nothing, so the board before it tells whether an
// enemy pawn stands beside its square.
inline SolveKey keyAfter(const Position& pos, Move m, bool mirror) {
    const int s = pos.side;
    Bitboard pawns[2] = {pos.pawns[WHITE], pos.pawns[BLACK]};
    if (isCapture(m)) pawns[s ^ 1] &= ~squareBit(capturedSquare(m, s));
    pawns[s] ^= squareBit(moveFrom(m)) | squareBit(moveTo(m));
    const int ep = epSquareAfter(pos, s, m);
    if (mirror) return canonicalKey(pawns[WHITE], pawns[BLACK], s ^ 1, ep);
    return {pawns[WHITE], pawns[BLACK], s ^ 1, ep, false};
}

// The root's value as proven so far, shared by the threads of one solve:
// the value lies in [lower, upper]. The root is asked two questions, 0 ("a
// win?", a null window above the draw) and 1 ("at least a draw?", one
// below), and the bounds only ever narrow. A thread that finishes a
// question late, after another has answered it and the next one, must not
// widen them again: the solve would end with no thread seeing the value
// settled, and wait for ever.
struct RootBounds {
    std::atomic<int> lower{LOSS};
    std::atomic<int> upper{WIN};

    // Records `v`, the root's value from the search of `question`'s window.
    void answer(int question, int v) {
        if (question == 0) {
            if (v >= WIN) raiseLower(WIN);
            else lowerUpper(DRAW);
        } else {
            if (v < DRAW) lowerUpper(LOSS);
            else raiseLower(DRAW);
        }
    }
    bool answered(int question) const {
        const int l = lower.load(std::memory_order_relaxed), u = upper.load(std::memory_order_relaxed);
        return question == 0 ? l >= WIN || u <= DRAW : l >= DRAW || u <= LOSS;
    }
    bool settled() const { return lower.load() == upper.load(); }

private:
    void raiseLower(int v) {
        int old = lower.load();
        while (old < v && !lower.compare_exchange_weak(old, v)) {}
    }
    void lowerUpper(int v) {
        int old = upper.load();
        while (old > v && !upper.compare_exchange_weak(old, v)) {}
    }
};

struct SolveOptions {
    int threads = 1;
    // The rules above and the search's table tricks, each of which can be
    // switched off to measure it or to check the others.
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
    // each; near the end of the game the subtrees they might save are
    // smaller than that. They are tried only while the pawns have at least
    // this many steps left to promote (all sixteen at the start: 96). On
    // positions 4 plies into real games, 50 solved 20-25% faster than
    // trying them everywhere, with 30-45% more nodes. Just below 50 the
    // nodes saved and the lookups paid for them come out about even: after
    // 1.a4 c5 2.f4 d6 (512 MiB table), 45 and 40 took 213 M and 172 M nodes
    // instead of 276 M, and 89 s and 91 s instead of 86 s; two plies on
    // (256 MiB), 40 took 28 M nodes instead of 44 M, and 14.6 s instead of
    // 13.7 s.
    // Nine in ten of these lookups find no entry. Most of the cost is not
    // the lookups but the rules and the count of replies asked of every
    // reply: taken down to 40 or 30 steps one at a time (the lookups alone,
    // the rules alone or the count alone), they took 6-22% fewer nodes five
    // plies into that game and 5-19% more time.
    int cutoffSteps = 50;
    // With several threads, all work on the same question and a thread
    // puts off the moves whose positions another is searching, while the
    // pawns have at least this many steps left; deeper, marking them costs
    // more than the work it shares out.
    int shareSteps = 40;
    // The root is asked first whether it at least draws, then whether it
    // wins: faster where the side to move does not win (see the solver).
    bool drawFirst = false;
    // Within this many plies of the root, and while the pawns have at least
    // `engineOrderSteps` steps left, the moves of the side to move at the
    // root are tried in the order of the engine's scores from a search of
    // `engineOrderDepth` plies after each (0 plies: never). A position 4
    // plies into a real game solved in 189 s instead of 337 s (347 M nodes
    // instead of 649 M); deeper searches or more plies cost more time than
    // the nodes they saved, and near the end of the game, where subtrees
    // are small, the searches cost more than they save. The other side's
    // moves, which refute the root side's tries where the root is not won,
    // go in the order of the fewest replies: ordered by the engine, lost
    // positions 4 to 6 plies into real games took 2.5 to 3 times as long,
    // and the position after 1.b4 b5 2.f4 68 s instead of 46 s, while won
    // ones gained 5-7%.
    // The root's first tries decide most of a solve's size (after 1.a4 c5
    // 2.f4 d6, five moves that fail took 172 M of its 244 M nodes before
    // the one that wins), but the engine cannot tell them apart: all but a
    // few moves score within 10 centipawns of each other, even after
    // searches of 8 plies. Searches of 8 and 6 plies at the root side's
    // first two turns happened to put a winning move first there and two
    // plies on (4.1 and 2.1 times fewer nodes) and after 1.b4 b5 2.g4 (3.2
    // times), and later after 1.b4 b5 (1.35 times more) and 1.c4 c5 (over
    // 1.6 times more), and within 15% either way on five other positions:
    // chance, not knowledge, so left out. So were searches of 5 plies at
    // both sides' turns within 6 plies of the root: after 1.a4 c5 2.f4 d6
    // they took 5.2 times fewer nodes, and one and two plies further 1.7
    // times fewer, but on 31 positions 5 to 7 random plies from the start
    // only 2% fewer in all, each from 83% fewer to 48% more (4% less time
    // on 20 of them, run alternately with these searches), and after 1.b4
    // 1.81 G nodes and 853 s instead of 1.78 G and 897 s: a few percent in
    // all, too little to trust where each position's time is luck.
    // Without the engine's order, 1.a4 c5 2.f4 d6 took 77 M nodes and 36 s
    // instead of 107 M and 49 s, but one ply further 57 M instead of 50 M,
    // and after 1.b4, where every move of the root side must be refuted,
    // 580 s for the first question (8 GiB table) against 512 s with it the
    // same day (16 GiB), and more than 922 s in all, with 9 of the second
    // question's 16 root moves done. Even where the order cannot shorten
    // the proof, the engine's first tries, refuted first, seem to leave
    // entries in the table that refute the others sooner. Within 16 plies
    // instead of 12, 1.b4 took 1.59 G nodes instead of 1.78 G, but 881 s
    // (524 s and 357 s): the searches cost what the nodes saved.
    int engineOrderPlies = 12;
    int engineOrderDepth = 2;
    int engineOrderSteps = 60;
    // The engine's order costs more than it saves in a small solve, so a
    // solve starts in the generator's order and asks its question again
    // with the engine's once a thread has searched this many nodes (0: with
    // the engine's from the start); what it proved meanwhile stays in the
    // table. Positions 12 plies into a real game solved 45% faster without
    // the engine's order, in under this many nodes; at 8 and 10 plies the
    // restart costs 5-10%.
    std::uint64_t engineOrderAfter = 500'000;
};

// Where a long solve stands, for a progress line.
struct SolveProgress {
    std::uint64_t nodes = 0;
    double seconds = 0;
    const char* phase = "";  // what the first thread is proving
    int rootMove = 0;        // its root move in hand, from 1
    int rootMoves = 0;
    int lowerBound = LOSS;   // proven so far: the value lies in [lower, upper]
    int upperBound = WIN;
};

struct SolveResult {
    // False when the solve was stopped before the value was proven: `value`
    // then means nothing, and `lower`..`upper` is what had been proven.
    bool complete = true;
    int lower = LOSS;
    int upper = WIN;
    int value = DRAW;
    Move best = NO_MOVE;  // NO_MOVE when the game has ended or no move is left
    std::uint64_t nodes = 0;
    double seconds = 0;
};

class Solver {
public:
    Solver(SolveTable& table, const SolveOptions& options);

    // The value of `pos` for its side to move. A finished game (isGameOver)
    // is a loss; a side to move with pawns and no move, a draw. `progress`,
    // when set, is called about every `interval` seconds during the solve.
    // `stop`, when set, is looked at as often: once it is true the solve
    // ends unfinished. Everything a stopped solve left in the table is
    // proven, so a later solve can go on from it.
    SolveResult solve(const Position& pos,
                      const std::function<void(const SolveProgress&)>& progress = {},
                      double interval = 2.0, const std::function<bool()>& stop = {});

    // The length of the rest of the game in plies under best play, for a
    // position whose proven `value` is a win (the shortest win) or a loss
    // (the longest loss); 0 for a finished game. Found by deepening a
    // search of "won within d plies", which the table's proven values
    // prune; -1 for a draw, or when `nodeBudget` nodes did not settle it.
    // `move`, when given, receives a move that keeps that distance: the
    // fastest win or the longest resistance.
    int distance(const Position& pos, int value, std::uint64_t nodeBudget, Move* move = nullptr) const;

private:
    SolveTable& table_;
    SolveOptions options_;
};

// "win", "draw" or "loss".
const char* valueName(int value);
