// The solver as a game or a page calls it: every move's value and distance
// against exhaustive search, the budget and the cancel flag, and the same
// values whatever the threads and the table's size.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "solve/analysis.h"
#include "solve_support.h"

namespace {

using solvetest::fromFen;
using solvetest::minimax;
using solvetest::Outcome;
using solvetest::outcome;
using solvetest::Random;
using solvetest::randomFen;

// The starting position: eight black pawns on the seventh rank, eight white ones on the second,
// white to move.
const char* const START = "8/pppppppp/8/8/8/8/PPPPPPPP/8 w - - 0 1";

// The position after `line`, coordinate moves with a space between.
std::unique_ptr<Position> after(const std::string& fen, const std::string& line) {
    auto pos = fromFen(fen);
    // Each move takes four characters and a space, so "a2a4 c7c5" is read at 0 and 5, and the loop
    // ends at 10; a null pos from a bad FEN ends it at once.
    for (std::size_t at = 0; pos && at < line.size(); at += 5) {
        generateMoves(*pos);
        const MoveList& list = pos->moveLists[pos->ply];
        std::uint32_t i = 0;
        while (i < list.count && moveText(list.moves[i].move) != line.substr(at, 4)) ++i;
        // No generated move has that text. ADD_FAILURE marks the test failed without stopping it,
        // and the null it returns makes the caller's ASSERT_TRUE stop it.
        if (i == list.count) {
            ADD_FAILURE() << line.substr(at, 4) << " is not legal";
            return nullptr;
        }
        makeMove(*pos, list.moves[i]);
    }
    return pos;
}

TEST(SolveAnalysis, EveryMoveAgreesWithExhaustiveSearch) {
    SolveTable table;
    ASSERT_TRUE(solvetest::createTable(table, 4, false));
    // A fixed seed gives the same 300 positions on every run, so a failure can be replayed from
    // the printed FEN.
    Random random{0xa11a1u};
    int movesChecked = 0, distances = 0;
    for (int i = 0; i < 300; ++i) {
        const std::string fen = randomFen(random, 3);
        auto pos = fromFen(fen);
        ASSERT_TRUE(pos);
        const PositionAnalysis a = analysePosition(table, *pos, SolveOptions{}, {}, AnalysisScope::EVERY_MOVE);
        ASSERT_TRUE(a.proven) << fen;
        const Outcome expected = outcome(*pos);
        ASSERT_EQ(a.value, expected.value) << fen;
        // A finished game has no moves and no best move, so there is nothing further to check
        // against the search.
        if (gameResult(*pos) != GameResult::ONGOING) {
            EXPECT_EQ(a.moveCount, 0u) << fen;
            EXPECT_EQ(a.best, NO_MOVE) << fen;
            continue;
        }
        // A negative distance means none was given, and only a won or lost value may carry one.
        if (a.distance >= 0) {
            EXPECT_NE(a.value, DRAW) << fen;
            EXPECT_EQ(a.distance, expected.plies) << fen;
        }
        generateMoves(*pos);
        const MoveList list = pos->moveLists[pos->ply];
        // Moves are checked index by index, so the analysis must list them in the order
        // generateMoves gives.
        ASSERT_EQ(a.moveCount, list.count) << fen;
        bool bestKeeps = false;
        for (std::uint32_t m = 0; m < list.count; ++m) {
            ASSERT_EQ(a.moves[m].move, list.moves[m].move) << fen;
            makeMove(*pos, list.moves[m]);
            const Outcome child = outcome(*pos);
            unmakeMove(*pos);
            ASSERT_TRUE(a.moves[m].proven) << fen << " " << moveText(list.moves[m].move);
            EXPECT_EQ(a.moves[m].value, -child.value) << fen << " " << moveText(list.moves[m].move);
            // keeps(m) must hold exactly when the move's negated value equals the position's
            // value.
            EXPECT_EQ(a.keeps(m), -child.value == a.value) << fen;
            if (a.moves[m].distance >= 0) {
                // The move itself adds one ply: a reply that wins for the opponent in 4 plies
                // gives this move a distance of 5.
                EXPECT_EQ(a.moves[m].distance, child.plies + 1) << fen << " " << moveText(list.moves[m].move);
                ++distances;
            }
            if (a.moves[m].move == a.best) bestKeeps = a.keeps(m);
            ++movesChecked;
        }
        // The reported best move must be one that keeps the position's value.
        EXPECT_TRUE(bestKeeps) << fen << " " << moveText(a.best);
    }
    // These floors fail the test if the random positions were mostly finished games and left few
    // moves or distances checked.
    EXPECT_GT(movesChecked, 500);
    EXPECT_GT(distances, 200);
}

// Millions of nodes: a budget stops it, unproven, within a checkpoint of
// the limit, and what it left in the table is proven: a later solve of a
// position further on that line reads it and gets the right value.
TEST(SolveAnalysis, ABudgetStopsTheSolveUnproven) {
    auto pos = after(START, "a2a4 c7c5 f2f4 d7d6 g2g4 d6d5 e2e3 h7h6");
    ASSERT_TRUE(pos);
    SolveTable table;
    ASSERT_TRUE(solvetest::createTable(table, 64, false));
    SolveBudget nodes;
    nodes.nodes = 100'000;
    const PositionAnalysis stopped = analysePosition(table, *pos, SolveOptions{}, nodes, AnalysisScope::EVERY_MOVE);
    EXPECT_FALSE(stopped.proven);
    // The solve may go up to 2048 nodes past the limit before a checkpoint notices it.
    EXPECT_LT(stopped.nodes, 100'000u + 2048u);
    for (std::uint32_t m = 0; m < stopped.moveCount; ++m) EXPECT_FALSE(stopped.moves[m].proven);

    SolveBudget time;
    time.seconds = 0.05;
    const auto start = std::chrono::steady_clock::now();
    const PositionAnalysis timed = analysePosition(table, *pos, SolveOptions{}, time, AnalysisScope::POSITION);
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_FALSE(timed.proven);
    // A 0.05 s budget may take up to three times that, widened by TIME_SCALE.
    EXPECT_LT(took, 0.15 * solvetest::TIME_SCALE);

    // Two plies further along the same line, solved with no budget on the table the stopped solves
    // wrote to. A wrong entry left behind would show up here as a wrong value.
    auto further = after(START, "a2a4 c7c5 f2f4 d7d6 g2g4 d6d5 e2e3 h7h6 h2h4 g7g6");
    ASSERT_TRUE(further);
    const PositionAnalysis whole = analysePosition(table, *further, SolveOptions{}, {}, AnalysisScope::POSITION);
    ASSERT_TRUE(whole.proven);
    EXPECT_EQ(whole.value, WIN);
    EXPECT_NE(whole.best, NO_MOVE);
}

// The flag set from another thread ends the solve within a checkpoint, on
// one thread and on two.
TEST(SolveAnalysis, CancelledFromOutside) {
    auto pos = after(START, "a2a4 c7c5 f2f4 d7d6 g2g4 d6d5");
    ASSERT_TRUE(pos);
    // Each thread count gets a fresh table, made shared only when more than one thread will use
    // it.
    for (int threads : {1, 2}) {
        SolveTable table;
        ASSERT_TRUE(solvetest::createTable(table, 64, threads > 1));
        SolveOptions options;
        options.threads = threads;
        std::atomic<bool> cancel{false};
        SolveBudget budget;
        budget.cancel = &cancel;
        std::chrono::steady_clock::time_point cancelledAt;
        // cancelledAt is written on the other thread and read only after join, which orders the
        // two.
        std::thread canceller([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            cancelledAt = std::chrono::steady_clock::now();
            cancel.store(true);
        });
        // This analysis ends on the cancel flag alone. The budget sets no node or time limit.
        const PositionAnalysis a = analysePosition(table, *pos, options, budget, AnalysisScope::EVERY_MOVE);
        const auto end = std::chrono::steady_clock::now();
        canceller.join();
        EXPECT_FALSE(a.proven) << threads << " threads";
        EXPECT_LT(std::chrono::duration<double>(end - cancelledAt).count(), 0.1 * solvetest::TIME_SCALE)
            << threads << " threads";
    }
}

// Every move's value, the same with one thread or two and with tables from
// a megabyte, which replaces entries all the time, to many.
TEST(SolveAnalysis, ThreadsAndTableSizesGiveTheSameValues) {
    const std::vector<std::string> lines = {
        "a2a4 c7c5 f2f4 d7d6 g2g4 d6d5 e2e3 h7h6 h2h4 g7g6",
        "b2b4 b7b5 g2g4 g7g5 a2a3 d7d6 d2d3 a7a6",
    };
    for (const std::string& line : lines) {
        auto pos = after(START, line);
        ASSERT_TRUE(pos);
        std::vector<int> reference;
        for (int threads : {1, 2}) {
            // The 1 MiB table fills and replaces entries constantly, so a value that depends on
            // what survived in the table would differ from the 64 MiB run.
            for (std::size_t mebibytes : {1, 64}) {
                SolveTable table;
                ASSERT_TRUE(solvetest::createTable(table, mebibytes, threads > 1));
                SolveOptions options;
                options.threads = threads;
                options.shareSteps = 0;
                const PositionAnalysis a = analysePosition(table, *pos, options, {}, AnalysisScope::EVERY_MOVE);
                ASSERT_TRUE(a.proven);
                std::vector<int> values = {a.value};
                for (std::uint32_t m = 0; m < a.moveCount; ++m) {
                    ASSERT_TRUE(a.moves[m].proven);
                    values.push_back(a.moves[m].value);
                }
                // The first run, one thread with 1 MiB, becomes the reference. The other three
                // runs must match it value for value, the position's value first and then each
                // move's.
                if (reference.empty()) reference = values;
                EXPECT_EQ(values, reference) << line << ", " << threads << " threads, " << mebibytes << " MiB";
            }
        }
    }
}

}  // namespace
