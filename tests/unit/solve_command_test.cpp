// "quillfen-tool solve" as a user runs it: the value alone on the first line,
// every legal move with --all, the table saved and loaded, and exit status 2
// with a message for every bad argument.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "solve_support.h"

namespace {

// `prefix` goes before the tool on the command line, e.g. "timeout ...";
// `command` is the tool's command, "solve" unless given.
int runTool(const std::string& command, const std::vector<std::string>& args, std::string& out, std::string& err,
            const std::string& prefix = "");

int runSolve(const std::vector<std::string>& args, std::string& out, std::string& err,
             const std::string& prefix = "") {
    return runTool("solve", args, out, err, prefix);
}

int runTool(const std::string& tool, const std::vector<std::string>& args, std::string& out, std::string& err,
            const std::string& prefix) {
    static int serial = 0;
    const std::string base = testing::TempDir() + "solve_tool_" + std::to_string(::getpid()) + "_" +
                             std::to_string(serial++);
    std::string command = prefix + "'" + QUILLFEN_TOOL + "'" + (tool.empty() ? "" : " " + tool);
    for (const std::string& a : args) {
        command += " '";
        for (char c : a) command += c == '\'' ? std::string("'\\''") : std::string(1, c);
        command += "'";
    }
    command += " >" + base + ".out 2>" + base + ".err";
    const int status = std::system(command.c_str());
    auto slurp = [](const std::string& path) {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        std::remove(path.c_str());
        return text.str();
    };
    out = slurp(base + ".out");
    err = slurp(base + ".err");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

const char* const START = "8/pppppppp/8/8/8/8/PPPPPPPP/8 w - - 0 1";

TEST(SolveCommand, FirstLineIsTheValueAlone) {
    struct Case {
        std::vector<std::string> args;
        const char* value;
        const char* best;
    } cases[] = {
        {{"8/6p1/8/1P6/8/8/8/8 w - - 0 1"}, "win", "best b5b6"},
        {{"8/6p1/8/1P6/8/8/8/8 b - - 0 1"}, "loss", nullptr},
        {{"8/1p1p4/PP1P4/8/8/8/8/8 w - - 0 1"}, "draw", nullptr},
        {{"8/8/p1p1p1p1/P1P1P1P1/8/8/8/8 w - - 0 1"}, "draw", "best null"},  // no move
        {{"1P6/p7/8/8/8/8/8/8 b - - 0 1"}, "loss", "best null"},            // finished
        // Moves played from the FEN, an en-passant capture among them.
        {{"8/8/8/8/1p6/8/P7/8 w - - 0 1", "a2a4", "b4a3"}, "loss", "best null"},
        {{"8/8/8/8/1p6/8/P1P5/8 w - - 0 1", "a2a4", "b4a3"}, "loss", nullptr},
        // The expected value orders the work, never the answer.
        {{"--expect", "loss", "8/6p1/8/1P6/8/8/8/8 w - - 0 1"}, "win", "best b5b6"},
        {{"--expect", "win", "8/6p1/8/1P6/8/8/8/8 b - - 0 1"}, "loss", nullptr},
        {{"--expect", "draw", "8/1p1p4/PP1P4/8/8/8/8/8 w - - 0 1"}, "draw", nullptr},
        {{"--threads", "2", "--hash", "8", START, "a2a4", "c7c5", "f2f4", "d7d6", "g2g4", "d6d5", "e2e3",
          "h7h6", "h2h4", "g7g6", "d2d3", "h6h5", "g4g5", "b7b6", "c2c4", "e7e6"},
         "draw", nullptr},
    };
    for (const Case& c : cases) {
        std::string out, err;
        ASSERT_EQ(runSolve(c.args, out, err), 0) << c.args.back() << "\n" << err;
        const std::vector<std::string> lines = linesOf(out);
        ASSERT_GE(lines.size(), 2u) << out;
        EXPECT_EQ(lines[0], c.value) << c.args.back();
        if (c.best) {
            EXPECT_EQ(lines[1], c.best) << c.args.back();
        }
        bool tableLine = false;
        for (const std::string& l : lines) tableLine |= l.rfind("table ", 0) == 0;
        EXPECT_TRUE(tableLine) << out;
    }
}

TEST(SolveCommand, AllGivesEveryLegalMove) {
    std::string out, err;
    ASSERT_EQ(runSolve({"--all", "8/2p5/8/1P6/8/8/3P4/8 w - - 0 1"}, out, err), 0) << err;
    const std::vector<std::string> lines = linesOf(out);
    ASSERT_GE(lines.size(), 2u);
    std::vector<std::string> moves;
    for (const std::string& l : lines)
        if (l.rfind("move ", 0) == 0) moves.push_back(l);
    // b5b6, d2d3 and d2d4.
    ASSERT_EQ(moves.size(), 3u) << out;
    bool keeps = false;
    for (const std::string& m : moves) {
        const std::string value = m.substr(10);
        EXPECT_TRUE(value == "win" || value == "draw" || value == "loss") << m;
        keeps |= value == lines[0];
    }
    EXPECT_TRUE(keeps) << out;
}

TEST(SolveCommand, SavedTableAnswersTheNextRun) {
    const std::string path = testing::TempDir() + "solve_table_" + std::to_string(::getpid());
    const std::vector<std::string> position = {START, "a2a4", "c7c5", "f2f4", "d7d6", "g2g4", "d6d5",
                                               "e2e3", "h7h6", "h2h4", "g7g6", "d2d3", "h6h5"};
    auto nodesOf = [](const std::string& out) {
        for (const std::string& l : linesOf(out))
            if (l.rfind("nodes ", 0) == 0) return std::stoull(l.substr(6));
        return 0ull;
    };
    std::vector<std::string> first = {"--hash", "4", "--save", path};
    first.insert(first.end(), position.begin(), position.end());
    std::string out1, err1, out2, err2;
    ASSERT_EQ(runSolve(first, out1, err1), 0) << err1;
    std::vector<std::string> second = {"--hash", "4", "--load", path};
    second.insert(second.end(), position.begin(), position.end());
    ASSERT_EQ(runSolve(second, out2, err2), 0) << err2;
    std::remove(path.c_str());
    EXPECT_EQ(linesOf(out1)[0], linesOf(out2)[0]);
    EXPECT_LT(nodesOf(out2) * 10, nodesOf(out1)) << out1 << out2;

    // A table of another size is refused.
    std::string out3, err3;
    std::vector<std::string> third = {"--hash", "4", "--save", path, "8/6p1/8/1P6/8/8/8/8 w - - 0 1"};
    ASSERT_EQ(runSolve(third, out3, err3), 0) << err3;
    EXPECT_EQ(runSolve({"--hash", "8", "--load", path, "8/6p1/8/1P6/8/8/8/8 w - - 0 1"}, out3, err3), 2);
    EXPECT_NE(err3.find("4 MiB"), std::string::npos) << err3;
    std::remove(path.c_str());
}

// A saved table that is not exactly what a save of this size wrote is
// refused before any work, with exit status 2 and a message naming what is
// wrong: a damaged entry must never give a wrong value.
TEST(SolveCommand, DamagedOrForeignTablesAreRefused) {
    const std::string path = testing::TempDir() + "solve_damaged_" + std::to_string(::getpid());
    const std::string fen = "8/1p1p4/PP1P4/8/8/8/8/8 w - - 0 1";  // a draw
    std::string out, err;
    ASSERT_EQ(runSolve({"--hash", "1", "--save", path, fen}, out, err), 0) << err;
    std::string saved;
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        saved = text.str();
    }
    // Magic, then format, bucket size, bucket count, blocks in use, entries
    // used and checksum, eight bytes each.
    ASSERT_EQ(saved.size(), 8u + 48u + (1u << 20));
    auto withBytes = [&](std::size_t at, const std::string& bytes) {
        std::string s = saved;
        s.replace(at, bytes.size(), bytes);
        return s;
    };
    auto flipped = [&](std::size_t at) {
        std::string s = saved;
        s[at] = static_cast<char>(s[at] ^ 0x10);
        return s;
    };
    struct Case {
        const char* name;
        std::string content;
        const char* message;
    };
    std::vector<Case> cases = {
        {"empty", "", "is not a solver table"},
        {"another file", "#!/bin/sh\necho hello\n", "is not a solver table"},
        {"an earlier format", withBytes(0, "QFSOLV2\n"), "format 2"},
        {"a later format", withBytes(8, std::string("\x04\0\0\0\0\0\0\0", 8)), "format 4"},
        {"header cut short", saved.substr(0, 20), "ends early"},
        {"table cut short", saved.substr(0, saved.size() - 100), "ends early"},
        {"junk after the table", saved + "junk", "data after its table"},
        {"a bad count of entries", withBytes(40, std::string("\xff\xff\xff\xff\xff\xff\xff\x7f", 8)),
         "damaged header"},
        {"a bad count of buckets", withBytes(24, std::string("\x07\0\0\0\0\0\0\0", 8)), "damaged header"},
        {"a bad count of blocks in use", withBytes(32, std::string("\x03\0\0\0\0\0\0\0", 8)), "damaged header"},
    };
    // One bit flipped anywhere in the header or the entries, a spread of
    // places among them.
    for (std::size_t at = 40; at < saved.size(); at += saved.size() / 23 + 1)
        cases.push_back({"a flipped bit", flipped(at), "damaged"});
    for (const Case& c : cases) {
        {
            std::ofstream file(path, std::ios::binary | std::ios::trunc);
            file << c.content;
        }
        EXPECT_EQ(runSolve({"--hash", "1", "--load", path, fen}, out, err), 2) << c.name << "\n" << out;
        EXPECT_EQ(out, "") << c.name;
        EXPECT_NE(err.find(c.message), std::string::npos) << c.name << ": " << err;
    }
    // Another size, named so that the user can give it.
    {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file << saved;
    }
    EXPECT_EQ(runSolve({"--hash", "2", "--load", path, fen}, out, err), 2);
    EXPECT_NE(err.find("1 MiB"), std::string::npos) << err;
    // The file as saved still loads.
    EXPECT_EQ(runSolve({"--hash", "1", "--load", path, fen}, out, err), 0) << err;
    EXPECT_EQ(linesOf(out)[0], "draw");
    std::remove(path.c_str());
}

// A long solve cut short, by its time limit or by SIGTERM, says that the
// value is unknown, exits 1 and still saves its table, whose entries are all
// proven: a later solve that loads it gets the values of a fresh one.
TEST(SolveCommand, StoppedSolveSavesItsProvenWork) {
    const std::string path = testing::TempDir() + "solve_stopped_" + std::to_string(::getpid());
    // Dozens of seconds to solve, so both ways stop it.
    const std::vector<std::string> longSolve = {START, "d2d4", "e7e5", "c2c4", "d7d6"};
    struct Way {
        const char* name;
        std::vector<std::string> options;
        std::string prefix;
    } ways[] = {
        {"--time", {"--time", "1"}, ""},
        {"SIGTERM", {}, "timeout --preserve-status -s TERM 1 "},
    };
    for (const Way& way : ways) {
        std::vector<std::string> args = {"--hash", "16", "--quiet", "--save", path};
        args.insert(args.end(), way.options.begin(), way.options.end());
        args.insert(args.end(), longSolve.begin(), longSolve.end());
        std::string out, err;
        ASSERT_EQ(runSolve(args, out, err, way.prefix), 1) << way.name << "\n" << out << err;
        const std::vector<std::string> lines = linesOf(out);
        ASSERT_GE(lines.size(), 5u) << out;
        EXPECT_EQ(lines[0], "unknown") << way.name;
        EXPECT_EQ(lines[1].rfind("proven ", 0), 0u) << out;
        EXPECT_EQ(lines.back().rfind("table ", 0), 0u) << out;

        const std::vector<std::string> quick = {START,  "a2a4", "c7c5", "f2f4", "d7d6", "g2g4",
                                                "d6d5", "e2e3", "h7h6", "h2h4", "g7g6", "d2d3"};
        std::vector<std::string> loaded = {"--hash", "16", "--all", "--load", path};
        std::vector<std::string> fresh = {"--hash", "16", "--all"};
        loaded.insert(loaded.end(), quick.begin(), quick.end());
        fresh.insert(fresh.end(), quick.begin(), quick.end());
        std::string outLoaded, outFresh;
        ASSERT_EQ(runSolve(loaded, outLoaded, err), 0) << err;
        ASSERT_EQ(runSolve(fresh, outFresh, err), 0) << err;
        auto values = [](const std::string& text) {
            std::string v;
            for (const std::string& l : linesOf(text))
                if (l == "win" || l == "draw" || l == "loss" || l.rfind("move ", 0) == 0) v += l + "\n";
            return v;
        };
        EXPECT_EQ(values(outLoaded), values(outFresh)) << way.name;
    }
    std::remove(path.c_str());
}

TEST(SolveCommand, BadArgumentsExitTwoWithAMessage) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"8/pppppppp/8/8/8/8/PPPPPPPP w - - 0 1"},         // seven ranks
        {"8/pppppppp/8/8/8/8/PPPPPPPP/8 x - - 0 1"},       // side
        {"8/ppppppppp/8/8/8/8/PPPPPPPP/8 w - - 0 1"},      // nine on a rank
        {START, "e2e5"},                                    // illegal move
        {START, "e2e4", "e7e5", "e4e5"},                    // blocked
        {START, "e2"},                                      // not a move
        {START, "e2e4x"},
        {"1P6/p7/8/8/8/8/8/8 b - - 0 1", "a7a6"},          // after the end
        {"--hash", "0", START},
        {"--hash", "99999999999999999999999", START},      // overflow
        {"--hash", "-5", START},
        {"--hash"},
        {"--threads", "0", START},
        {"--threads", "4294967297", START},
        {"--threads", "two", START},
        {"--time", "0", START},
        {"--time", "1e3", START},
        {"--without", "everything", START},
        {"--expect", "maybe", START},
        {"--expect"},
        {"--frobnicate", START},
        {"--load", "/nonexistent/table", START},
    };
    for (const auto& args : cases) {
        std::string out, err, text;
        for (const std::string& a : args) text += a + " ";
        EXPECT_EQ(runSolve(args, out, err), 2) << text;
        EXPECT_FALSE(err.empty()) << text;
        EXPECT_EQ(out, "") << text;
    }
}

