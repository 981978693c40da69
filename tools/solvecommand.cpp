#include "tools/solvecommand.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "board/fen.h"
#include "board/gameresult.h"
#include "board/movegen.h"
#include "board/moveinput.h"
#include "tools/solve.h"
#include "tools/solvetable.h"

namespace {

// The table is made in full before the solve starts, and a small one
// serves most solves best: a position from a game, 12 plies in or more, is
// solved within a few hundred thousand nodes, and with 1 GiB the making of
// the table alone took 0.1 to 3 s of a run whose solve took 0.02 s (the
// kernel clears every page, and here sometimes has to gather them first).
// A table that the processor's caches hold in good part is faster too: 5 to
// 8 plies into a real game, solves of 4 M to 116 M nodes took 6-12% less
// time with 256 MiB than with 1 GiB, for up to 7% more nodes. Long solves
// are given what the machine can spare with --hash.
constexpr int DEFAULT_HASH_MIB = 256;
constexpr int MAX_HASH_MIB = 1 << 20;
// From this size on, the making of the table is announced on standard error.
constexpr int BIG_TABLE_MIB = 1024;
constexpr int MAX_THREADS = 256;
constexpr int MAX_SECONDS = 1 << 30;
// The distance is looked for within twice the solve's nodes, at least
// DISTANCE_MIN_NODES and at most DISTANCE_NODES (a few seconds): the user
// waits for it after the value, and far from the end of the game it is
// seldom found, so it may not take much longer than the solve itself.
// Beyond it the line says "distance unknown".
constexpr std::uint64_t DISTANCE_NODES = 50'000'000;
constexpr std::uint64_t DISTANCE_MIN_NODES = 1'000'000;

// Exit status of a solve stopped before its value was proven.
constexpr int STOPPED = 1;

// Set by SIGINT and SIGTERM: the solve stops, says what it has proven and
// still saves its table, so that an interrupted long run is not lost.
std::atomic<bool> interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void onInterrupt(int) { interrupted.store(true); }

int fail(const std::string& message) {
    std::fprintf(stderr, "quillfen-tool solve: %s\n", message.c_str());
    return 2;
}

int usage() {
    std::fprintf(stderr,
                 "usage: quillfen-tool solve [--all] [--hash MIB] [--threads N] [--load FILE]\n"
                 "                           [--save FILE] [--time SECONDS] [--quiet] [--without RULE]\n"
                 "                           [--expect win|draw|loss] FEN [MOVE ...]\n"
                 "RULE is runner, against-runner, separated, promotion, mirror, etc or reply-order\n");
    return 2;
}

// A whole number in 1..max, or -1.
int parseCount(const char* text, int max) {
    if (*text == '\0') return -1;
    long long value = 0;
    for (const char* c = text; *c; ++c) {
        if (*c < '0' || *c > '9') return -1;
        value = value * 10 + (*c - '0');
        if (value > max) return -1;
    }
    return value >= 1 ? static_cast<int>(value) : -1;
}

// Plays "e2e4" on `pos` when it is a legal move of a game still going on.
bool playMove(Position& pos, const char* text) {
    if (std::strlen(text) != 4 || pos.ply >= MAX_PLY || gameResult(pos) != GameResult::ONGOING)
        return false;
    const int ff = text[0] - 'a', fr = text[1] - '1', tf = text[2] - 'a', tr = text[3] - '1';
    if (ff < 0 || ff > 7 || fr < 0 || fr > 7 || tf < 0 || tf > 7 || tr < 0 || tr > 7) return false;
    const int from = ff + 8 * fr, to = tf + 8 * tr;
    MoveFlags flags;
    if (!validateMove(pos, from, to, flags)) return false;
    makeMove(pos, packMove(from, to, flags.capture, flags.doubleStep, flags.enPassant, 0));
    return true;
}

void printTable(const SolveTable& table) {
    const double percent =
        table.capacity() ? 100.0 * static_cast<double>(table.used()) / static_cast<double>(table.capacity()) : 0;
    std::printf("table %llu of %llu entries (%.1f%% full, %zu MiB)\n",
                static_cast<unsigned long long>(table.used()),
                static_cast<unsigned long long>(table.capacity()), percent, table.bytes() >> 20);
}

}  // namespace

