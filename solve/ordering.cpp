/*
 * Scores the solver's moves near the root with a short fixed-depth engine search after each, run
 * in a context and small table of its own that the destructor releases if one was made.
 */
#include "solve/ordering.h"

#include "search/search.h"
#include "search/transposition.h"

namespace {

// The engine's table for ordering moves: small, as its searches are short.
constexpr std::uint32_t ENGINE_TABLE_ENTRIES = 1u << 16;

}  // namespace

EngineOrder::EngineOrder(int depth) : context_(std::make_unique<SearchContext>()) {
    ready_ = initFixedDepthSearch(*context_, depth, ENGINE_TABLE_ENTRIES);
}

EngineOrder::~EngineOrder() {
    if (context_->tt != nullptr) releaseTT(context_->tt);
}

void EngineOrder::score(Position& pos, MoveList& list, std::uint32_t first) {
    for (std::uint32_t i = first; i < list.count; ++i) {
        makeMove(pos, list.moves[i]);
        // Negated, since the search scores the position after the move for the side that replies.
        const int score = -fixedDepthScore(*context_, pos);
        unmakeMove(pos);
        list.moves[i].score = static_cast<std::int16_t>(score);
    }
}