// --all against plain minimax: every legal move's value for the side that
// plays it, on random positions with few pawns.
TEST(SolveCommand, AllAgreesWithMinimax) {
    solvetest::Random random{0xa11f00du};
    int moves = 0;
    for (int i = 0; i < 40; ++i) {
        const std::string fen = solvetest::randomFen(random, 3);
        auto pos = solvetest::fromFen(fen);
        ASSERT_TRUE(pos);
        if (gameResult(*pos) != GameResult::ONGOING) continue;
        std::string out, err;
        ASSERT_EQ(runSolve({"--all", "--hash", "1", fen}, out, err), 0) << fen << "\n" << err;
        const std::vector<std::string> lines = linesOf(out);
        ASSERT_FALSE(lines.empty()) << fen;
        EXPECT_EQ(lines[0], valueName(solvetest::minimax(*pos))) << fen;
        generateMoves(*pos);
        const MoveList list = pos->moveLists[pos->ply];
        for (std::uint32_t m = 0; m < list.count; ++m) {
            makeMove(*pos, list.moves[m]);
            const std::string expected =
                "move " + moveText(list.moves[m].move) + " " + valueName(-solvetest::minimax(*pos));
            unmakeMove(*pos);
            bool found = false;
            for (const std::string& l : lines) found |= l == expected;
            EXPECT_TRUE(found) << fen << ": no line \"" << expected << "\" in\n" << out;
            ++moves;
        }
    }
    EXPECT_GT(moves, 60);
}

