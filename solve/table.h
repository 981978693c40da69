// The solver's table: for each position met, the proven bounds of its value
// (a loss, a draw or a win for the side to move) and the move that proved
// them. Values do not depend on a depth, so a bound, once stored, holds for
// good and two stores of one position simply intersect.
//
// A position and its left-right mirror share one entry: the key is the
// smaller of the two (see canonicalKey), and the stored move is written in
// the key's orientation. An entry holds the whole position, so no two
// positions ever share one.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "board/moves.h"
#include "board/position.h"
#include "solve/value.h"

// A position as the table keys it. Pawns stand on ranks 2 to 7 only (a pawn
// on its last rank has ended the game before anything is stored).
struct SolveKey {
    Bitboard white = 0;
    Bitboard black = 0;
    int side = WHITE;
    int epSquare = NO_SQUARE;
    bool mirrored = false;  // the key is the mirror image of the position
};

// The board seen in a mirror between the d- and e-files.
constexpr Bitboard mirrorFiles(Bitboard b) {
    b = ((b >> 1) & 0x5555555555555555ULL) | ((b & 0x5555555555555555ULL) << 1);
    b = ((b >> 2) & 0x3333333333333333ULL) | ((b & 0x3333333333333333ULL) << 2);
    b = ((b >> 4) & 0x0f0f0f0f0f0f0f0fULL) | ((b & 0x0f0f0f0f0f0f0f0fULL) << 4);
    return b;
}
constexpr int mirrorSquare(int sq) { return sq == NO_SQUARE ? NO_SQUARE : sq ^ 7; }
constexpr Move mirrorMove(Move m) {
    return isNoMove(m) ? m
                       : makeMoveCode(mirrorSquare(moveFrom(m)), mirrorSquare(moveTo(m)),
                                      static_cast<Move>(m & (CAPTURE_FLAG | DOUBLE_STEP_FLAG |
                                                             EN_PASSANT_FLAG)));
}

// Whether a position and its mirror image share an entry.
enum class Mirroring { SEPARATE, SHARED };

// The key of a position: itself or its mirror image, whichever is smaller,
// so that both orientations meet in one entry.
inline SolveKey canonicalKey(Bitboard white, Bitboard black, int side, int epSquare) {
    const Bitboard mw = mirrorFiles(white), mb = mirrorFiles(black);
    const int me = mirrorSquare(epSquare);
    const bool mirror = mw < white || (mw == white && (mb < black || (mb == black && me < epSquare)));
    if (mirror) return {mw, mb, side, me, true};
    return {white, black, side, epSquare, false};
}

inline SolveKey keyOf(Bitboard white, Bitboard black, int side, int epSquare, Mirroring mirroring) {
    if (mirroring == Mirroring::SHARED) return canonicalKey(white, black, side, epSquare);
    return {white, black, side, epSquare, false};
}

inline SolveKey keyOf(const Position& pos, Mirroring mirroring) {
    return keyOf(pos.pawns[WHITE], pos.pawns[BLACK], pos.side, pos.epSquares[pos.ply], mirroring);
}

// The key of the position after the side to move plays `m`, read off the
// move without playing it (the prover asks it of every reply for enhanced
// cutoffs). A double step takes nothing, so the board before it tells
// whether an enemy pawn stands beside its square.
inline SolveKey keyAfter(const Position& pos, Move m, Mirroring mirroring) {
    const int s = pos.side;
    Bitboard pawns[2] = {pos.pawns[WHITE], pos.pawns[BLACK]};
    if (isCapture(m)) pawns[s ^ 1] &= ~squareBit(capturedSquare(m, s));
    pawns[s] ^= squareBit(moveFrom(m)) | squareBit(moveTo(m));
    return keyOf(pawns[WHITE], pawns[BLACK], s ^ 1, epSquareAfter(pos, s, m), mirroring);
}

struct SolveEntry {
    int lower = LOSS;
    int upper = WIN;
    int from = NO_SQUARE;  // the proving move in the key's orientation, or NO_SQUARE
    int to = NO_SQUARE;
};

// Whether several threads use the table at once: then every access takes
// its bucket's lock.
enum class TableSharing { ONE_THREAD, THREADS };

class SolveTable {
public:
    SolveTable() = default;
    ~SolveTable();
    SolveTable(const SolveTable&) = delete;
    SolveTable& operator=(const SolveTable&) = delete;

    // Makes a table of about `mebibytes` MiB, all entries empty. False, with
    // the reason in `error`, when the machine cannot give that much memory:
    // a table larger than the memory still available is refused rather than
    // left for the kernel to kill the process over.
    bool create(std::size_t mebibytes, TableSharing sharing, std::string& error);
    bool created() const { return buckets_ != nullptr; }
    bool threadSafe() const { return shared_; }
    void clear();

