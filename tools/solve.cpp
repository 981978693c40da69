#include "tools/solve.h"

#include <bit>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "board/gameresult.h"
#include "board/movegen.h"
#include "board/perft.h"
#include "search/search.h"
#include "search/transposition.h"

namespace {

// The rank of `sq` counted from `side`'s first rank: its start rank is 1,
// its last rank 7.
constexpr int relativeRank(int sq, int side) { return side == WHITE ? rankOf(sq) : 7 - rankOf(sq); }
// The rank of the board that is `side`'s relative rank `r`.
constexpr int relativeToRank(int r, int side) { return side == WHITE ? r : 7 - r; }

constexpr Bitboard fileMask(int file) { return 0x0101010101010101ULL << file; }

// Threads share out the work of a node only this near the root (and while
// the pawns have `shareSteps` steps left): deeper, the subtrees are too
// small to be worth marking.
constexpr int SHARE_PLIES = 20;
// Positions being searched, for the threads to keep out of each other's way.
constexpr std::size_t BUSY_SLOTS = 1u << 16;
// The weight of each reply a move leaves the other side in its order, against
// the generator's scores (200 a rank a step goes further up): of 100, 200,
// 400 and 1000, 400 solved positions 4 to 8 plies into real games fastest.
constexpr int REPLY_WEIGHT = 400;
// The engine's table for ordering moves: small, as its searches are short.
constexpr std::uint32_t ENGINE_TABLE_ENTRIES = 1u << 16;

}  // namespace

bool promotesNext(const Position& pos) {
    return (pos.pawns[pos.side] & rankMask(LAST_BUT_ONE_RANK[pos.side])) != 0;
}

bool losesToPromotion(const Position& pos) {
    const int o = pos.side ^ 1;
    return (pos.pawns[o] & rankMask(LAST_BUT_ONE_RANK[o])) != 0 && !promotesNext(pos);
}