// --help prints the usage on standard output and exits 0; the usage names
// every option the command takes, as does the manual page.
TEST(SolveCommand, HelpListsEveryOption) {
    std::string out, err;
    ASSERT_EQ(runTool("", {"--help"}, out, err), 0) << err;
    EXPECT_NE(out.find("quillfen-tool solve"), std::string::npos) << out;
    EXPECT_EQ(err, "");
    ASSERT_EQ(runSolve({"--help"}, out, err), 0) << err;
    EXPECT_EQ(err, "");
    std::ifstream page(std::string(QUILLFEN_SOURCE_DIR) + "/packaging/quillfen-tool.6");
    std::stringstream manual;
    manual << page.rdbuf();
    ASSERT_FALSE(manual.str().empty());
    for (const char* option : {"--all", "--hash", "--threads", "--time", "--load", "--save", "--expect", "--quiet",
                               "--without", "--help"}) {
        EXPECT_NE(out.find(option), std::string::npos) << option << " is not in the usage:\n" << out;
        const std::string escaped = std::string("\\-\\-") + (option + 2);
        EXPECT_NE(manual.str().find(escaped), std::string::npos) << option << " is not in the manual page";
    }
    // An unknown command or option still exits 2 with the usage on standard
    // error.
    EXPECT_EQ(runTool("frobnicate", {}, out, err), 2);
    EXPECT_NE(err.find("usage"), std::string::npos);
    EXPECT_EQ(runSolve({"--frobnicate", START}, out, err), 2);
    EXPECT_NE(err.find("unknown option \"--frobnicate\""), std::string::npos) << err;
}

