/*
 * Reads coordinate moves, checks them against the pawn rules for the side to move, and plays them.
 * The flags that validateMove sets are packed into the move code for makeMove. playCoordinateMove
 * fails silently, while parseMove prints a protocol error.
 */
#include "board/moveinput.h"

#include <cstdio>

#include "board/gameresult.h"

// Returns 2 for an empty square, which never equals a side, so owner tests on empty squares fail.
int squareOwner(const Position& pos, int sq) {
    if (pos.pawns[WHITE] & squareBit(sq)) return WHITE;
    if (pos.pawns[BLACK] & squareBit(sq)) return BLACK;
    return 2;
}

bool isEmpty(const Position& pos, int sq) {
    return ((pos.pawns[WHITE] | pos.pawns[BLACK]) & squareBit(sq)) == 0;
}

bool validateMove(const Position& pos, int from, int to, MoveFlags& flags) {
    flags = MoveFlags{};
    const int s = pos.side, o = s ^ 1;
    // The step in square numbers: for e2e4 it is 28 - 12 = 16, twice White's push of 8.
    const int d = to - from;
    if (squareOwner(pos, from) != s) return false;
    if (d == PUSH[s]) return isEmpty(pos, to);
    if (d == 2 * PUSH[s]) {
        if (rankOf(from) != START_RANK[s] || !isEmpty(pos, to) ||
            !isEmpty(pos, to - PUSH[s]))
            return false;
        flags.doubleStep = true;
        return true;
    }
    // The file test rejects moves that wrap across the board edge. White from a3 (16) to 23 is
    // PUSH - 1 in numbers, but 23 is h3, seven files away, so the move fails.
    if ((d == PUSH[s] - 1 || d == PUSH[s] + 1) &&
        (fileOf(to) - fileOf(from) == 1 || fileOf(from) - fileOf(to) == 1)) {
        // An en passant capture lands on the empty square recorded for this ply, so it is matched
        // before the owner test, which would reject an empty target.
        if (to == pos.epSquares[pos.ply]) {
            flags.capture = flags.enPassant = true;
            return true;
        }
        if (squareOwner(pos, to) != o) return false;
        flags.capture = true;
        return true;
    }
    return false;
}

static char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool playCoordinateMove(Position& pos, std::string_view text) {
    if (text.size() != 4 || pos.ply >= MAX_PLY || gameResult(pos) != GameResult::ONGOING) return false;
    // Only lower-case file letters and the digits 1 to 8 land in 0..7; e2e4 gives from 4 + 8 * 1 =
    // 12 and to 4 + 8 * 3 = 28.
    const int ff = text[0] - 'a', fr = text[1] - '1', tf = text[2] - 'a', tr = text[3] - '1';
    if (ff < 0 || ff > 7 || fr < 0 || fr > 7 || tf < 0 || tf > 7 || tr < 0 || tr > 7) return false;
    const int from = ff + 8 * fr, to = tf + 8 * tr;
    MoveFlags flags;
    if (!validateMove(pos, from, to, flags)) return false;
    makeMove(pos, packMove(from, to, flags.capture, flags.doubleStep, flags.enPassant, 0));
    return true;
}

bool parseMove(Position& game, bool& boardChanged, std::string_view line) {
    bool legal = false;
    MoveFlags flags;
    int from = 0, to = 0;
    // A game position at the last ply of the stacks takes no further move;
    // no legal game comes near it.
    if (line.size() >= 4 && game.ply < MAX_PLY) {
        // Only the file letters are folded to lower case, and characters after the fourth are not
        // read.
        int fromFile = lower(line[0]) - 'a', fromRank = line[1] - '1';
        int toFile = lower(line[2]) - 'a', toRank = line[3] - '1';
        if (fromFile >= 0 && fromFile <= 7 && fromRank >= 1 && fromRank <= 6 &&
            toFile >= 0 && toFile <= 7 && toRank >= 0 && toRank <= 7) {
            from = fromFile + 8 * fromRank;
            to = toFile + 8 * toRank;
            legal = validateMove(game, from, to, flags);
        }
    }
    if (!legal) {
        // %.*s prints exactly the view's characters, since a string_view need not end in a null.
        std::printf("Error (illegal move): %.*s\n", static_cast<int>(line.size()),
                    line.data());
        std::fflush(stdout);
        return false;
    }
    makeMove(game, packMove(from, to, flags.capture, flags.doubleStep,
                            flags.enPassant, 0));
    boardChanged = true;
    return true;
}
