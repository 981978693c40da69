#include "tools/solvecommand.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "board/fen.h"
#include "board/gameresult.h"
#include "board/movegen.h"
#include "board/moveinput.h"
#include "solve/distance.h"
#include "solve/root.h"
#include "solve/rules.h"
#include "solve/table.h"

namespace {

// The table is made in full before the solve starts, and a small one
// serves most solves best: a position a dozen plies into a game is solved
// within a few hundred thousand nodes, and a table the processor's caches
// hold in good part is faster. Long solves are given what the machine can
// spare with --hash.
constexpr int DEFAULT_HASH_MIB = 256;
constexpr int MAX_HASH_MIB = 1 << 20;
// From this size on, the making of the table is announced on standard error.
constexpr int BIG_TABLE_MIB = 1024;
constexpr int MAX_THREADS = 256;
constexpr int MAX_SECONDS = 1 << 30;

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

const char USAGE[] =
    "usage: quillfen-tool solve [OPTION ...] FEN [MOVE ...]\n"
    "Proves whether the position after the moves is won, drawn or lost for the\n"
    "side to move under perfect play, and prints the value, a move that keeps it\n"
    "and the distance to the end in plies where it is found.\n"
    "  --all               the value of every legal move too\n"
    "  --hash MIB          the table's size in MiB (default 256)\n"
    "  --threads N         solve on N threads (default 1)\n"
    "  --time SECONDS      stop after so many seconds; the value is then \"unknown\"\n"
    "  --load FILE         start from a table saved by --save, of the same --hash\n"
    "  --save FILE         save the table at the end, also when stopped\n"
    "  --expect VALUE      the value expected (win, draw or loss): orders the work,\n"
    "                      never the answer\n"
    "  --quiet             no progress lines on standard error\n"
    "  --without RULE      solve without a rule or trick, to measure or check it:\n"
    "                      runner, against-runner, separated, promotion, mirror,\n"
    "                      etc or reply-order\n"
    "  --help              this text\n"
    "Exit status: 0 when the value is proven, 1 when --time or an interrupt\n"
    "stopped the solve first, 2 for bad arguments, a bad table file or too\n"
    "little memory.\n";

int usageError() {
    std::fputs(USAGE, stderr);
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

// Whether `path` can be written, found out before the solve rather than
// after it: a file that is there is opened for appending and left as it
// was; one that is not is made and removed again.
bool canWrite(const std::string& path, std::string& error) {
    std::FILE* existing = std::fopen(path.c_str(), "rb");
    if (existing != nullptr) std::fclose(existing);
    std::FILE* f = std::fopen(path.c_str(), "ab");
    if (f == nullptr) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    std::fclose(f);
    if (existing == nullptr) std::remove(path.c_str());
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
        if (option == "--help") {
            std::fputs(USAGE, stdout);
            return 0;
        } else if (option == "--all") {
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
            int expected = DRAW;
            if (!parseValue(argv[++i], expected))
                return fail("bad value \"" + std::string(argv[i]) + "\": expected win, draw or loss");
            options.drawFirst = expected != WIN;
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
            std::fprintf(stderr, "quillfen-tool solve: %s \"%s\"\n",
                         hasValue || option == "--all" ? "unknown option" : "missing value after", option.c_str());
            return usageError();
        }
    }
    if (i >= argc) return usageError();

    static Position pos;
    initPosition(pos);
    std::string error;
    if (!setPositionFromFen(pos, argv[i], error))
        return fail("bad FEN \"" + std::string(argv[i]) + "\": " + error);
    const char* why = nullptr;
    if (!canArise(pos, why)) return fail("the position of \"" + std::string(argv[i]) + "\" cannot arise: " + why);
    for (++i; i < argc; ++i)
        if (!playCoordinateMove(pos, argv[i])) return fail("illegal move \"" + std::string(argv[i]) + "\"");
    if (!savePath.empty() && !canWrite(savePath, error)) return fail(error);
    if (options.threads > 1 && !solveThreadsAvailable()) {
        if (!quiet) std::fprintf(stderr, "solve: this build solves on one thread only\n");
        options.threads = 1;
    }

    // A big table takes a while to make, and the progress lines start only
    // with the solve: the user is told what the wait is.
    if (!quiet && hashMiB >= BIG_TABLE_MIB) {
        std::fprintf(stderr, "solve: making a table of %d MiB\n", hashMiB);
        if (!loadPath.empty()) std::fprintf(stderr, "solve: then loading %s\n", loadPath.c_str());
    }
    SolveTable table;
    if (!table.create(static_cast<std::size_t>(hashMiB),
                      options.threads > 1 ? TableSharing::THREADS : TableSharing::ONE_THREAD, error))
        return fail(error);
    if (!loadPath.empty() && !table.load(loadPath, error)) return fail(error);

    // From here on an interrupt or the time limit ends the solve with its
    // table saved; the clock counts the whole run, --all's moves included.
    std::signal(SIGINT, onInterrupt);
    std::signal(SIGTERM, onInterrupt);
    const auto start = std::chrono::steady_clock::now();
    auto budget = [&] {
        SolveBudget b;
        b.cancel = &interrupted;
        if (limitSeconds > 0) {
            const double spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            b.seconds = limitSeconds > spent ? limitSeconds - spent : 1e-9;
        }
        return b;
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
    const SolveResult result = solver.solve(pos, budget(), report);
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
    Distance distance;
    if (gameResult(pos) == GameResult::DRAW) {
        distance.plies = 0;
    } else {
        distance = findDistance(table, pos, result.value, options.mirror ? Mirroring::SHARED : Mirroring::SEPARATE,
                                distanceBudget(budget(), result.nodes));
    }
    const Move best = isNoMove(distance.move) ? result.best : distance.move;
    std::printf("best %s\n", isNoMove(best) && gameResult(pos) == GameResult::ONGOING ? "unknown" : moveText(best).c_str());
    if (distance.plies < 0) std::printf("distance unknown\n");
    else std::printf("distance %d %s\n", distance.plies, distance.plies == 1 ? "ply" : "plies");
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
            const SolveResult child = moveSolver.solve(pos, budget(), report);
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