// Input that cannot be worked on is refused before any work, with exit
// status 2, a message and nothing on standard output: a position that
// cannot arise, a table the machine cannot give, a file --save cannot
// write.
TEST(SolveCommand, RefusedBeforeAnyWork) {
    struct Case {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"8/8/8/8/8/8/8/8 w - - 0 1"}, "no pawns"},
        {{"PP6/p7/8/8/8/8/8/8 b - - 0 1"}, "more than one pawn"},
        {{"--hash", "1048576", START}, "cannot make a table"},
        {{"--save", "/nonexistent/folder/table", START, "a2a4"}, "cannot write /nonexistent/folder/table"},
    };
    for (const Case& c : cases) {
        std::string out, err;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(runSolve(c.args, out, err), 2) << c.message;
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 5.0) << c.message;
        EXPECT_EQ(out, "") << c.message;
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
    }
}

// --time and an interrupt end a long solve within a tenth of a second of
// their moment; the process's start and the table's making come on top.
TEST(SolveCommand, StopsOnTime) {
    const std::vector<std::string> longSolve = {"--hash", "16", "--quiet", START, "d2d4", "e7e5", "c2c4", "d7d6"};
    struct Way {
        const char* name;
        std::vector<std::string> options;
        std::string prefix;
        double at;
    } ways[] = {
        {"--time 1", {"--time", "1"}, "", 1.0},
        {"SIGINT", {}, "timeout --preserve-status -s INT 0.5 ", 0.5},
    };
    for (const Way& way : ways) {
        std::vector<std::string> args = way.options;
        args.insert(args.end(), longSolve.begin(), longSolve.end());
        std::string out, err;
        const auto start = std::chrono::steady_clock::now();
        ASSERT_EQ(runSolve(args, out, err, way.prefix), 1) << way.name << "\n" << out << err;
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_LT(took, way.at + (0.1 + 0.2) * solvetest::TIME_SCALE) << way.name;
        EXPECT_EQ(linesOf(out)[0], "unknown") << way.name;
    }
}

}  // namespace