    // Where `key`'s entry lives. The prover asks it once for a position and
    // hands it to prefetch, probe and store, which would otherwise each
    // work it out again. It names the layout it was found in too: probe
    // and store find the bucket again when the blocks have doubled since.
    std::uint64_t bucketOf(const SolveKey& key) const;
    // Starts loading `bucket`, for a probe soon after.
    void prefetch(std::uint64_t bucket) const { __builtin_prefetch(&buckets_[bucket & BUCKET_BITS]); }
    // The entry of `key`, when the table holds one.
    bool probe(const SolveKey& key, std::uint64_t bucket, SolveEntry& entry) const;
    bool probe(const SolveKey& key, SolveEntry& entry) const { return probe(key, bucketOf(key), entry); }
    // Stores the bounds [lower, upper] of `key` (intersected with what the
    // entry held) and the move, unless it is NO_SQUARE. `work` is the size
    // of the search behind them, as a base-2 logarithm: when the bucket is
    // full, the entry behind the least work makes room.
    void store(const SolveKey& key, std::uint64_t bucket, int lower, int upper, int from, int to, int work);
    void store(const SolveKey& key, int lower, int upper, int from, int to, int work) {
        store(key, bucketOf(key), lower, upper, from, to, work);
    }

    std::uint64_t capacity() const { return bucketCount_ * WAYS; }
    std::uint64_t used() const { return used_.load(std::memory_order_relaxed); }
    std::size_t bytes() const { return bucketCount_ * sizeof(Bucket); }

    // The table as a file, so that one solve can go on from another's work.
    // The file carries its format, its size and a checksum of everything
    // in it; load refuses a file that does not match this table in every
    // one of them and leaves the table empty then. False with the reason
    // in `error`.
    bool save(const std::string& path, std::string& error) const;
    bool load(const std::string& path, std::string& error);

private:
    static constexpr int WAYS = 4;
    struct Slot {
        std::uint64_t low;
        std::uint64_t high;
    };
    struct alignas(64) Bucket {
        Slot slots[WAYS];
    };
    static constexpr std::size_t LOCKS = 1u << 16;

    // Buckets come in blocks of 16 KiB. The pawns of the side to move choose
    // a position's block, the rest of the position its bucket within it.
    // Only a capture touches the other side's pawns, so the replies to a
    // position, whose entries the prover asks for together, share a block
    // (the captures apart), and so do many of the positions further down:
    // fewer memory pages, fewer address translations. A table under two
    // blocks spreads its buckets at random.
    //
    // A table for one thread starts with a few of its blocks in use and
    // doubles them whenever they fill to GROW_LOAD: a small solve keeps its
    // entries in memory the caches and the address translations hold, and
    // a big one grows into the whole table. The block of a position is
    // picked by multiplying its hash by the count of blocks in use, so a
    // doubling sends the entries of block b to block 2b or 2b + 1, at the
    // same place within it: the entries move in one pass, from the last
    // block down, and no two ever meet.
    static constexpr std::uint64_t BLOCK = 256;
    static constexpr int LAYOUT_SHIFT = 48;
    static constexpr std::uint64_t BUCKET_BITS = (std::uint64_t{1} << LAYOUT_SHIFT) - 1;
    std::uint64_t current(const SolveKey& key, std::uint64_t bucket) const {
        return (bucket >> LAYOUT_SHIFT) == layout_ ? bucket & BUCKET_BITS : bucketOf(key) & BUCKET_BITS;
    }
    static constexpr std::uint64_t MIN_BLOCKS = 64;
    // The share of the entries in use at which the blocks double: fuller
    // blocks lose entries in crowded places, emptier ones cost memory.
    static constexpr std::uint64_t GROW_LOAD_PERCENT = 25;
    void grow();
    void setActiveBlocks(std::uint64_t blocks);
    void lock(std::uint64_t bucket) const;
    void unlock(std::uint64_t bucket) const;
    std::uint64_t checksum() const;

    void release();

    void* mapping_ = nullptr;
    std::size_t mappingBytes_ = 0;
    Bucket* buckets_ = nullptr;
    std::uint64_t bucketCount_ = 0;
    std::uint64_t blockCount_ = 0;     // 0: buckets spread at random
    std::uint64_t firstBlocks_ = 0;    // in use when the table is empty
    std::uint64_t activeBlocks_ = 0;
    std::uint64_t growAt_ = ~std::uint64_t{0};  // entries in use that double the blocks
    std::uint64_t layout_ = 0;                  // counts the doublings, modulo 2^16
    bool shared_ = false;
    mutable std::atomic_flag* locks_ = nullptr;
    std::unique_ptr<Bucket[]> moving_;  // a block on its way, while the blocks double
    // Counted at every new entry, by every thread: on a cache line of its
    // own, the last member of a table aligned to cache lines, so that the
    // fields every probe reads do not move with it.
    alignas(64) mutable std::atomic<std::uint64_t> used_{0};
};
