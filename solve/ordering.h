// The solver's move order. The value of a solve never depends on it, only
// the size of its proof: where every reply must be refuted, fewer replies
// make a smaller proof, and near the root a wrong first try costs a whole
// proof.
#pragma once

#include <cstdint>
#include <memory>

#include "board/moves.h"
#include "board/position.h"

struct SearchContext;

// The weight of each reply a move leaves the other side, against the
// generator's scores (200 a rank a step goes further up): the best of 100,
// 200, 400 and 1000 on positions 4 to 8 plies into real games.
constexpr int REPLY_WEIGHT = 400;

// A move whose value is already bounded too low to matter goes last.
constexpr std::int16_t SETTLED_SCORE = -30000;

// The generator's score of a move lowered by the replies it leaves.
inline std::int16_t replyOrderScore(std::int16_t generatorScore, int replies) {
    return static_cast<std::int16_t>(generatorScore - REPLY_WEIGHT * replies);
}

// Near the root the moves are tried in the order of the engine's own scores
// from a short search after each. The engine's static evaluation alone
// ordered worse than the generator.
class EngineOrder {
public:
    // A context of its own with a small table; `ready` says whether the
    // table could be made.
    explicit EngineOrder(int depth);
    ~EngineOrder();
    EngineOrder(const EngineOrder&) = delete;
    EngineOrder& operator=(const EngineOrder&) = delete;

    bool ready() const { return ready_; }
    // Scores moves `first` to the end of `list`, the moves of `pos`.
    void score(Position& pos, MoveList& list, std::uint32_t first);

private:
    std::unique_ptr<SearchContext> context_;
    bool ready_ = false;
};