namespace {

// For each side and square of a pawn of that side on relative ranks 2 to 6:
// the squares from which an enemy pawn could ever stand beside and ahead of
// it or in its way. An enemy pawn
// d files away needs d - 1 captures to reach a neighbouring file, losing a
// rank with each, so it is harmless when it would arrive there no further up
// than the pawn stands now.
struct RunnerMasks {
    Bitboard danger[2][64] = {};
    constexpr RunnerMasks() {
        for (int side = 0; side < 2; ++side) {
            for (int sq = 0; sq < 64; ++sq) {
                const int f = fileOf(sq), r = relativeRank(sq, side);
                if (r < 1 || r > 6) continue;
                for (int e = 0; e < 64; ++e) {
                    const int d = fileOf(e) > f ? fileOf(e) - f : f - fileOf(e);
                    const int er = relativeRank(e, side);
                    if (er - (d > 1 ? d - 1 : 0) > r) danger[side][sq] |= Bitboard{1} << e;
                }
            }
        }
    }
};

constexpr RunnerMasks RUNNER_MASKS{};

// Where pawns of `side` standing on `from` can be after one move of each,
// while the other side's pawns `fixed` stand still: a step or double step
// onto squares they leave empty, or a capture of one of them. A pawn's own
// side is not in its way here, which only ever adds squares.
Bitboard oneMoveOn(Bitboard from, int side, Bitboard fixed) {
    const Bitboard start = rankMask(START_RANK[side]);
    if (side == WHITE) {
        const Bitboard step = (from << 8) & ~fixed;
        return step | (((step & (start << 8)) << 8) & ~fixed) |
               ((((from & NOT_FILE_A) << 7) | ((from & NOT_FILE_H) << 9)) & fixed);
    }
    const Bitboard step = (from >> 8) & ~fixed;
    return step | (((step & (start >> 8)) >> 8) & ~fixed) |
           ((((from & NOT_FILE_A) >> 9) | ((from & NOT_FILE_H) >> 7)) & fixed);
}

// Every square the pawns `pawns` of `side` can ever stand on so.
Bitboard reachOf(Bitboard pawns, int side, Bitboard fixed) {
    Bitboard reach = pawns, frontier = pawns;
    while (frontier != 0) {
        const Bitboard next = oneMoveOn(frontier, side, fixed);
        frontier = next & ~reach;
        reach |= next;
    }
    return reach;
}

// Whether one of `pawns` (of `side`) can reach its last rank within `n`
// moves so.
bool promotesWithin(Bitboard pawns, int side, Bitboard fixed, int n) {
    const Bitboard last = rankMask(PROMOTION_RANK[side]);
    for (int t = 0; t < n && pawns != 0; ++t) {
        pawns = oneMoveOn(pawns, side, fixed);
        if (pawns & last) return true;
    }
    return false;
}

// For each side and square: the squares on its file and the neighbouring
// ones further up than it, from where an enemy pawn could block a pawn of
// that side walking up its file, take it, or take it en passant after a
// double step.
struct ZoneMasks {
    Bitboard zone[2][64] = {};
    constexpr ZoneMasks() {
        for (int side = 0; side < 2; ++side)
            for (int sq = 0; sq < 64; ++sq)
                for (int e = 0; e < 64; ++e) {
                    const int d = fileOf(e) > fileOf(sq) ? fileOf(e) - fileOf(sq) : fileOf(sq) - fileOf(e);
                    if (d <= 1 && relativeRank(e, side) > relativeRank(sq, side)) zone[side][sq] |= Bitboard{1} << e;
                }
    }
};
constexpr ZoneMasks ZONE_MASKS{};

// Every square above a pawn of `b` on its file, and every square below.
constexpr Bitboard squaresAbove(Bitboard b) {
    b |= b << 8;
    b |= b << 16;
    b |= b << 32;
    return b << 8;
}
constexpr Bitboard squaresBelow(Bitboard b) {
    b |= b >> 8;
    b |= b >> 16;
    b |= b >> 32;
    return b >> 8;
}
constexpr Bitboard NOT_A_FILE = ~fileMask(0), NOT_H_FILE = ~fileMask(7);
constexpr Bitboard besideFiles(Bitboard b) { return ((b << 1) & NOT_A_FILE) | ((b >> 1) & NOT_H_FILE); }

// The squares of `b`, counted up to `limit` at the most: the counts asked
// for are small, and a full count of bits would call a library routine on
// machines built without the popcount instruction.
int countUpTo(Bitboard b, int limit) {
    int count = 0;
    for (; b != 0 && count < limit; b &= b - 1) ++count;
    return count;
}

// The pawns of `side` with nothing in front of them on their files.
Bitboard freePawns(const Position& pos, int side) {
    const Bitboard all = pos.pawns[WHITE] | pos.pawns[BLACK];
    return pos.pawns[side] & ~(side == WHITE ? squaresBelow(all) : squaresAbove(all));
}

// The fewest moves in which one of `pawns` (of `side`) can promote, a
// double step counted as one move, whatever stands in its way: a bound no
// play beats. 99 when there are none.
int fewestMovesToPromote(Bitboard pawns, int side) {
    if (pawns == 0) return 99;
    const int top = side == WHITE ? rankOf(63 - std::countl_zero(pawns)) : 7 - rankOf(std::countr_zero(pawns));
    return top == 1 ? 5 : 7 - top;
}

// The fewest moves in which a pawn of `side` walks to its last rank while
// nothing the other side does can stop or take it, its side moving nothing
// else: its file ahead is empty and no enemy pawn can ever come beside and
// ahead of it (2 to 5, and its square in `square`; 0 when no pawn is sure).
// It says nothing of the race or of the other side's moves.
int unstoppableMoves(const Position& pos, int side, int* square) {
    const Bitboard own = pos.pawns[side], enemy = pos.pawns[side ^ 1];
    // Only a pawn with nothing in front of it on its file can be one; in a
    // crowded position there is none, and this costs two fills.
    const Bitboard free = freePawns(pos, side) & ~rankMask(LAST_BUT_ONE_RANK[side]);
    // Where the enemy pawns can ever stand, made once for all the pawns
    // that need it. Each of those stands still while another runs, and the
    // runner itself changes nothing: an enemy pawn could take it only from
    // where the runner is in danger already, and none can ever stand ahead
    // of it on its file for it to be in the way.
    Bitboard reach = 0;
    bool reached = false;
    const auto sure = [&](int sq) {
        // The enemy pawns that could get there if they could take wherever
        // they liked; most often one stands there already. The rest must
        // take their way there, and the pawns they would take stand still.
        const Bitboard near = enemy & RUNNER_MASKS.danger[side][sq];
        if (near == 0) return true;
        Bitboard zone = ZONE_MASKS.zone[side][sq];
        // With the pawn's side to move, one just beside and ahead of it is
        // passed at once; one that comes there later finds it gone.
        int lowest = relativeRank(sq, side) + 1;
        if (side == pos.side) zone &= ~rankMask(relativeToRank(lowest++, side));
        if ((enemy & zone) != 0) return false;
        if (!reached) {
            reach = reachOf(enemy, side ^ 1, own);
            reached = true;
        }
        // An enemy pawn that could get there must get there in time: after
        // t moves of each side the pawn has gone t ranks further up, and the
        // enemy pawn must then stand beside and ahead of it still. Where it
        // can stand after t moves, waiting allowed, is checked against the
        // zone without its t lowest ranks.
        Bitboard layer = near;
        while ((reach & zone) != 0) {
            zone &= ~rankMask(relativeToRank(lowest++, side));
            layer |= oneMoveOn(layer, side ^ 1, own);
            if ((layer & zone) != 0) return false;
        }
        return true;
    };
    // The pawns closest to promotion are looked at first, the lowest square
    // first among equals: the first that is sure to make it is the runner,
    // and the others need no look. (From its start rank a pawn needs five
    // moves, as from the rank above.)
    for (int k = 2; k <= 5; ++k) {
        Bitboard group = free & rankMask(relativeToRank(7 - k, side));
        if (k == 5) group |= free & rankMask(relativeToRank(1, side));
        for (; group != 0; group &= group - 1) {
            const int sq = std::countr_zero(group);
            if (sure(sq)) {
                *square = sq;
                return k;
            }
        }
    }
    return 0;
}

// Whether `side` is sure to have a move at each of its next `n` turns,
// whatever it plays, while the other side moves nothing but its runner on
// `runner`, which never comes near these pawns: none can come beside and
// ahead of it to take it, and it is in no pawn's way. The side may well try
// to block itself in, for a draw. Each of its pawns has room to walk so
// many moves up its file: the empty squares ahead of it, one fewer from its
// start rank, since a double step spends two squares on one move. It counts
// only as far as no pawn of the other side stands where it could take one,
// or the side could take it off its file and leave the room unused. Every
// move of the side uses up at most one of these moves in all: a pawn of its
// own that takes its way into another's room lands where a pawn of the
// other side stood, beyond that room, and a pawn taken only ever makes
// room. So while they add up to n, the side always has a move.
// The count is careful: where it falls short, the runner's side most often
// wins all the same (92 of 95 such positions sampled from a solve 6 plies
// into a real game; and the other side's runner wins 71 of 97). Counted
// exactly instead, by trying every way the side could block itself in, it
// saved 16-20% of the nodes 5 to 8 plies into that game, but no time: the
// nodes saved are the cheapest ones, a move or two before a runner's rule
// settles them.
bool hasMovesToSpare(const Position& pos, int side, int n, int runner) {
    if (n <= 0) return true;
    const Bitboard own = pos.pawns[side], enemy = pos.pawns[side ^ 1] ^ squareBit(runner);
    // The squares a pawn of `side` walks onto with nothing to take on the
    // way: empty, with no enemy pawn beside, and short of the last rank (a
    // pawn that got there would promote, which the caller has ruled out).
    const Bitboard open = ~(own | enemy) & ~besideFiles(enemy) & (side == WHITE ? rankSpan(2, 6) : rankSpan(1, 5));
    const auto ahead = [side](Bitboard b) { return side == WHITE ? b << 8 : b >> 8; };
    // The pawns are walked up together, a square at a time, each counting
    // a move while it has room; a pawn on its start rank with room for two
    // squares saves a move on them.
    const int needed = n + countUpTo(ahead(ahead(own & rankMask(START_RANK[side])) & open) & open, 8);
    int moves = 0;
    for (Bitboard walked = ahead(own) & open; walked != 0; walked = ahead(walked) & open) {
        moves += countUpTo(walked, needed - moves);
        if (moves >= needed) return true;
    }
    return false;
}

}  // namespace

