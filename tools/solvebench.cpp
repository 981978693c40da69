/*
 * Solves a fixed list of positions one after another and reports the nodes and time of each, then
 * the totals. Each entry is loaded from its FEN, its moves are played on it, and a new 16 MiB
 * single-thread table and a solver with default options take it from there. Nodes and seconds add
 * up in `result`. The first FEN that does not load, move that is refused or table that cannot be
 * made ends the run with false; the lines printed so far stay.
 */
#include "tools/solvebench.h"

#include <cstdio>
#include <string>

#include "board/fen.h"
#include "board/moveinput.h"
#include "solve/root.h"
#include "solve/table.h"

namespace {

struct BenchPosition {
    const char* name;
    const char* fen;
    // Each move is four characters, and the loop in runSolveBench steps five characters at a time,
    // so any other spacing misreads the moves.
    const char* moves;  // played from the FEN, coordinate moves with a space between
};

constexpr const char* START = "8/pppppppp/8/8/8/8/PPPPPPPP/8 w - - 0 1";

// Positions of real games and endings, each solved within about a second:
// wins, draws and losses, some found by the rules alone.
constexpr BenchPosition POSITIONS[] = {
    {"a-line 12 plies", START, "a2a4 c7c5 f2f4 d7d6 g2g4 d6d5 e2e3 h7h6 h2h4 g7g6 d2d3 h6h5"},
    {"a-line 10 plies", START, "a2a4 c7c5 f2f4 d7d6 g2g4 d6d5 e2e3 h7h6 h2h4 g7g6"},
    {"b-line 6 plies", START, "b2b4 b7b5 g2g4 g7g5 a2a3 d7d6"},
    {"b-line 10 plies", START, "b2b4 b7b5 g2g4 g7g5 a2a3 d7d6 d2d3 a7a6 c2c3 h7h6"},
    {"middle game", "8/p1p2pp1/1p1p3p/3Pp3/2P1P3/1P4PP/P4P2/8 w - - 0 1", ""},
    {"black to move", "8/ppp3pp/3p4/3Pp3/4Pp2/8/PPP3PP/8 b - - 0 1", ""},
    {"b-line 8 plies", START, "b2b4 b7b5 g2g4 g7g5 a2a3 d7d6 d2d3 a7a6"},
    {"en passant", "8/p1p1pp1p/3p4/1p4p1/1P4P1/P7/2PPPP1P/8 w - - 0 4", "c2c4 b5c4 d2d4 c4d3"},
    {"endgame", "8/5p2/3p4/2pP4/2P5/8/5P2/8 w - - 0 1", ""},
    {"pawn race", "8/6p1/8/8/8/8/1P6/8 w - - 0 1", ""},
};

// A table small enough to make in a moment and to stress replacement in the
// bigger solves.
constexpr std::size_t TABLE_MIB = 16;

}  // namespace

bool runSolveBench(SolveBenchResult& result) {
    // One Position serves every entry; initPosition resets it before each FEN is loaded.
    static Position pos;
    // Zeroed first, so the totals count only this run.
    result = {0, 0.0};
    for (const BenchPosition& p : POSITIONS) {
        initPosition(pos);
        std::string error;
        if (!setPositionFromFen(pos, p.fen, error)) {
            std::fprintf(stderr, "solve-bench position %s: %s\n", p.name, error.c_str());
            return false;
        }
        const std::string moves = p.moves;
        // With "a2a4 c7c5", `at` is 0 then 5, reading "a2a4" then "c7c5". An empty string plays no
        // move.
        for (std::size_t at = 0; at < moves.size(); at += 5)
            if (!playCoordinateMove(pos, moves.substr(at, 4))) {
                std::fprintf(stderr, "solve-bench position %s: illegal move %s\n", p.name, moves.substr(at, 4).c_str());
                return false;
            }
        // Every position gets a new table, so no position's node count depends on the ones solved
        // before it.
        SolveTable table;
        if (!table.create(TABLE_MIB, TableSharing::ONE_THREAD, error)) {
            std::fprintf(stderr, "solve-bench: %s\n", error.c_str());
            return false;
        }
        Solver solver(table, SolveOptions{});
        const SolveResult r = solver.solve(pos);
        result.nodes += r.nodes;
        result.seconds += r.seconds;
        std::printf("%-16s %-5s %-5s nodes %10llu  time %7.3f s\n", p.name, valueName(r.value),
                    moveText(r.best).c_str(), static_cast<unsigned long long>(r.nodes), r.seconds);
    }
    std::printf("total nodes %llu  time %.3f s\n", static_cast<unsigned long long>(result.nodes), result.seconds);
    // When no time was measured, the rate is printed as 0 rather than divided by zero.
    std::printf("solve-bench: %llu nodes %.0f nps\n", static_cast<unsigned long long>(result.nodes),
                result.seconds > 0 ? static_cast<double>(result.nodes) / result.seconds : 0.0);
    return true;
}
