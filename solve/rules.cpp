#include "solve/rules.h"

#include <bit>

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
// The count is careful, not exact: where it falls short the runner's side
// most often wins all the same, and an exact count, trying every way the
// side could block itself in, spares only the cheapest nodes.
bool hasMovesToSpare(const Position& pos, int side, int n, int runner) {
    if (n <= 0) return true;
    const Bitboard own = pos.pawns[side], enemy = pos.pawns[side ^ 1] ^ squareBit(runner);
    // The squares a pawn of `side` walks onto with nothing to take on the
    // way: empty, with no enemy pawn beside, and short of the last rank (a
    // pawn that got there would promote, which the caller has ruled out).
    const Bitboard open = ~(own | enemy) & ~besideSquares(enemy) & (side == WHITE ? rankSpan(2, 6) : rankSpan(1, 5));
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
    if (b & besideSquares(squaresAbove(w))) return NOT_SEPARATED;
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

int stepsLeft(const Position& pos) {
    // A pawn on relative rank r has 7 - r steps to make. Summed square by
    // square: counting bits would call a library routine on machines built
    // without the popcount instruction, and this runs at every node.
    int steps = 0;
    forEachSquare(pos.pawns[WHITE], [&](int sq) { steps += 7 - rankOf(sq); });
    forEachSquare(pos.pawns[BLACK], [&](int sq) { steps += rankOf(sq); });
    return steps;
}

bool canArise(const Position& pos, const char*& why) {
    if ((pos.pawns[WHITE] | pos.pawns[BLACK]) == 0) {
        why = "there are no pawns on the board";
        return false;
    }
    const Bitboard promoted = (pos.pawns[WHITE] & rankMask(PROMOTION_RANK[WHITE])) |
                              (pos.pawns[BLACK] & rankMask(PROMOTION_RANK[BLACK]));
    if (promoted & (promoted - 1)) {
        why = "more than one pawn has reached its last rank";
        return false;
    }
    return true;
}