namespace {

// The runner rule of the side to move: WIN with the runner's moves in `k`,
// DRAW when the other side may run out of moves on the way (k is then 0),
// LOSS when nothing is known.
int runnerRule(const Position& pos, int& k) {
    const int s = pos.side, o = s ^ 1;
    int runner = NO_SQUARE;
    k = unstoppableMoves(pos, s, &runner);
    if (k == 0) return LOSS;
    // The runner promotes at its k-th move; the other side replies k - 1
    // times in between and must neither promote first nor run out of moves.
    // The count of ranks alone most often settles the first; else the
    // pawns that stand in the other side's way are counted too.
    if (fewestMovesToPromote(pos.pawns[o], o) < k &&
        promotesWithin(pos.pawns[o], o, pos.pawns[s] ^ squareBit(runner), k - 1)) {
        k = 0;
        return LOSS;
    }
    if (!hasMovesToSpare(pos, o, k - 1, runner)) {
        k = 0;
        return DRAW;
    }
    return WIN;
}

}  // namespace

int runnerMoves(const Position& pos) {
    int k = 0;
    runnerRule(pos, k);
    return k;
}

int boundWithRunner(const Position& pos) {
    int k = 0;
    return runnerRule(pos, k);
}

int boundAgainstRunner(const Position& pos) {
    const int s = pos.side, o = s ^ 1;
    int runner = NO_SQUARE;
    const int k = unstoppableMoves(pos, o, &runner);
    // The other side's runner promotes at its k-th move, after the side to
    // move has made k: unless the side to move promotes within them it
    // cannot win (the runner cannot be taken, and the other side never runs
    // out of moves while it can step), and it loses unless it runs out of
    // moves itself. An en-passant capture open now lands where no pawn
    // stood, which the count of the pawns in the way does not know: then
    // the count of ranks alone decides.
    if (k == 0) return WIN;
    if (fewestMovesToPromote(pos.pawns[s], s) <= k &&
        (pos.epSquares[pos.ply] != NO_SQUARE ||
         promotesWithin(pos.pawns[s], s, pos.pawns[o] ^ squareBit(runner), k)))
        return WIN;
    return hasMovesToSpare(pos, s, k, runner) ? LOSS : DRAW;
}

namespace {

// The moves `side` needs, at the fewest, until none of its pawns can move,
// when no pawn of either side can ever take (see separatedValue) and the
// other side leaves its own pawns where they are. Every pawn of `side` walks
// up to the pawn in front of it on its file, and the one on its start rank
// may save a move with a double step. -1 when a pawn of `side` has nothing
// in front: it can always move.
int movesUntilBlocked(const Position& pos, int side) {
    const Bitboard own = pos.pawns[side], other = pos.pawns[side ^ 1];
    int moves = 0;
    for (int f = 0; f < 8; ++f) {
        // Walking the file from the side's last rank back to its first:
        // `slot` is where the next pawn of the side comes to rest.
        int slot = -1;
        for (int r = 6; r >= 1; --r) {
            const int sq = (side == WHITE ? r : 7 - r) * 8 + f;
            if (other & squareBit(sq)) {
                slot = r - 1;
            } else if (own & squareBit(sq)) {
                if (slot < 0) return -1;
                const int travel = slot - r;
                moves += travel - (r == 1 && travel >= 2 ? 1 : 0);
                --slot;
            }
        }
    }
    return moves;
}


}  // namespace

int separatedValue(const Position& pos) {
    const Bitboard w = pos.pawns[WHITE], b = pos.pawns[BLACK];
    if (w == 0 || b == 0 || pos.epSquares[pos.ply] != NO_SQUARE) return NOT_SEPARATED;
    // A capture needs a black pawn on a file beside a white one and above
    // it; white pawns only climb and black ones only descend, and files
    // change only by capturing, so once there is none there never is.
    if (b & besideFiles(squaresAbove(w))) return NOT_SEPARATED;
    const int s = pos.side, o = s ^ 1;
    const int mine = fewestMovesToPromote(freePawns(pos, s), s);
    const int theirs = fewestMovesToPromote(freePawns(pos, o), o);
    // The side with the faster free pawn (the side to move on a tie, as it
    // moves first) promotes by walking it, unless the other side is left
    // without a move first; a side can always move while it has a free
    // pawn, and a side without one can choose to block itself in as fast as
    // it likes. Without a free pawn on either side nobody ever promotes.
    if (mine <= theirs && mine < 99) {
        const int blocked = movesUntilBlocked(pos, o);
        return blocked < 0 || blocked >= mine - 1 ? WIN : DRAW;
    }
    if (theirs < 99) {
        const int blocked = movesUntilBlocked(pos, s);
        return blocked < 0 || blocked >= theirs ? LOSS : DRAW;
    }
    return DRAW;
}

namespace {

// The steps all pawns still have to make to promote, a double step counted
// as two: a bound on the length of the rest of the game.
int stepsLeft(const Position& pos) {
    // A pawn on relative rank r has 7 - r steps to make. Summed square by
    // square: counting bits would call a library routine on machines built
    // without the popcount instruction, and this runs at every node.
    int steps = 0;
    forEachSquare(pos.pawns[WHITE], [&](int sq) { steps += 7 - rankOf(sq); });
    forEachSquare(pos.pawns[BLACK], [&](int sq) { steps += rankOf(sq); });
    return steps;
}

}  // namespace

const char* valueName(int value) { return value > 0 ? "win" : value < 0 ? "loss" : "draw"; }

