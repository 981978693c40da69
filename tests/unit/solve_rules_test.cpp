// The solver's early-ending rules, each against plain search: a table of
// positions where the rule must fire or must not (the traps among them),
// then random positions on which every firing must agree with minimax. A
// rule loosened by hand fires where it must not and fails here.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "solve_support.h"
#include "solve/rules.h"

namespace {

using solvetest::fromFen;
using solvetest::ongoing;
using solvetest::minimax;
using solvetest::Random;
using solvetest::randomFen;
using solvetest::winsWithin;

TEST(SolveRules, PromotionNextWinsAtOnce) {
    struct Case {
        const char* fen;
        bool fires;
    } cases[] = {
        {"8/P6p/8/8/8/8/8/8 w - - 0 1", true},
        {"8/P7/8/8/8/8/p7/8 b - - 0 1", true},
        {"8/1p6/P7/8/8/8/8/8 w - - 0 1", false},
    };
    for (const Case& c : cases) {
        auto pos = ongoing(c.fen);
        ASSERT_TRUE(pos) << c.fen;
        EXPECT_EQ(promotesNext(*pos), c.fires) << c.fen;
        if (c.fires) {
            EXPECT_TRUE(winsWithin(*pos, 1)) << c.fen;
        }
    }
    Random random{77};
    int fired = 0;
    for (int i = 0; i < 3000; ++i) {
        auto pos = fromFen(randomFen(random, 3));
        if (gameResult(*pos) != GameResult::ONGOING || !promotesNext(*pos)) continue;
        ++fired;
        ASSERT_TRUE(winsWithin(*pos, 1)) << positionToFen(*pos);
    }
    EXPECT_GT(fired, 200);
}

TEST(SolveRules, APawnAboutToPromoteCannotBeStopped) {
    struct Case {
        const char* fen;
        bool fires;
        int value;
    } cases[] = {
        {"8/8/8/8/8/3P4/p7/8 w - - 0 1", true, LOSS},
        {"8/8/8/8/8/P1P5/1p6/8 w - - 0 1", true, LOSS},     // b2 stands beside, not ahead
        {"8/8/8/8/8/2P5/1p1p4/8 w - - 0 1", true, LOSS},
        {"8/8/8/8/3p4/3P4/1p6/8 w - - 0 1", true, DRAW},    // but White has no move
        {"8/P7/8/8/8/8/1p6/8 w - - 0 1", false, WIN},       // White promotes first
        {"8/8/8/8/8/2P5/1p1p4/8 b - - 0 1", false, WIN},    // the pawns are Black's own
        {"8/1P6/2p5/8/8/8/8/8 b - - 0 1", true, LOSS},
        {"8/8/8/8/8/2p5/1P6/8 w - - 0 1", false, WIN},
    };
    for (const Case& c : cases) {
        auto pos = ongoing(c.fen);
        ASSERT_TRUE(pos);
        EXPECT_EQ(losesToPromotion(*pos), c.fires) << c.fen;
        EXPECT_EQ(minimax(*pos), c.value) << c.fen;
    }
    Random random{99};
    int fired = 0;
    for (int i = 0; i < 4000; ++i) {
        auto pos = fromFen(randomFen(random, 3));
        if (gameResult(*pos) != GameResult::ONGOING || !losesToPromotion(*pos)) continue;
        ++fired;
        ASSERT_EQ(minimax(*pos), LOSS) << positionToFen(*pos);
    }
    EXPECT_GT(fired, 200);
}

// Where the runner rule fires, the side to move wins, and within the 2k - 1
// plies the runner needs.
void expectRunnerWins(Position& pos, int k) {
    EXPECT_EQ(minimax(pos), WIN) << positionToFen(pos);
    EXPECT_TRUE(winsWithin(pos, 2 * k - 1)) << positionToFen(pos) << " k " << k;
}

TEST(SolveRules, RunnerWinsOnlyWhereNothingStopsIt) {
    struct Case {
        const char* fen;
        int moves;  // what runnerMoves must say
        int value;  // the position's value by minimax
    } cases[] = {
        {"8/6p1/8/1P6/8/8/8/8 w - - 0 1", 3, WIN},     // b5 needs 3 moves, g7 5
        {"8/8/6p1/8/8/8/1P6/8 w - - 0 1", 5, WIN},     // 5 against 5: White moves first
        {"8/6p1/8/8/8/8/1P6/8 w - - 0 1", 5, WIN},     // nothing for g7 to take on its way over
        {"8/8/2p5/1P6/8/8/8/8 w - - 0 1", 3, WIN},     // b5-b6 passes c6 at once
        {"8/p7/8/8/8/8/6P1/8 b - - 0 1", 5, WIN},      // Black's runner, with a double step
        {"8/8/8/1P6/1p6/8/8/8 w - - 0 1", 3, WIN},     // b4 has three free steps
        {"8/8/8/3p4/8/8/1P6/8 w - - 0 1", 0, LOSS},    // d5 promotes in 4, b2 needs 5
        {"8/8/8/1P6/8/8/6p1/8 w - - 0 1", 0, LOSS},
        {"8/2p5/8/1P6/8/8/8/8 w - - 0 1", 0, LOSS},    // c7 takes on b6
        {"8/8/8/8/2p5/8/1P6/8 w - - 0 1", 0, LOSS},    // c4 takes b4 en passant, or b3
        {"8/3p4/8/1P6/8/8/8/8 w - - 0 1", 3, WIN},     // d7 two files off, nothing to take
        // e3 would promote first, but e2 stands in its way with nothing to
        // take; h7 has moves to spare.
        {"8/7p/8/8/1P6/4p3/4P3/8 w - - 0 1", 4, WIN},
        {"8/7p/8/8/1P6/4p3/3PP3/8 w - - 0 1", 0, WIN},  // e3 could take d2: not claimed
        // Black's moves to spare come from three pawns, one step each; with
        // two, Black is stuck before b8.
        {"8/8/3p1p1p/8/1P1P1P1P/8/8/8 w - - 0 1", 4, WIN},
        {"8/8/3p1p2/8/1P1P1P2/8/8/8 w - - 0 1", 0, DRAW},
        // Black would be left without a move before the runner arrives.
        {"8/1p1p4/PP1P4/8/8/8/8/8 w - - 0 1", 0, DRAW},
        {"8/8/8/1P6/1p6/1P6/8/8 w - - 0 1", 0, DRAW},
        {"8/8/8/8/3p4/3P4/P7/8 w - - 0 1", 0, DRAW},
        // h7 double-steps and is stuck on h3 in front of h2 after three
        // moves: the room must count a double step as two squares.
        {"8/7p/8/8/8/8/P6P/8 w - - 0 1", 0, DRAW},
        {"8/7p/8/8/8/8/P7/8 w - - 0 1", 5, WIN},
        // h6 could take g5 off its file into the blocked g-file.
        {"8/8/7p/6P1/6P1/8/P7/8 w - - 0 1", 0, WIN},
    };
    for (const Case& c : cases) {
        auto pos = ongoing(c.fen);
        ASSERT_TRUE(pos) << c.fen;
        const int k = runnerMoves(*pos);
        EXPECT_EQ(minimax(*pos), c.value) << c.fen;
        EXPECT_EQ(k, c.moves) << c.fen;
        if (k > 0) expectRunnerWins(*pos, k);
    }
    // Where the other side may run out of moves first, the runner still
    // makes sure of a draw.
    const struct {
        const char* fen;
        int bound;  // what boundWithRunner must say
    } bounds[] = {
        {"8/1p1p4/PP1P4/8/8/8/8/8 w - - 0 1", DRAW},
        {"8/8/8/1P6/1p6/1P6/8/8 w - - 0 1", DRAW},
        {"8/7p/8/8/8/8/P6P/8 w - - 0 1", DRAW},
        {"8/8/7p/6P1/6P1/8/P7/8 w - - 0 1", DRAW},  // a win, as it happens
        {"8/7p/8/8/8/8/P7/8 w - - 0 1", WIN},
        {"8/8/8/3p4/8/8/1P6/8 w - - 0 1", LOSS},    // d5 is faster: nothing known
    };
    for (const auto& c : bounds) {
        auto pos = ongoing(c.fen);
        ASSERT_TRUE(pos);
        EXPECT_EQ(boundWithRunner(*pos), c.bound) << c.fen;
    }
    Random random{4242};
    int fired = 0, drawn = 0;
    for (int i = 0; i < 6000; ++i) {
        auto pos = fromFen(randomFen(random, 3 + i % 2));
        if (gameResult(*pos) != GameResult::ONGOING || promotesNext(*pos)) continue;
        const int k = runnerMoves(*pos);
        if (k == 0) {
            if (boundWithRunner(*pos) == DRAW) {
                ++drawn;
                ASSERT_GE(minimax(*pos), DRAW) << positionToFen(*pos);
            }
            continue;
        }
        ++fired;
        ASSERT_EQ(boundWithRunner(*pos), WIN) << positionToFen(*pos);
        ASSERT_EQ(minimax(*pos), WIN) << positionToFen(*pos);
        ASSERT_TRUE(winsWithin(*pos, 2 * k - 1)) << positionToFen(*pos) << " k " << k;
    }
    EXPECT_GT(fired, 300);
    EXPECT_GT(drawn, 30) << drawn;
}

TEST(SolveRules, ARunnerOfTheOtherSideBoundsTheValue) {
    struct Case {
        const char* fen;
        int bound;  // what boundAgainstRunner must say
        int value;
    } cases[] = {
        {"8/6p1/8/1P6/8/8/8/8 b - - 0 1", LOSS, LOSS},   // b5 in 3, g7 needs 5
        {"8/6p1/8/8/8/8/1P6/8 b - - 0 1", WIN, WIN},     // g7 is as fast and moves first
        {"8/8/2p5/1P6/8/8/8/8 b - - 0 1", WIN, WIN},     // c6 takes b5 at once
        {"8/3p3p/2P5/8/1P6/8/8/8 b - - 0 1", WIN, WIN},  // d7xc6, b5, cxb5
        {"8/3p3p/2P5/1P6/8/8/8/8 b - - 0 1", LOSS, LOSS}, // d7xc6 too late: b6 passes it
        // g7 takes f6 in time to stop it, but too late to stop e5.
        {"8/6pp/5P2/4P3/3P4/8/1P6/8 b - - 0 1", LOSS, LOSS},
        {"8/8/6p1/8/8/8/1P6/8 b - - 0 1", WIN, WIN},
        {"8/8/8/8/8/6p1/1P6/8 b - - 0 1", WIN, WIN},
        {"8/7p/7P/1P6/8/8/8/8 b - - 0 1", DRAW, DRAW},   // Black has no move
        {"8/7p/8/1P6/8/7P/8/8 b - - 0 1", DRAW, DRAW},   // h7-h5-h4 and Black is stuck
        {"8/7p/8/1P6/8/8/7P/8 b - - 0 1", LOSS, LOSS},   // room enough even after h7-h5
        // Three single steps, one on each file: moves to spare in all.
        {"8/8/2p1p2p/P7/2P1P2P/8/8/8 b - - 0 1", LOSS, LOSS},
        {"8/8/2p1p3/P7/2P1P3/8/8/8 b - - 0 1", DRAW, DRAW},
        // d3 would be faster than a5 but cannot get past d2.
        {"8/7p/8/P7/8/3p4/3P4/8 b - - 0 1", LOSS, LOSS},
        {"8/7p/8/P7/8/3p4/2PP4/8 b - - 0 1", WIN, WIN},   // d3xc2 and c1
        // e5 is blocked, but takes d5 en passant and promotes on d8 first.
        {"8/8/4p3/3pP3/7p/8/8/8 w - d6 0 1", WIN, WIN},
        {"8/8/8/8/8/8/P6p/8 w - - 0 1", WIN, LOSS},      // the promotion rule's case
        {"8/2p5/8/1P6/8/8/8/8 b - - 0 1", WIN, LOSS},    // c7 could take on b6: not claimed
    };
    for (const Case& c : cases) {
        auto pos = ongoing(c.fen);
        ASSERT_TRUE(pos);
        EXPECT_EQ(boundAgainstRunner(*pos), c.bound) << c.fen;
        EXPECT_EQ(minimax(*pos), c.value) << c.fen;
    }
    Random random{5151};
    int bounded = 0, lost = 0;
    for (int i = 0; i < 6000; ++i) {
        auto pos = fromFen(randomFen(random, 3 + i % 2));
        if (gameResult(*pos) != GameResult::ONGOING || promotesNext(*pos)) continue;
        const int bound = boundAgainstRunner(*pos);
        if (bound == WIN) continue;
        ++bounded;
        lost += bound == LOSS;
        if (bound == LOSS) ASSERT_EQ(minimax(*pos), LOSS) << positionToFen(*pos);
        else ASSERT_LE(minimax(*pos), DRAW) << positionToFen(*pos);
    }
    EXPECT_GT(lost, 200);
    EXPECT_GT(bounded - lost, 20);
}

// Both runner rules count on the pawns that stand still while the runner
// walks: in the way of the other side's pawns, to be taken by them, and
// leaving them room to step. With few pawns that is seldom put to the test,
// so here the positions have up to six pawns a side, and the value comes
// from the solver with every shortcut off (itself checked against minimax).
TEST(SolveRules, RunnerRulesHoldAmongManyPawns) {
    SolveOptions bare;
    bare.runner = bare.againstRunner = bare.separated = bare.againstPromotion = bare.mirror =
        bare.enhancedCutoffs = bare.replyOrder = false;
    bare.engineOrderPlies = 0;
    SolveTable table;
    ASSERT_TRUE(solvetest::createTable(table, 16, false));
    Random random{8484};
    // How often each bound other than the trivial one was given: LOSS,
    // DRAW and WIN at [0], [1] and [2].
    int lowers[3] = {}, uppers[3] = {};
    for (int i = 0; i < 10000; ++i) {
        auto pos = fromFen(randomFen(random, 6));
        if (gameResult(*pos) != GameResult::ONGOING || promotesNext(*pos)) continue;
        const int lower = boundWithRunner(*pos), upper = boundAgainstRunner(*pos);
        if (lower == LOSS && upper == WIN) continue;
        const int value = solvetest::solveValue(*pos, table, bare);
        ASSERT_GE(value, lower) << positionToFen(*pos);
        ASSERT_LE(value, upper) << positionToFen(*pos);
        ++lowers[lower + 1];
        ++uppers[upper + 1];
    }
    EXPECT_GT(lowers[2], 500) << "runners that win";
    EXPECT_GT(lowers[1], 100) << "runners that draw at least";
    EXPECT_GT(uppers[0], 500) << "runners of the other side that win";
    EXPECT_GT(uppers[1], 100) << "runners of the other side that draw at least";
}

TEST(SolveRules, SeparatedPawnsAreCounted) {
    struct Case {
        const char* fen;
        int value;  // separatedValue, and minimax where it is not NOT_SEPARATED
    } cases[] = {
        {"8/8/8/8/8/8/P6p/8 w - - 0 1", LOSS},
        {"8/p7/8/8/8/8/7P/8 w - - 0 1", WIN},            // 5 against 5: White first
        {"8/p7/8/8/8/8/7P/8 b - - 0 1", WIN},
        {"8/p7/8/8/8/7p/7P/8 w - - 0 1", DRAW},          // h2 is blocked: White has no move
        {"8/8/8/p7/8/7p/7P/8 w - - 0 1", DRAW},          // White has no move
        {"8/8/8/p7/7p/8/7P/8 w - - 0 1", DRAW},          // h2-h3, and White is stuck
        {"8/8/p7/8/p4P1P/8/P7/8 w - - 0 1", WIN},         // a6 walks on behind a4: 3 moves
        {"8/7p/8/8/8/8/P6P/8 w - - 0 1", DRAW},          // h7-h5-h4-h3 and Black is stuck
        {"8/7p/8/8/8/7P/P7/8 w - - 0 1", DRAW},          // h7-h5-h4: stuck after two
        {"8/7p/8/8/8/8/P5PP/8 w - - 0 1", NOT_SEPARATED},  // g2 meets h7's pawn
        {"8/8/8/4pp2/4PP2/8/8/8 w - - 0 1", NOT_SEPARATED},  // e4 takes f5
        {"8/8/8/4p3/4P3/8/8/8 w - - 0 1", DRAW},
        {"8/8/8/1pP5/8/8/8/8 w - b6 0 1", NOT_SEPARATED},  // en passant is open
    };
    for (const Case& c : cases) {
        auto pos = ongoing(c.fen);
        ASSERT_TRUE(pos) << c.fen;
        EXPECT_EQ(separatedValue(*pos), c.value) << c.fen;
        if (c.value != NOT_SEPARATED) {
            EXPECT_EQ(minimax(*pos), c.value) << c.fen;
        }
    }
    Random random{6262};
    int fired[3] = {};
    for (int i = 0; i < 8000; ++i) {
        auto pos = fromFen(randomFen(random, 3 + i % 2));
        if (gameResult(*pos) != GameResult::ONGOING) continue;
        const int v = separatedValue(*pos);
        if (v == NOT_SEPARATED) continue;
        ++fired[v + 1];
        ASSERT_EQ(minimax(*pos), v) << positionToFen(*pos);
    }
    for (int v = 0; v < 3; ++v) EXPECT_GT(fired[v], 20) << "value " << v - 1;
}

}  // namespace
