// The keys of the replies that the search reads off the moves, for enhanced
// cutoffs, against the keys of the positions the moves make. A reply keyed
// wrongly would take another position's bounds, and a wrong en-passant
// square does so only rarely enough to pass the solver's other tests.
#include <gtest/gtest.h>

#include <memory>

#include "board/gameresult.h"
#include "board/movegen.h"
#include "solve_support.h"
#include "solve/table.h"

namespace {

using solvetest::fromFen;
using solvetest::Random;

bool sameKey(const SolveKey& a, const SolveKey& b) {
    return a.white == b.white && a.black == b.black && a.side == b.side && a.epSquare == b.epSquare &&
           a.mirrored == b.mirrored;
}

// Every move of every position of random games from the start, both with
// and without the mirror.
TEST(SolveKeys, ReadOffAMoveIsTheKeyOfThePositionItMakes) {
    Random random{0x5eed1e55ULL};
    int withEnPassant = 0, mirrored = 0;
    for (int game = 0; game < 200; ++game) {
        std::unique_ptr<Position> pos = fromFen("8/pppppppp/8/8/8/8/PPPPPPPP/8 w - - 0 1");
        ASSERT_NE(pos, nullptr);
        while (gameResult(*pos) == GameResult::ONGOING) {
            generateMoves(*pos);
            const MoveList list = pos->moveLists[pos->ply];
            for (std::uint32_t i = 0; i < list.count; ++i) {
                const Move m = list.moves[i].move;
                SolveKey read[2] = {keyAfter(*pos, m, Mirroring::SEPARATE), keyAfter(*pos, m, Mirroring::SHARED)};
                makeMove(*pos, list.moves[i]);
                for (bool mirror : {false, true}) {
                    const SolveKey made =
                        mirror ? canonicalKey(pos->pawns[WHITE], pos->pawns[BLACK], pos->side,
                                              pos->epSquares[pos->ply])
                               : SolveKey{pos->pawns[WHITE], pos->pawns[BLACK], pos->side,
                                          pos->epSquares[pos->ply], false};
                    EXPECT_TRUE(sameKey(read[mirror], made))
                        << "game " << game << ", ply " << pos->ply << ", move " << moveText(m)
                        << (mirror ? " with" : " without") << " the mirror";
                }
                withEnPassant += pos->epSquares[pos->ply] != NO_SQUARE;
                mirrored += read[1].mirrored;
                unmakeMove(*pos);
            }
            makeMove(*pos, list.moves[random.below(static_cast<int>(list.count))]);
        }
    }
    // The games met what the keys must get right.
    EXPECT_GT(withEnPassant, 100);
    EXPECT_GT(mirrored, 1000);
}

}  // namespace