namespace {

// What the threads of one solve share besides the table: the stop, the
// root's bounds proven so far, and the positions being searched at this
// moment.
struct Shared {
    std::atomic<bool> stop{false};
    RootBounds bounds;
    std::unique_ptr<std::atomic<std::uint64_t>[]> busy;
    explicit Shared(int threads) {
        if (threads < 2) return;
        busy = std::make_unique<std::atomic<std::uint64_t>[]>(BUSY_SLOTS);
        for (std::size_t i = 0; i < BUSY_SLOTS; ++i) busy[i].store(0, std::memory_order_relaxed);
    }
};

class Worker {
public:
    Worker(const Position& root, SolveTable& table, const SolveOptions& options, Shared& shared,
           int id)
        : pos_(root), table_(table), options_(options), shared_(shared), id_(id),
          rootPly_(root.ply), phase_(options.drawFirst ? 1 : 0) {
        if (options_.engineOrderPlies > 0) {
            engine_ = std::make_unique<SearchContext>();
            initSearchContext(*engine_);
            engine_->print = nullptr;
            engine_->tt = createTT(ENGINE_TABLE_ENTRIES);
            engine_->limits = depthOnly(options_.engineOrderDepth, engineClock_);
            engineOn_ = engine_->tt != nullptr && options_.engineOrderAfter == 0;
            if (engine_->tt == nullptr) engine_.reset();
        }
    }
    ~Worker() {
        if (engine_ && engine_->tt) releaseTT(engine_->tt);
    }
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    // The value of the root: a null window above the draw ("is it a
    // win?"), then, unless that settled it, one below ("is it at least a
    // draw?"), or the other way round with `drawFirst`. All threads ask the
    // same question at once and share out its nodes; the first to answer it
    // moves them all on to the next. False when stopped.
    // A win is proven by the first question alone and a loss by the second
    // alone; the other question's proof does little for it. Asked the other
    // way round, the losses among positions 1 to 12 plies into real games
    // took 15-43% fewer nodes (after 1.b4, 2.84 G nodes and 1133 s on one
    // thread instead of 4.03 G and 1596 s, before the runner rules counted
    // the pawns that stand still) and the wins 14-88% more; with those
    // rules, losses 3-33% less time (1.b4 543 s instead of 806 s) and wins
    // 25-38% more. On 31 positions 5 to 7 random plies from the start (1 M to
    // 146 M nodes each; 17 won, 10 lost, 4 drawn), asked the other way round
    // they took 9.5% more time in all: the losses 25% less, the draws 8% less,
    // the wins 33% more. Asking first whether the engine's first root move wins
    // (or its first three), then the rest the other way round, came out even.
    // Nor did solving the root's first move before the root, and asking the
    // draw first wherever that move lost: on 23 of those positions, the
    // losses 16% less time, the draws 11% less, the wins 36% more (one 65%
    // more) and all 15% more, with 1.b4 in 485 s instead of 697 s.
    // Nothing tells a win from a loss beforehand (the engine's scores are flat,
    // 0 to 4 centipawns after searches of 13 to 15 plies from the first moves),
    // and the side to move needs only one move that wins, so the win goes
    // first: after White's first move, Black to move wins in twelve of the
    // sixteen positions. A user who expects a loss or a draw, as in checking
    // a claim, says so (`drawFirst`), and the draw goes first. Nor does one
    // search of the whole window answer both at once for less: 2 to 38% more
    // nodes 5 to 8 plies into a real game.
    bool solveRoot(int& value) {
        steps_[rootPly_] = stepsLeft(pos_);
        for (int q = 0; q < 2; ++q) {
            question_ = options_.drawFirst ? 1 - q : q;
            if (shared_.bounds.answered(question_)) continue;
            const bool askWin = question_ == 0;
            phase_.store(askWin ? 0 : 1, std::memory_order_relaxed);
            const int v = askWin ? search(DRAW, WIN) : search(LOSS, DRAW);
            if (shared_.stop.load()) return false;
            if (restart_) {
                // The solve has outgrown the generator's order: the
                // question again, with the engine's, from all that the
                // table holds now.
                restart_ = aborted_ = false;
                engineOn_ = true;
                --q;
                continue;
            }
            if (aborted_) {
                // Another thread answered this question first.
                aborted_ = false;
                continue;
            }
            shared_.bounds.answer(question_, v);
            if (shared_.bounds.settled()) break;
        }
        value = shared_.bounds.lower.load();
        return shared_.bounds.settled();
    }

    // A root move that keeps `value`, proved again through the table.
    Move bestMove(int value) {
        steps_[rootPly_] = stepsLeft(pos_);
        MoveList& list = pos_.moveLists[pos_.ply];
        generateMoves(pos_);
        if (list.count == 0) return NO_MOVE;
        if (promotesNext(pos_)) {
            for (std::uint32_t i = 0; i < list.count; ++i)
                if (relativeRank(moveTo(list.moves[i].move), pos_.side) == 7) return list.moves[i].move;
        }
        if (options_.againstPromotion && losesToPromotion(pos_)) return list.moves[0].move;
        // The move the table holds for the root is the one that proved a
        // bound last, and most often the one sought: tried first, it is
        // proved again from the table at once, where a move that the solve
        // never looked at would need a proof of its own.
        const SolveKey key = keyOf();
        SolveEntry entry;
        if (table_.probe(key, entry) && entry.from != NO_SQUARE) {
            const int from = key.mirrored ? mirrorSquare(entry.from) : entry.from;
            const int to = key.mirrored ? mirrorSquare(entry.to) : entry.to;
            for (std::uint32_t i = 1; i < list.count; ++i)
                if (moveFrom(list.moves[i].move) == from && moveTo(list.moves[i].move) == to)
                    std::swap(list.moves[0], list.moves[i]);
        }
        for (std::uint32_t i = 0; i < list.count; ++i) {
            const ScoredMove m = list.moves[i];
            play(m);
            bool keeps = true;
            if (value == WIN) keeps = search(LOSS, DRAW) < DRAW;
            else if (value == DRAW) keeps = search(DRAW, WIN) < WIN;
            unmakeMove(pos_);
            if (keeps) return m.move;
        }
        return list.moves[0].move;
    }

    std::uint64_t nodes() const { return published_.load(std::memory_order_relaxed); }
    std::uint64_t finalNodes() const { return nodes_; }
    void fill(SolveProgress& p) const {
        p.phase = phase_.load(std::memory_order_relaxed) == 0 ? "testing for a win"
                                                              : "testing for at least a draw";
        p.rootMove = rootMove_.load(std::memory_order_relaxed);
        p.rootMoves = rootMoves_.load(std::memory_order_relaxed);
    }

private:
    SolveKey keyOf() const {
        const Bitboard w = pos_.pawns[WHITE], b = pos_.pawns[BLACK];
        const int ep = pos_.epSquares[pos_.ply];
        if (options_.mirror) return canonicalKey(w, b, pos_.side, ep);
        return {w, b, pos_.side, ep, false};
    }

