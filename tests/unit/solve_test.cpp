// The solver against the rules themselves: plain minimax on random positions
// with few pawns, with every table trick and shortcut on and each one off,
// and the engine's own search run past the end of the game on positions of
// real games.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "search/iterate.h"
#include "search/search.h"
#include "solve_support.h"
#include "search_fixture.h"
#include "solve/distance.h"
#include "solve/rootbounds.h"

namespace {

using solvetest::fromFen;
using solvetest::minimax;
using solvetest::Outcome;
using solvetest::outcome;
using solvetest::Random;
using solvetest::randomFen;
using solvetest::solveValue;

struct Variant {
    const char* name;
    SolveOptions options;
    // Threads meet only in the bigger trees of four pawns a side.
    int pawns = 3;
};

std::vector<Variant> variants() {
    // Positions with few pawns lie below the steps from which the shipped
    // options try enhanced cutoffs and the engine's move order; these
    // variants try them everywhere.
    SolveOptions shipped;
    SolveOptions all;
    all.cutoffSteps = 0;
    all.engineOrderSteps = 0;
    all.engineOrderAfter = 0;
    all.engineOrderRootSteps = 0;
    SolveOptions noRunner = all, noAgainstRunner = all, noSeparated = all, noPromotion = all,
                 noMirror = all, noCutoffs = all, drawFirst = all, bare = all;
    noRunner.runner = false;
    noAgainstRunner.againstRunner = false;
    noSeparated.separated = false;
    noPromotion.againstPromotion = false;
    noMirror.mirror = false;
    noCutoffs.enhancedCutoffs = false;
    drawFirst.drawFirst = true;
    bare.runner = bare.againstRunner = bare.separated = bare.againstPromotion = bare.mirror =
        bare.enhancedCutoffs = bare.replyOrder = false;
    SolveOptions twoThreads = all;
    twoThreads.threads = 2;
    twoThreads.shareSteps = 0;
    SolveOptions eightThreads = twoThreads;
    eightThreads.threads = 8;
    return {{"as shipped", shipped}, {"everything", all},        {"without runner", noRunner},
            {"without the other side's runner", noAgainstRunner}, {"without separated pawns", noSeparated},
            {"without promotion rule", noPromotion}, {"without mirror", noMirror},
            {"without cutoffs", noCutoffs}, {"the draw asked first", drawFirst}, {"bare", bare},
            {"two threads", twoThreads, 4}, {"eight threads", eightThreads, 4}};
}

// One table for all positions of a variant, never cleared: an entry that
// answered for the wrong position would show.
TEST(Solve, AgreesWithMinimaxOnRandomPositions) {
    for (const Variant& v : variants()) {
        SolveTable table;
        ASSERT_TRUE(solvetest::createTable(table, 4, v.options.threads > 1));
        Random random{0x5eed1234u + static_cast<std::uint64_t>(v.options.threads)};
        const int count = v.pawns > 3 ? 300 : 1500;
        int values[3] = {0, 0, 0};
        for (int i = 0; i < count; ++i) {
            const std::string fen = randomFen(random, v.pawns);
            auto pos = fromFen(fen);
            ASSERT_TRUE(pos);
            const int expected = minimax(*pos);
            ++values[expected + 1];
            ASSERT_EQ(solveValue(*pos, table, v.options), expected) << v.name << ": " << fen;
        }
        // The sample holds every value.
        EXPECT_GT(values[0], count / 10) << v.name;
        EXPECT_GT(values[1], 0) << v.name;
        EXPECT_GT(values[2], count / 10) << v.name;
    }
}

// A table too small for the positions it is asked about: entries replace
// each other all the time, and a bucket shared by many positions must keep
// them apart.
TEST(Solve, AgreesWithMinimaxThroughATinyTable) {
    SolveTable table;
    ASSERT_TRUE(solvetest::createTable(table, 0, false));
    ASSERT_EQ(table.capacity(), 4u);
    Random random{0xfeedu};
    for (int i = 0; i < 400; ++i) {
        const std::string fen = randomFen(random, 4);
        auto pos = fromFen(fen);
        ASSERT_TRUE(pos);
        ASSERT_EQ(solveValue(*pos, table), minimax(*pos)) << fen;
    }
}

// The best move keeps the value: after it, the opponent's value is the
// negation of the root's.
TEST(Solve, BestMoveKeepsTheValue) {
    SolveTable table;
    ASSERT_TRUE(solvetest::createTable(table, 4, false));
    Random random{0xabcdefu};
    for (int i = 0; i < 300; ++i) {
        const std::string fen = randomFen(random, 3);
        auto pos = fromFen(fen);
        ASSERT_TRUE(pos);
        Solver solver(table, SolveOptions{});
        const SolveResult r = solver.solve(*pos);
        if (gameResult(*pos) != GameResult::ONGOING) {
            EXPECT_EQ(r.best, NO_MOVE) << fen;
            continue;
        }
        ASSERT_NE(r.best, NO_MOVE) << fen;
        generateMoves(*pos);
        const MoveList& list = pos->moveLists[pos->ply];
        ScoredMove played{};
        for (std::uint32_t m = 0; m < list.count; ++m)
            if (list.moves[m].move == r.best) played = list.moves[m];
        ASSERT_EQ(played.move, r.best) << fen << ": not a legal move";
        makeMove(*pos, played);
        EXPECT_EQ(-minimax(*pos), r.value) << fen << " " << moveText(r.best);
    }
}

// The solve leaves the root's proven value in the table where a lookup of
// the position finds it: the distance search, the best move and a later run
// from a saved table all read the proofs through that lookup, not through
// the search's own. The shortcuts are off, so that only a pawn about to
// promote or a side with no move settles the root before it is stored.
TEST(Solve, LeavesTheRootsValueWhereTheTableLooksForIt) {
    SolveTable table;
    ASSERT_TRUE(solvetest::createTable(table, 4, false));
    SolveOptions plain;
    plain.runner = plain.againstRunner = plain.separated = plain.againstPromotion = false;
    Random random{0x5eedu};
    int checked = 0;
    for (int i = 0; i < 300; ++i) {
        const std::string fen = randomFen(random, 3);
        auto pos = fromFen(fen);
        ASSERT_TRUE(pos);
        if (gameResult(*pos) != GameResult::ONGOING || promotesNext(*pos)) continue;
        table.clear();
        Solver solver(table, plain);
        const SolveResult r = solver.solve(*pos);
        const SolveKey key = canonicalKey(pos->pawns[WHITE], pos->pawns[BLACK], pos->side, pos->epSquares[pos->ply]);
        SolveEntry entry;
        ASSERT_TRUE(table.probe(key, entry)) << fen;
        EXPECT_EQ(entry.lower, r.value) << fen;
        EXPECT_EQ(entry.upper, r.value) << fen;
        ++checked;
    }
    EXPECT_GT(checked, 100);
}

// The distance against exhaustive search: the shortest win and the longest
// loss, and a move that keeps it. Four pawns make games long enough for the
// table's pruning and the deepening to matter.
TEST(Solve, DistanceIsTheShortestWinOrLongestLoss) {
    SolveTable table;
    ASSERT_TRUE(solvetest::createTable(table, 4, false));
    Random random{0xd15ea5eu};
    int longest = 0;
    for (int i = 0; i < 600; ++i) {
        const std::string fen = randomFen(random, i % 2 == 0 ? 3 : 4);
        auto pos = fromFen(fen);
        ASSERT_TRUE(pos);
        const Outcome expected = outcome(*pos);
        Solver solver(table, SolveOptions{});
        const SolveResult r = solver.solve(*pos);
        ASSERT_EQ(r.value, expected.value) << fen;
        Move move = NO_MOVE;
        const Distance found = findDistance(table, *pos, r.value, Mirroring::SHARED, {0, 1u << 30, nullptr});
        const int d = found.plies;
        move = found.move;
        if (gameResult(*pos) != GameResult::ONGOING) {
            EXPECT_EQ(d, expected.value == LOSS ? 0 : -1) << fen;
            continue;
        }
        if (expected.value == DRAW) {
            EXPECT_EQ(d, -1) << fen;
            continue;
        }
        ASSERT_EQ(d, expected.plies) << fen;
        if (d > longest) longest = d;
        generateMoves(*pos);
        const MoveList& list = pos->moveLists[pos->ply];
        ScoredMove played{};
        for (std::uint32_t m = 0; m < list.count; ++m)
            if (list.moves[m].move == move) played = list.moves[m];
        ASSERT_EQ(played.move, move) << fen << ": not a legal move";
        makeMove(*pos, played);
        const Outcome after = outcome(*pos);
        EXPECT_EQ(after.value, -expected.value) << fen << " " << moveText(move);
        EXPECT_EQ(after.plies, d - 1) << fen << " " << moveText(move);
    }
    EXPECT_GE(longest, 9);
    // Too small a budget gives no distance rather than a wrong one.
    auto pos = fromFen("8/6p1/8/1P6/8/8/8/8 w - - 0 1");
    EXPECT_EQ(findDistance(table, *pos, WIN, Mirroring::SHARED, {0, 1u << 30, nullptr}).plies, 5);
    EXPECT_EQ(findDistance(table, *pos, WIN, Mirroring::SHARED, {0, 3, nullptr}).plies, -1);
}

// Positions of real games, each solved and searched by the engine to a depth
// past the longest possible rest of the game: a win shows there as a score
// of MATE - d, a loss as its negation, a draw as 0.
int engineValue(const std::string& fen) {
    SearchFixture f(fen);
    // Every pawn reaches its last rank within 7 - rank moves, so the game
    // ends within their sum.
    int rest = 1;
    for (int s = 0; s < 2; ++s)
        forEachSquare(f.pos.pawns[s], [&](int sq) { rest += s == WHITE ? 7 - rankOf(sq) : rankOf(sq); });
    PvLine line;
    clearPv(line);
    f.ctx.rootPly = f.pos.ply;
    const int score = searchRoot(f.ctx, f.pos, rest, -MATE - 1, MATE + 1, ScoredMove{}, line);
    if (score > MATE_BOUND) return WIN;
    if (score < -MATE_BOUND) return LOSS;
    EXPECT_EQ(score, 0) << fen;
    return DRAW;
}

TEST(Solve, AgreesWithTheEngineOnPositionsOfRealGames) {
    const std::vector<std::string> lines = {
        "a2a4 c7c5 f2f4 d7d6 g2g4 d6d5 e2e3 h7h6 h2h4 g7g6 d2d3 h6h5 g4g5 b7b6 c2c4 e7e6",
        "b2b4 b7b5 g2g4 g7g5 a2a3 d7d6 d2d3 a7a6 c2c3 h7h6 h2h3 c7c5 c3c4 b5c4",
    };
    SolveTable table;
    ASSERT_TRUE(solvetest::createTable(table, 16, false));
    int decided = 0;
    for (const std::string& line : lines) {
        auto pos = fromFen("8/pppppppp/8/8/8/8/PPPPPPPP/8 w - - 0 1");
        ASSERT_TRUE(pos);
        std::vector<std::string> moves;
        for (std::size_t at = 0; at < line.size(); at += 5) moves.push_back(line.substr(at, 4));
        // The last positions of each line and a few more along the solver's
        // own best moves.
        for (const std::string& m : moves) {
            generateMoves(*pos);
            const MoveList& list = pos->moveLists[pos->ply];
            bool found = false;
            for (std::uint32_t i = 0; i < list.count && !found; ++i)
                if (moveText(list.moves[i].move) == m) {
                    makeMove(*pos, list.moves[i]);
                    found = true;
                }
            ASSERT_TRUE(found) << m;
        }
        for (int extra = 0; extra < 8 && gameResult(*pos) == GameResult::ONGOING; ++extra) {
            auto copy = fromFen(positionToFen(*pos));
            Solver solver(table, SolveOptions{});
            const SolveResult r = solver.solve(*copy);
            const std::string fen = positionToFen(*pos);
            EXPECT_EQ(r.value, engineValue(fen)) << fen;
            decided += r.value != DRAW;
            generateMoves(*pos);
            const MoveList& list = pos->moveLists[pos->ply];
            for (std::uint32_t i = 0; i < list.count; ++i)
                if (list.moves[i].move == r.best) {
                    makeMove(*pos, list.moves[i]);
                    break;
                }
        }
    }
    EXPECT_GT(decided, 0);
}

// The root's answers in the orders the threads can give them, a late one
// included: a thread that finishes "a win?" after another has answered it
// and "at least a draw?" repeats an answer already taken into account and
// must leave the value settled.
TEST(Solve, RootBoundsOnlyNarrow) {
    constexpr Question W = Question::IS_WIN, D = Question::IS_AT_LEAST_DRAW;
    struct Case {
        const char* name;
        std::vector<std::pair<Question, int>> answers;  // (question, value searched)
        int lower, upper;
    };
    const std::vector<Case> cases = {
        {"a win", {{W, WIN}}, WIN, WIN},
        {"not a win, then a draw", {{W, DRAW}, {D, DRAW}}, DRAW, DRAW},
        {"not a win, then a loss", {{W, LOSS}, {D, LOSS}}, LOSS, LOSS},
        {"a draw, then a late 'not a win'", {{W, DRAW}, {D, DRAW}, {W, DRAW}}, DRAW, DRAW},
        {"a loss, then a late 'not a win'", {{W, LOSS}, {D, LOSS}, {W, DRAW}}, LOSS, LOSS},
        {"a loss, then a late 'at least no win'", {{W, DRAW}, {D, LOSS}, {D, LOSS}}, LOSS, LOSS},
    };
    for (const Case& c : cases) {
        RootBounds bounds;
        for (const auto& [question, value] : c.answers) bounds.answer(question, value);
        EXPECT_EQ(bounds.lower.load(), c.lower) << c.name;
        EXPECT_EQ(bounds.upper.load(), c.upper) << c.name;
        EXPECT_TRUE(bounds.settled()) << c.name;
        EXPECT_TRUE(bounds.answered(W) && bounds.answered(D)) << c.name;
    }
    RootBounds open;
    open.answer(W, DRAW);
    EXPECT_TRUE(open.answered(W));
    EXPECT_FALSE(open.answered(D));
    EXPECT_FALSE(open.settled());
}

// Threads that share out the nodes of one question, and a question asked
// again in the engine's order after a start in the generator's: the value
// must be the one a single thread proves from the start, whoever answers
// first and however the table's entries interleave. Positions of real games
// are big enough for the threads to meet in the same subtrees and for a
// solve to outgrow the start.
// The order of the root's questions, seen in the progress reports of a lost
// root (1.b4 b5 2.g4 g5 3.a3 d6, about a second's solve): asked in the
// usual order it first tests for a win; with the draw first, never, as the
// answer "no" to the draw settles the loss.
TEST(Solve, DrawFirstAsksTheDrawFirst) {
    auto pos = fromFen("8/p1p1pp1p/3p4/1p4p1/1P4P1/P7/2PPPP1P/8 w - - 0 4");
    ASSERT_TRUE(pos);
    for (bool drawFirst : {false, true}) {
        SolveOptions options;
        options.drawFirst = drawFirst;
        SolveTable table;
        ASSERT_TRUE(solvetest::createTable(table, 64, false));
        Solver solver(table, options);
        bool testedForWin = false;
        int reports = 0;
        const SolveResult r = solver.solve(*pos, {}, [&](const SolveProgress& p) {
            ++reports;
            testedForWin |= std::string(p.phase) == "testing for a win";
        }, 0.0005);
        EXPECT_EQ(r.value, LOSS);
        ASSERT_GT(reports, 10) << "draw first " << drawFirst;
        EXPECT_EQ(testedForWin, !drawFirst) << "draw first " << drawFirst;
    }
}

TEST(Solve, ThreadsAndRestartsDoNotChangeTheValue) {
    const std::string start = "8/pppppppp/8/8/8/8/PPPPPPPP/8 w - - 0 1";
    const std::vector<std::pair<std::string, int>> positions = {
        {"a2a4 c7c5 f2f4 d7d6 g2g4 d6d5 e2e3 h7h6 h2h4 g7g6 d2d3 h6h5", DRAW},
        {"a2a4 c7c5 f2f4 d7d6 g2g4 d6d5 e2e3 h7h6 h2h4 g7g6 d2d3 h6h5 g4g5 b7b6", DRAW},
        {"b2b4 b7b5 g2g4 g7g5 a2a3 d7d6 d2d3 a7a6 c2c3 h7h6 h2h3 c7c5", WIN},
        {"b2b4 b7b5 g2g4 g7g5 a2a3 d7d6 d2d3 a7a6 c2c3 h7h6", WIN},
    };
    for (const auto& [line, expected] : positions) {
        auto pos = fromFen(start);
        ASSERT_TRUE(pos);
        for (std::size_t at = 0; at < line.size(); at += 5) {
            generateMoves(*pos);
            const MoveList& list = pos->moveLists[pos->ply];
            std::uint32_t i = 0;
            while (i < list.count && moveText(list.moves[i].move) != line.substr(at, 4)) ++i;
            ASSERT_LT(i, list.count) << line.substr(at, 4);
            makeMove(*pos, list.moves[i]);
        }
        for (int threads : {1, 2, 4, 8}) {
            for (std::uint64_t after : {std::uint64_t{0}, std::uint64_t{1000}}) {
                SolveOptions options;
                options.threads = threads;
                options.shareSteps = 0;
                options.engineOrderAfter = after;
                options.engineOrderRootSteps = 0;
                SolveTable table;
                ASSERT_TRUE(solvetest::createTable(table, 64, threads > 1));
                EXPECT_EQ(solveValue(*pos, table, options), expected)
                    << line << ", " << threads << " threads, engine's order after " << after << " nodes";
            }
        }
    }
}

}  // namespace
