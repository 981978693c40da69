// The solver's table: entries found again after its blocks double, and a
// bound never handed to another position.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <tuple>
#include <vector>

#include "solve/table.h"
#include "solve_support.h"

namespace {

using solvetest::Random;

// Keys of positions as a solve meets them: many share the pawns of one side,
// which pick their block.
std::vector<SolveKey> sampleKeys(Random& random, int count) {
    std::vector<SolveKey> keys;
    std::set<std::tuple<Bitboard, Bitboard, int>> seen;
    const Bitboard ranks = 0x00ffffffffff0000ULL;
    Bitboard white = 0;
    for (int i = 0; static_cast<int>(keys.size()) < count; ++i) {
        if (i % 40 == 0) white = (random.next() & random.next()) & ranks;
        const Bitboard black = (random.next() & random.next() & random.next()) & ranks & ~white;
        const int side = random.below(2);
        if (seen.insert({white, black, side}).second) keys.push_back({white, black, side, NO_SQUARE, false});
    }
    return keys;
}

TEST(SolveTable, EntriesSurviveTheBlocksDoubling) {
    Random random{0x7ab1eu};
    const std::vector<SolveKey> keys = sampleKeys(random, 600'000);
    // A table for threads uses all its blocks from the start: the same
    // entries, never moved, for comparison.
    SolveTable growing, whole;
    ASSERT_TRUE(solvetest::createTable(growing, 64, false));
    ASSERT_TRUE(solvetest::createTable(whole, 64, true));
    std::uint64_t found[2] = {0, 0};
    SolveTable* tables[2] = {&growing, &whole};
    for (int t = 0; t < 2; ++t) {
        for (std::size_t i = 0; i < keys.size(); ++i) {
            const int value = static_cast<int>(i % 3) - 1;
            tables[t]->store(keys[i], value, value, NO_SQUARE, NO_SQUARE, 1);
            SolveEntry entry;
            ASSERT_TRUE(tables[t]->probe(keys[i], entry)) << i;
        }
        for (std::size_t i = 0; i < keys.size(); ++i) {
            SolveEntry entry;
            if (!tables[t]->probe(keys[i], entry)) continue;
            ++found[t];
            const int value = static_cast<int>(i % 3) - 1;
            ASSERT_EQ(entry.lower, value) << i;
            ASSERT_EQ(entry.upper, value) << i;
        }
        EXPECT_EQ(found[t], tables[t]->used());
    }
    // The blocks doubled several times on the way; a doubling that lost its
    // entries would have lost half of them at each. Fewer blocks in use
    // crowd some more, and lose a few entries more.
    EXPECT_GT(found[0], found[1] * 97 / 100) << found[0] << " of " << found[1];
}

// A bucket looked up before the blocks doubled still finds its entry: the
// solve holds the buckets of a node's position while its subtree grows the
// table.
TEST(SolveTable, ABucketFromBeforeADoublingIsFoundAgain) {
    SolveTable table;
    ASSERT_TRUE(solvetest::createTable(table, 64, false));
    Random random{0xb0c4e7u};
    const std::vector<SolveKey> keys = sampleKeys(random, 400'000);
    const SolveKey held = keys[0];
    const std::uint64_t bucket = table.bucketOf(held);
    for (std::size_t i = 1; i < keys.size(); ++i) table.store(keys[i], DRAW, DRAW, NO_SQUARE, NO_SQUARE, 1);
    table.store(held, bucket, WIN, WIN, NO_SQUARE, NO_SQUARE, 40);
    SolveEntry entry;
    ASSERT_TRUE(table.probe(held, entry));
    EXPECT_EQ(entry.lower, WIN);
    ASSERT_TRUE(table.probe(held, bucket, entry));
    EXPECT_EQ(entry.lower, WIN);
}

}  // namespace