    int search(int alpha, int beta) {
        if ((++nodes_ & 1023) == 0) {
            published_.store(nodes_, std::memory_order_relaxed);
            if (shared_.stop.load(std::memory_order_relaxed) || shared_.bounds.answered(question_))
                aborted_ = true;
        }
        if (!engineOn_ && nodes_ >= options_.engineOrderAfter && engine_) restart_ = aborted_ = true;
        if (aborted_) return DRAW;
        const int s = pos_.side;
        if (promotesNext(pos_)) return WIN;
        if (pos_.pawns[s] == 0) return LOSS;

        // The exact rules come before the table: they settle about a
        // quarter of all nodes, and a probe that leaves the cache costs more
        // than all of them together (positions 6 to 8 plies into real games
        // solved about 10% faster so, with the same nodes). The parent may
        // have found already that none applies. The entry is asked for
        // first all the same, so that its memory load runs while the rules
        // and the move generator work: positions 4 to 6 plies into real
        // games solved 4-10% faster, with the same nodes.
        // Asked for still earlier, by the parent while it searched the
        // sibling before, it gained nothing; nor did leaving the table out
        // where few steps are left: below 28 there are hardly any nodes,
        // and below 36 or 40, 17% or 44% more nodes took 4-25% more time.
        const SolveKey key = keyOf();
        const std::uint64_t bucket = table_.bucketOf(key);
        table_.prefetch(bucket);
        int ruleLower = LOSS, ruleUpper = WIN;
        if (!noRules_[pos_.ply] && ruleBounds(ruleLower, ruleUpper)) {
            if (ruleLower == ruleUpper || ruleLower >= beta) return ruleLower;
            if (alpha >= ruleUpper) return ruleUpper;
            if (beta > ruleUpper) beta = ruleUpper;
            if (alpha < ruleLower) alpha = ruleLower;
        }
        MoveList& list = pos_.moveLists[pos_.ply];
        generateMoves(pos_);
        if (list.count == 0) return DRAW;
        if (options_.againstPromotion && losesToPromotion(pos_)) return LOSS;

        SolveEntry entry;
        int tableFrom = NO_SQUARE, tableTo = NO_SQUARE;
        if (table_.probe(key, bucket, entry)) {
            if (entry.lower >= beta || entry.lower == entry.upper) return entry.lower;
            if (entry.upper <= alpha) return entry.upper;
            if (entry.lower > alpha) alpha = entry.lower;
            if (entry.upper < beta) beta = entry.upper;
            if (entry.from != NO_SQUARE) {
                tableFrom = key.mirrored ? mirrorSquare(entry.from) : entry.from;
                tableTo = key.mirrored ? mirrorSquare(entry.to) : entry.to;
            }
        }
        const std::uint64_t startNodes = nodes_;
        const bool atRoot = pos_.ply == rootPly_;
        const int steps = steps_[pos_.ply];
        const bool share = shared_.busy && pos_.ply - rootPly_ < SHARE_PLIES && steps >= options_.shareSteps;
        if (atRoot) rootMoves_.store(static_cast<int>(list.count), std::memory_order_relaxed);
        int best = LOSS - 1;
        Move bestMove = NO_MOVE;
        const int originalAlpha = alpha;

        // The table's move is tried before anything else: it proved a bound
        // here before, and most often it ends the node again at once, with
        // no need of the replies' entries or of the engine's order. Where
        // the entry proved only a draw and a win is now sought (the second
        // question after the first), the move may well only draw; tried in
        // the replies' order instead, ten lost or drawn positions 5 to 7
        // plies into random games took 1% fewer nodes in all, each within
        // 6% either way.
        std::uint32_t first = 0;
        for (std::uint32_t t = 0; t < list.count && tableFrom != NO_SQUARE; ++t) {
            const ScoredMove m = list.moves[t];
            if (moveFrom(m.move) != tableFrom || moveTo(m.move) != tableTo) continue;
            // To the front, the others keeping their order behind it.
            for (std::uint32_t j = t; j > 0; --j) list.moves[j] = list.moves[j - 1];
            list.moves[0] = m;
            if (atRoot) rootMove_.store(1, std::memory_order_relaxed);
            play(m);
            best = -searchChild(-beta, -alpha, share);
            unmakeMove(pos_);
            if (aborted_) return DRAW;
            bestMove = m.move;
            if (best >= beta) {
                store(key, bucket, best, WIN, bestMove, std::bit_width(nodes_ - startNodes));
                return best;
            }
            first = 1;
            break;
        }
        const bool engineOrder = engineOn_ && pos_.ply - rootPly_ < options_.engineOrderPlies &&
                                 (pos_.ply - rootPly_) % 2 == 0 && steps >= options_.engineOrderSteps;
        if (engineOrder) orderByEngine(list, first);

        // Enhanced transposition cutoffs: a reply already proven good
        // enough ends the node before any search; a reply already proven
        // to fail low needs no search, its bound is all it can give. The
        // entries of the replies that the rules below leave open are asked
        // for as the rules go, and read after them, all at once, so that
        // their memory loads overlap each other and the rules' work. Asked
        // for before the rules and read at once, the first of them waited
        // for memory with nothing else to do (after 1.b4 b5, with a 2 GiB
        // table, a tenth of all the time went to these reads); read after
        // the rules, 3-10% less time in all, with about the same nodes (a
        // table's cutoff and a rule's now meet in another order), and asked
        // for only where the rules leave the reply open, another 3-10%:
        // fewer loads in flight make the processor wait less to start
        // them.
        int knownUpper[MAX_MOVES];
        bool known[MAX_MOVES];
        bool noRules[MAX_MOVES];
        for (std::uint32_t i = 0; i < list.count; ++i) {
            known[i] = noRules[i] = false;
            knownUpper[i] = LOSS;
        }
        const bool cutoffs = options_.enhancedCutoffs && steps >= options_.cutoffSteps;

        // The replies looked at one by one: the exact rules end the node or
        // settle a reply as the table does (a move that lets a runner of
        // ours go is found at once, even behind a first move that needs a
        // long proof), and the moves are put in the order of the fewest
        // replies they leave the other side. Where every reply must be
        // refuted, fewer replies make a smaller proof. Positions 4 plies
        // into a real game solved in 89 s instead of 116 s, with 221 M
        // nodes instead of 354 M (8 GiB table).
        // Killer moves (the last two moves that refuted a sibling) do not
        // add to it: tried first, they took 2 to 5 times the nodes 4 to 10
        // plies into real games; worth one reply, they saved 28-31% on two
        // small positions and cost 6% on a large one, 1% more in all.
        // Nor can the rules and the counts be spared at the nodes that must
        // refute every reply, where the order does not shorten the proof:
        // left out at every other ply (either parity), positions 5 and 6
        // plies into a real game took 61-94% more nodes and 23-52% more
        // time, as each reply then meets its own rules only after makeMove
        // and the move generator.
        const bool replyOrder = options_.replyOrder && !engineOrder && steps >= options_.cutoffSteps;
        if (cutoffs || replyOrder) {
            for (std::uint32_t i = first; i < list.count; ++i) {
                const Move m = list.moves[i].move;
                peek(m);
                int lower = LOSS, upper = WIN;
                const bool ruled = cutoffs && replyRuleBounds(lower, upper);
                const int replies = replyOrder && !ruled ? countMoves(pos_) : 0;
                unpeek(m);
                if (cutoffs && !ruled) noRules[i] = true;
                if (ruled && -upper >= beta) {
                    store(key, bucket, -upper, WIN, m, 0);
                    return -upper;
                }
                if (ruled && -lower <= alpha) {
                    known[i] = true;
                    knownUpper[i] = -lower;
                    list.moves[i].score = -30000;
                    continue;
                }
                list.moves[i].score = static_cast<std::int16_t>(list.moves[i].score - REPLY_WEIGHT * replies);
                if (cutoffs) {
                    // Made more cheaply, with the board's mirror image and the
                    // replies' shared block worked out once for the node, the
                    // keys saved no time: this waits on its loads, not on its
                    // arithmetic.
                    childKeys_[pos_.ply][i] = keyAfter(pos_, m, options_.mirror);
                    childBuckets_[pos_.ply][i] = table_.bucketOf(childKeys_[pos_.ply][i]);
                    table_.prefetch(childBuckets_[pos_.ply][i]);
                }
            }
        }
        // The open replies' entries, read now that their loads have had the
        // rules' time to arrive.
        if (cutoffs) {
            const SolveKey* childKeys = childKeys_[pos_.ply];
            const std::uint64_t* childBuckets = childBuckets_[pos_.ply];
            for (std::uint32_t i = first; i < list.count; ++i) {
                if (known[i]) continue;
                SolveEntry child;
                if (!table_.probe(childKeys[i], childBuckets[i], child)) continue;
                if (-child.upper >= beta) {
                    store(key, bucket, -child.upper, WIN, list.moves[i].move, 0);
                    return -child.upper;
                }
                if (-child.lower <= alpha) {
                    known[i] = true;
                    knownUpper[i] = -child.lower;
                    list.moves[i].score = -30000;
                }
            }
        }

        // Moves whose positions another thread is searching are put off to
        // a second pass, by when that thread has most often stored their
        // values; the first move is always searched, so that every thread
        // goes down to where there is work to share.
        // (Indices into the list, which no longer changes at or before the
        // move in hand.)
        std::uint8_t deferred[MAX_MOVES];
        std::uint32_t deferredCount = 0;
        for (std::uint32_t i = first; i < list.count; ++i) {
            // The best-scored of the rest, the earliest of equals.
            std::uint32_t pick = i;
            for (std::uint32_t j = i + 1; j < list.count; ++j)
                if (list.moves[j].score > list.moves[pick].score) pick = j;
            const ScoredMove m = list.moves[pick];
            list.moves[pick] = list.moves[i];
            list.moves[i] = m;
            std::swap(known[pick], known[i]);
            std::swap(noRules[pick], noRules[i]);
            std::swap(knownUpper[pick], knownUpper[i]);
            if (known[i]) {
                if (knownUpper[i] > best) {
                    best = knownUpper[i];
                    bestMove = m.move;
                }
                continue;
            }
            if (atRoot) rootMove_.store(static_cast<int>(i + 1), std::memory_order_relaxed);

            play(m);
            if (share && i > 0 && isBusy()) {
                unmakeMove(pos_);
                deferred[deferredCount++] = static_cast<std::uint8_t>(i);
                continue;
            }
            noRules_[pos_.ply] = noRules[i];
            const int v = -searchChild(-beta, -(best > alpha ? best : alpha), share);
            noRules_[pos_.ply] = false;
            unmakeMove(pos_);
            if (aborted_) return DRAW;
            if (v > best) {
                best = v;
                bestMove = m.move;
                if (best >= beta) break;
            }
        }
        for (std::uint32_t i = 0; i < deferredCount && best < beta; ++i) {
            const ScoredMove m = list.moves[deferred[i]];
            play(m);
            const int v = -searchChild(-beta, -(best > alpha ? best : alpha), share);
            unmakeMove(pos_);
            if (aborted_) return DRAW;
            if (v > best) {
                best = v;
                bestMove = m.move;
            }
        }
        const int work = std::bit_width(nodes_ - startNodes);
        if (best >= beta) store(key, bucket, best, WIN, bestMove, work);
        else if (best <= originalAlpha) store(key, bucket, LOSS, best, bestMove, work);
        else store(key, bucket, best, best, bestMove, work);
        return best;
    }

