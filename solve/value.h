// The value of a position for its side to move under perfect play by both
// sides: a loss, a draw or a win. Values negate from one side to the other,
// so a position's value is the best of its moves' negated values.
#pragma once

#include <string>

constexpr int LOSS = -1, DRAW = 0, WIN = 1;

// "win", "draw" or "loss".
inline const char* valueName(int value) { return value > 0 ? "win" : value < 0 ? "loss" : "draw"; }

// The value named "win", "draw" or "loss"; false for any other text.
inline bool parseValue(const std::string& text, int& value) {
    if (text == "win") value = WIN;
    else if (text == "draw") value = DRAW;
    else if (text == "loss") value = LOSS;
    else return false;
    return true;
}
