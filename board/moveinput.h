// Moves typed by a person or sent by the interface, in coordinate notation,
// checked against the rules and played on the game position.
#pragma once

#include <string_view>

#include "board/position.h"

struct MoveFlags {
    bool capture = false;
    bool doubleStep = false;
    bool enPassant = false;
};

int squareOwner(const Position& pos, int sq);  // WHITE, BLACK or 2 (empty)
bool isEmpty(const Position& pos, int sq);
bool validateMove(const Position& pos, int from, int to, MoveFlags& flags);

// Plays `text`, a move of exactly four characters such as e2e4, on `pos`
// when it is legal in a game still going on; false, leaving `pos` as it
// was, otherwise. For the tools, which print no protocol errors.
bool playCoordinateMove(Position& pos, std::string_view text);

// Plays the move in `line` on `game` and sets `boardChanged`, or prints
// "Error (illegal move): LINE" and leaves everything untouched.
bool parseMove(Position& game, bool& boardChanged, std::string_view line);