    // Bounds of the value of the side to move from the exact rules that
    // the search asks before the table: true when one applies, and then
    // the value is settled unless only a runner bounds it, the side's own
    // from below or the other side's from above.
    bool ruleBounds(int& lower, int& upper) const {
        lower = LOSS;
        upper = WIN;
        if (options_.runner) {
            lower = boundWithRunner(pos_);
            if (lower == WIN) {
                upper = WIN;
                return true;
            }
        }
        if (options_.separated) {
            const int v = separatedValue(pos_);
            if (v != NOT_SEPARATED) {
                lower = upper = v;
                return true;
            }
        }
        // A runner of each side at once cannot be: each would promote
        // before the other could.
        if (options_.againstRunner && lower == LOSS) upper = boundAgainstRunner(pos_);
        return lower > LOSS || upper < WIN;
    }

    // The same for a reply, with the ends of the game and the other side's
    // pawn about to promote, which the search meets before and after those
    // rules (that pawn wins unless the side to move has no move: a loss or
    // a draw).
    bool replyRuleBounds(int& lower, int& upper) const {
        if (promotesNext(pos_) || pos_.pawns[pos_.side] == 0) {
            lower = upper = promotesNext(pos_) ? WIN : LOSS;
            return true;
        }
        if (ruleBounds(lower, upper)) return true;
        if (options_.againstPromotion && losesToPromotion(pos_)) {
            lower = LOSS;
            upper = DRAW;
            return true;
        }
        return false;
    }