int runSolveCommand(int argc, char** argv) {
    SolveOptions options;
    int hashMiB = DEFAULT_HASH_MIB;
    bool all = false, quiet = false;
    int limitSeconds = 0;
    std::string loadPath, savePath;
    int i = 0;
    for (; i < argc && std::strncmp(argv[i], "--", 2) == 0; ++i) {
        const std::string option = argv[i];
        const bool hasValue = i + 1 < argc;
        if (option == "--all") {
            all = true;
        } else if (option == "--quiet") {
            quiet = true;
        } else if (option == "--hash" && hasValue) {
            hashMiB = parseCount(argv[++i], MAX_HASH_MIB);
            if (hashMiB < 0)
                return fail("bad table size \"" + std::string(argv[i]) + "\": expected 1 to " +
                            std::to_string(MAX_HASH_MIB) + " MiB");
        } else if (option == "--threads" && hasValue) {
            options.threads = parseCount(argv[++i], MAX_THREADS);
            if (options.threads < 0)
                return fail("bad thread count \"" + std::string(argv[i]) + "\": expected 1 to " +
                            std::to_string(MAX_THREADS));
        } else if (option == "--time" && hasValue) {
            limitSeconds = parseCount(argv[++i], MAX_SECONDS);
            if (limitSeconds < 0)
                return fail("bad time \"" + std::string(argv[i]) + "\": expected 1 to " +
                            std::to_string(MAX_SECONDS) + " seconds");
        } else if (option == "--load" && hasValue) {
            loadPath = argv[++i];
        } else if (option == "--save" && hasValue) {
            savePath = argv[++i];
        } else if (option == "--expect" && hasValue) {
            // What the user expects of the side to move: a loss or a draw
            // is proven faster by asking first whether it at least draws.
            // Only the order of the work depends on it, never the value.
            const std::string expected = argv[++i];
            if (expected == "loss" || expected == "draw") options.drawFirst = true;
            else if (expected != "win") return fail("bad value \"" + expected + "\": expected win, draw or loss");
        } else if (option == "--without" && hasValue) {
            const std::string rule = argv[++i];
            if (rule == "runner") options.runner = false;
            else if (rule == "against-runner") options.againstRunner = false;
            else if (rule == "separated") options.separated = false;
            else if (rule == "promotion") options.againstPromotion = false;
            else if (rule == "mirror") options.mirror = false;
            else if (rule == "etc") options.enhancedCutoffs = false;
            else if (rule == "reply-order") options.replyOrder = false;
            else return fail("unknown rule \"" + rule + "\": expected runner, against-runner, separated, promotion, mirror, etc or reply-order");
        } else {
            std::fprintf(stderr, "quillfen-tool solve: bad option \"%s\"\n", option.c_str());
            return usage();
        }
    }
    if (i >= argc) return usage();

    static Position pos;
    initPosition(pos);
    std::string error;
    if (!setPositionFromFen(pos, argv[i], error))
        return fail("bad FEN \"" + std::string(argv[i]) + "\": " + error);
    for (++i; i < argc; ++i)
        if (!playMove(pos, argv[i])) return fail("illegal move \"" + std::string(argv[i]) + "\"");

    // A big table takes a while to make, about 3 s a GiB on the project's
    // machine the first time its memory is touched, and the progress lines
    // start only with the solve: the user is told what the wait is.
    if (!quiet && hashMiB >= BIG_TABLE_MIB) {
        std::fprintf(stderr, "solve: making a table of %d MiB\n", hashMiB);
        if (!loadPath.empty()) std::fprintf(stderr, "solve: then loading %s\n", loadPath.c_str());
    }
    SolveTable table;
    if (!table.create(static_cast<std::size_t>(hashMiB), options.threads > 1))
        return fail("cannot allocate a table of " + std::to_string(hashMiB) + " MiB");
    if (!loadPath.empty() && !table.load(loadPath, error)) return fail(error);

    // From here on an interrupt or the time limit ends the solve with its
    // table saved; the clock counts the whole run, --all's moves included.
    std::signal(SIGINT, onInterrupt);
    std::signal(SIGTERM, onInterrupt);
    const auto start = std::chrono::steady_clock::now();
    auto stop = [&] {
        if (interrupted.load()) return true;
        if (limitSeconds == 0) return false;
        return std::chrono::steady_clock::now() - start >= std::chrono::seconds(limitSeconds);
    };

    Solver solver(table, options);
    auto report = [&](const SolveProgress& p) {
        if (quiet) return;
        const double percent = 100.0 * static_cast<double>(table.used()) / static_cast<double>(table.capacity());
        std::fprintf(stderr,
                     "solve: %.0f s, %llu nodes (%.2f M/s), table %.1f%% full, value %s..%s, %s, "
                     "root move %d of %d\n",
                     p.seconds, static_cast<unsigned long long>(p.nodes),
                     p.seconds > 0 ? static_cast<double>(p.nodes) / p.seconds / 1e6 : 0.0, percent,
                     valueName(p.lowerBound), valueName(p.upperBound), p.phase, p.rootMove,
                     p.rootMoves);
    };
    // Stopped, the run still reports and saves what it did.
    auto finish = [&](std::uint64_t nodes, double seconds, bool complete) {
        std::printf("nodes %llu\n", static_cast<unsigned long long>(nodes));
        std::printf("time %.3f s\n", seconds);
        printTable(table);
        std::fflush(stdout);
        if (!savePath.empty() && !table.save(savePath, error)) return fail(error);
        return complete ? 0 : STOPPED;
    };
    const SolveResult result = solver.solve(pos, report, 2.0, stop);
    if (!result.complete) {
        std::printf("unknown\n");
        std::printf("proven %s..%s\n", valueName(result.lower), valueName(result.upper));
        return finish(result.nodes, result.seconds, false);
    }
    // The distance is printed only where it is exact: the shortest win or
    // the longest loss, in plies. A draw has none, unless it has ended.
    // Where it is known, the best move is one that keeps it.
    std::printf("%s\n", valueName(result.value));
    std::fflush(stdout);
    Move fastest = NO_MOVE;
    const int plies =
        gameResult(pos) == GameResult::DRAW
            ? 0
            : solver.distance(pos, result.value,
                              std::clamp(2 * result.nodes, DISTANCE_MIN_NODES, DISTANCE_NODES), &fastest);
    std::printf("best %s\n", moveText(isNoMove(fastest) ? result.best : fastest).c_str());
    if (plies < 0) std::printf("distance unknown\n");
    else std::printf("distance %d %s\n", plies, plies == 1 ? "ply" : "plies");
    std::fflush(stdout);
    std::uint64_t nodes = result.nodes;
    double seconds = result.seconds;
    if (all && gameResult(pos) == GameResult::ONGOING) {
        // What is expected is the root's: after its moves the other side
        // is to move, and wins where the root loses, so the moves are
        // asked in the usual order.
        SolveOptions moveOptions = options;
        moveOptions.drawFirst = false;
        Solver moveSolver(table, moveOptions);
        generateMoves(pos);
        const MoveList list = pos.moveLists[pos.ply];
        for (std::uint32_t m = 0; m < list.count; ++m) {
            makeMove(pos, list.moves[m]);
            const SolveResult child = moveSolver.solve(pos, report, 2.0, stop);
            unmakeMove(pos);
            nodes += child.nodes;
            seconds += child.seconds;
            if (!child.complete) {
                std::printf("move %s unknown\n", moveText(list.moves[m].move).c_str());
                return finish(nodes, seconds, false);
            }
            std::printf("move %s %s\n", moveText(list.moves[m].move).c_str(), valueName(-child.value));
            std::fflush(stdout);
        }
    }
    return finish(nodes, seconds, true);
}
