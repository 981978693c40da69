// The root's value as proven so far, shared by the threads of one solve.
#pragma once

#include <atomic>

#include "solve/value.h"

// The two null-window questions the root is asked: one just above the draw,
// one just below. A win is proven by the first alone, a loss by the second
// alone, and a draw needs both.
enum class Question { IS_WIN, IS_AT_LEAST_DRAW };

// The value lies in [lower, upper], and the bounds only ever narrow. A
// thread that finishes a question late, after another has answered it and
// the next one, must not widen them again: the solve would end with no
// thread seeing the value settled, and wait for ever.
struct RootBounds {
    std::atomic<int> lower{LOSS};
    std::atomic<int> upper{WIN};

    // Records `v`, the root's value from the search of `question`'s window.
    void answer(Question question, int v) {
        if (question == Question::IS_WIN) {
            if (v >= WIN) raiseLower(WIN);
            else lowerUpper(DRAW);
        } else {
            if (v < DRAW) lowerUpper(LOSS);
            else raiseLower(DRAW);
        }
    }
    bool answered(Question question) const {
        const int l = lower.load(std::memory_order_relaxed), u = upper.load(std::memory_order_relaxed);
        return question == Question::IS_WIN ? l >= WIN || u <= DRAW : l >= DRAW || u <= LOSS;
    }
    bool settled() const { return lower.load() == upper.load(); }

private:
    void raiseLower(int v) {
        int old = lower.load();
        while (old < v && !lower.compare_exchange_weak(old, v)) {}
    }
    void lowerUpper(int v) {
        int old = upper.load();
        while (old > v && !upper.compare_exchange_weak(old, v)) {}
    }
};