    // The pawns, side and en-passant square after `m`, all that the rules
    // and the move count look at, without the rest of makeMove; unpeek
    // takes it back.
    void peek(Move m) {
        const int s = pos_.side;
        if (isCapture(m)) pos_.pawns[s ^ 1] &= ~squareBit(capturedSquare(m, s));
        pos_.pawns[s] ^= squareBit(moveFrom(m)) | squareBit(moveTo(m));
        ++pos_.ply;
        pos_.epSquares[pos_.ply] = epSquareAfter(pos_, s, m);
        pos_.side = s ^ 1;
    }
    void unpeek(Move m) {
        --pos_.ply;
        pos_.side ^= 1;
        const int s = pos_.side;
        pos_.pawns[s] ^= squareBit(moveFrom(m)) | squareBit(moveTo(m));
        if (isCapture(m)) pos_.pawns[s ^ 1] |= squareBit(capturedSquare(m, s));
    }

    // Plays a move on the way down the search, and counts the steps that
    // the pawns have left after it: the steps it made and, for a capture,
    // those of the pawn it took.
    void play(const ScoredMove& m) {
        const int s = pos_.side;
        const int from = moveFrom(m.move), to = moveTo(m.move);
        int made = rankOf(to) > rankOf(from) ? rankOf(to) - rankOf(from) : rankOf(from) - rankOf(to);
        if (isCapture(m.move)) {
            const int taken = capturedSquare(m.move, s);
            made += s == WHITE ? rankOf(taken) : 7 - rankOf(taken);
        }
        makeMove(pos_, m);
        steps_[pos_.ply] = steps_[pos_.ply - 1] - made;
    }

    // The position after a move, searched with its slot in the busy list
    // taken while it is, when `share` says the node shares out its work.
    // A slot held by another position is left alone: the search goes on
    // unmarked.
    int searchChild(int alpha, int beta, bool share) {
        if (!share) return search(alpha, beta);
        const std::uint64_t hash = pos_.hashKeys[pos_.ply] | 1;
        std::atomic<std::uint64_t>& slot = shared_.busy[hash % BUSY_SLOTS];
        std::uint64_t empty = 0;
        const bool marked = slot.compare_exchange_strong(empty, hash, std::memory_order_relaxed);
        const int v = search(alpha, beta);
        if (marked) slot.store(0, std::memory_order_relaxed);
        return v;
    }

    // Whether another thread is searching the current position. A thread
    // never meets its own marks here: those are its ancestors, and no
    // position of pawn chess comes back.
    bool isBusy() const {
        const std::uint64_t hash = pos_.hashKeys[pos_.ply] | 1;
        return shared_.busy[hash % BUSY_SLOTS].load(std::memory_order_relaxed) == hash;
    }

    // Near the root a wrong first try costs a whole proof, so there the
    // moves are tried in the order of the engine's own scores from a short
    // search after each; the solve's value does not depend on it. The
    // engine's static evaluation alone ordered worse than the generator.
    void orderByEngine(MoveList& list, std::uint32_t first) {
        SearchContext& ctx = *engine_;
        for (std::uint32_t i = first; i < list.count; ++i) {
            makeMove(pos_, list.moves[i]);
            ctx.abort = false;
            ctx.rootPly = pos_.ply;
            for (auto& slots : ctx.killers) slots[0].move = slots[1].move = NO_MOVE;
            PvLine line;
            const int score = -::search(ctx, pos_, options_.engineOrderDepth, -MATE, MATE, line);
            unmakeMove(pos_);
            list.moves[i].score = static_cast<std::int16_t>(score);
        }
    }

    void store(const SolveKey& key, std::uint64_t bucket, int lower, int upper, Move m, int work) {
        int from = moveFrom(m), to = moveTo(m);
        if (isNoMove(m)) from = to = NO_SQUARE;
        else if (key.mirrored) from = mirrorSquare(from), to = mirrorSquare(to);
        table_.store(key, bucket, lower, upper, from, to, work);
    }

    Position pos_;
    SolveTable& table_;
    const SolveOptions& options_;
    Shared& shared_;
    int id_;
    int rootPly_;
    int question_ = 0;
    std::uint64_t nodes_ = 0;
    bool aborted_ = false;
    // The replies' keys for enhanced cutoffs, a row for each ply: made
    // once, as an array of keys on the stack would be at every node.
    SolveKey childKeys_[MAX_PLY][MAX_MOVES];
    std::uint64_t childBuckets_[MAX_PLY][MAX_MOVES];
    // The steps the pawns have left at each ply of the line searched.
    int steps_[MAX_PLY + 1] = {};
    // Set by the parent before searching a position whose rules it has
    // asked already, with none applying.
    bool noRules_[MAX_PLY + 1] = {};
    std::unique_ptr<SearchContext> engine_;
    bool engineOn_ = false;  // the engine orders moves near the root
    bool restart_ = false;   // the question is to be asked again with it
    Clock engineClock_{false, 0, 0};
    std::atomic<std::uint64_t> published_{0};
    std::atomic<int> phase_{0};
    std::atomic<int> rootMove_{0};
    std::atomic<int> rootMoves_{0};
};

}  // namespace

Solver::Solver(SolveTable& table, const SolveOptions& options) : table_(table), options_(options) {
    if (options_.threads < 1) options_.threads = 1;
}

