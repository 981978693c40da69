#include "solve/distance.h"

#include <algorithm>
#include <chrono>

#include "board/gameresult.h"
#include "board/movegen.h"
#include "solve/rules.h"

namespace {

// The budget's clock and flag are read once in so many nodes.
constexpr std::uint64_t CHECK_NODES = 1024;
constexpr std::uint64_t DISTANCE_MIN_NODES = 1'000'000;
constexpr std::uint64_t DISTANCE_MAX_NODES = 50'000'000;

// "Won within d plies" and "lost within d plies" by plain search, a child
// skipped where the table has proven that its value is not the one sought.
class DistanceSearch {
public:
    DistanceSearch(const Position& root, const SolveTable& table, Mirroring mirroring, const SolveBudget& budget)
        : pos_(root), table_(table), mirroring_(mirroring), budget_(budget),
          start_(std::chrono::steady_clock::now()) {}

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
        ++nodes_;
        if (budget_.nodes > 0 && nodes_ > budget_.nodes) exhausted_ = true;
        if ((nodes_ & (CHECK_NODES - 1)) == 0) {
            if (budget_.cancel != nullptr && budget_.cancel->load(std::memory_order_relaxed)) exhausted_ = true;
            if (budget_.seconds > 0 &&
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count() >= budget_.seconds)
                exhausted_ = true;
        }
        return exhausted_;
    }

    // True when the table proves that the value of the side to move is not
    // `value` (WIN or LOSS).
    bool provenNot(int value) const {
        SolveEntry entry;
        if (!table_.probe(keyOf(pos_, mirroring_), entry)) return false;
        return value == WIN ? entry.upper < WIN : entry.lower > LOSS;
    }

    Position pos_;
    const SolveTable& table_;
    Mirroring mirroring_;
    SolveBudget budget_;
    std::chrono::steady_clock::time_point start_;
    std::uint64_t nodes_ = 0;
    bool exhausted_ = false;
};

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

SolveBudget distanceBudget(const SolveBudget& left, std::uint64_t solveNodes) {
    SolveBudget b = left;
    const std::uint64_t cap = std::clamp(2 * solveNodes, DISTANCE_MIN_NODES, DISTANCE_MAX_NODES);
    if (b.nodes == 0 || b.nodes > cap) b.nodes = cap;
    return b;
}

Distance findDistance(const SolveTable& table, const Position& pos, int value, Mirroring mirroring,
                      const SolveBudget& budget) {
    Distance result;
    if (isGameOver(pos)) {
        result.plies = 0;
        return result;
    }
    if (value == DRAW || gameResult(pos) != GameResult::ONGOING) return result;
    DistanceSearch search(pos, table, mirroring, budget);
    // Every ply moves a pawn at least one step, so the game ends within the
    // steps left (and the stacks hold them from any reachable ply).
    const int longest = stepsLeft(pos) + 1;
    if (pos.ply + longest >= MAX_PLY) return result;
    for (int d = value == WIN ? 1 : 2; d <= longest; d += 2) {
        const bool settled = value == WIN ? search.winsWithin(d) : search.losesWithin(d);
        if (search.exhausted()) return result;
        if (!settled) continue;
        const Move move = moveAtDistance(search, value, d);
        if (search.exhausted()) return result;
        result.plies = d;
        result.move = move;
        return result;
    }
    return result;
}