SolveResult Solver::solve(const Position& root,
                          const std::function<void(const SolveProgress&)>& progress,
                          double interval, const std::function<bool()>& stop) {
    const auto start = std::chrono::steady_clock::now();
    auto elapsed = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    SolveResult result;
    if (isGameOver(root)) {
        result.value = LOSS;
        return result;
    }
    if (gameResult(root) == GameResult::DRAW) {
        result.value = DRAW;
        return result;
    }

    Shared shared(options_.threads);
    std::vector<std::unique_ptr<Worker>> workers;
    for (int i = 0; i < options_.threads; ++i)
        workers.push_back(std::make_unique<Worker>(root, table_, options_, shared, i));

    std::mutex mutex;
    std::condition_variable finished;
    int winner = -1;
    int value = DRAW;
    std::vector<std::thread> threads;
    for (int i = 0; i < options_.threads; ++i) {
        threads.emplace_back([&, i] {
            int v = DRAW;
            if (workers[static_cast<std::size_t>(i)]->solveRoot(v)) {
                std::lock_guard<std::mutex> guard(mutex);
                if (winner < 0) {
                    winner = i;
                    value = v;
                }
                shared.stop.store(true);
                finished.notify_all();
            }
        });
    }
    {
        std::unique_lock<std::mutex> guard(mutex);
        const auto step = std::chrono::duration<double>(interval);
        while (winner < 0) {
            if (finished.wait_for(guard, step, [&] { return winner >= 0; })) break;
            if (stop && stop()) {
                shared.stop.store(true);
                break;
            }
            if (progress) {
                SolveProgress p;
                for (const auto& w : workers) p.nodes += w->nodes();
                p.seconds = elapsed();
                workers[0]->fill(p);
                p.lowerBound = shared.bounds.lower.load();
                p.upperBound = shared.bounds.upper.load();
                progress(p);
            }
        }
    }
    for (std::thread& t : threads) t.join();
    for (const auto& w : workers) result.nodes += w->finalNodes();
    if (winner < 0) {
        result.complete = false;
        result.lower = shared.bounds.lower.load();
        result.upper = shared.bounds.upper.load();
        result.seconds = elapsed();
        return result;
    }

    // The move is proved again on one thread: the table now holds the
    // whole proof, so this costs little.
    Shared alone(1);
    Worker chooser(root, table_, options_, alone, 0);
    result.best = chooser.bestMove(value);
    result.nodes += chooser.finalNodes();
    result.value = result.lower = result.upper = value;
    result.seconds = elapsed();
    return result;
}

namespace {

// "Won within d plies" and "lost within d plies" by plain search, a child
// skipped where the table has proven that its value is not the one sought.
class DistanceSearch {
public:
    DistanceSearch(const Position& root, const SolveTable& table, bool mirror, std::uint64_t budget)
        : pos_(root), table_(table), mirror_(mirror), budget_(budget) {}

    Position& position() { return pos_; }
    bool exhausted() const { return exhausted_; }

    // The side to move brings the game to its own win within `plies`.
    bool winsWithin(int plies) {
        if (spend() || plies < 1) return false;
        if (promotesNext(pos_)) return true;
        if (provenNot(WIN)) return false;
        MoveList& list = pos_.moveLists[pos_.ply];
        generateMoves(pos_);
        for (std::uint32_t i = 0; i < list.count; ++i) {
            makeMove(pos_, list.moves[i]);
            const bool won = isGameOver(pos_) || losesWithin(plies - 1);
            unmakeMove(pos_);
            if (won || exhausted_) return won && !exhausted_;
        }
        return false;
    }

    // Whatever the side to move plays, the other side wins within `plies`.
    bool losesWithin(int plies) {
        if (spend()) return false;
        if (isGameOver(pos_)) return true;
        if (plies < 2 || promotesNext(pos_) || provenNot(LOSS)) return false;
        MoveList& list = pos_.moveLists[pos_.ply];
        generateMoves(pos_);
        if (list.count == 0) return false;
        for (std::uint32_t i = 0; i < list.count; ++i) {
            makeMove(pos_, list.moves[i]);
            const bool lost = !isGameOver(pos_) && winsWithin(plies - 1);
            unmakeMove(pos_);
            if (!lost || exhausted_) return false;
        }
        return true;
    }

private:
    bool spend() {
        if (++nodes_ > budget_) exhausted_ = true;
        return exhausted_;
    }

    // True when the table proves that the value of the side to move is not
    // `value` (WIN or LOSS).
    bool provenNot(int value) const {
        const Bitboard w = pos_.pawns[WHITE], b = pos_.pawns[BLACK];
        const int ep = pos_.epSquares[pos_.ply];
        const SolveKey key = mirror_ ? canonicalKey(w, b, pos_.side, ep) : SolveKey{w, b, pos_.side, ep, false};
        SolveEntry entry;
        if (!table_.probe(key, entry)) return false;
        return value == WIN ? entry.upper < WIN : entry.lower > LOSS;
    }

    Position pos_;
    const SolveTable& table_;
    bool mirror_;
    std::uint64_t budget_;
    std::uint64_t nodes_ = 0;
    bool exhausted_ = false;
};

}  // namespace

namespace {

// A root move that keeps the distance `d` found for `value`: the fastest
// win, or the move that puts off a loss longest.
Move moveAtDistance(DistanceSearch& search, int value, int d) {
    Position& pos = search.position();
    MoveList& list = pos.moveLists[pos.ply];
    generateMoves(pos);
    for (std::uint32_t i = 0; i < list.count; ++i) {
        makeMove(pos, list.moves[i]);
        const bool keeps = value == WIN ? isGameOver(pos) || search.losesWithin(d - 1)
                                        : !isGameOver(pos) && !search.winsWithin(d - 3);
        unmakeMove(pos);
        if (keeps) return list.moves[i].move;
    }
    return NO_MOVE;
}

}  // namespace

int Solver::distance(const Position& pos, int value, std::uint64_t nodeBudget, Move* move) const {
    if (move != nullptr) *move = NO_MOVE;
    if (isGameOver(pos)) return 0;
    if (value == DRAW || gameResult(pos) != GameResult::ONGOING) return -1;
    DistanceSearch search(pos, table_, options_.mirror, nodeBudget);
    // Every ply moves a pawn at least one step, so the game ends within the
    // steps left (and the stacks hold them from any reachable ply).
    const int longest = stepsLeft(pos) + 1;
    if (pos.ply + longest >= MAX_PLY) return -1;
    for (int d = value == WIN ? 1 : 2; d <= longest; d += 2) {
        const bool settled = value == WIN ? search.winsWithin(d) : search.losesWithin(d);
        if (search.exhausted()) return -1;
        if (!settled) continue;
        if (move != nullptr) *move = moveAtDistance(search, value, d);
        return search.exhausted() ? -1 : d;
    }
    return -1;
}
