/*
 * Keeps pawn-only positions in buckets of four 16-byte slots inside one anonymous mapping that
 * starts on a 2 MiB boundary. bucketOf picks a position's bucket, and probe and store search only
 * that bucket, each under the bucket's spin lock when the table is shared. store merges a
 * position's bounds into its slot, or overwrites the slot with the least work. save and load copy
 * a small header and the raw buckets to and from a file. create must come before any other call.
 */
#include "tools/solvetable.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include <sys/mman.h>

namespace {

// Bits of an entry's second word above the 32 high bits of Black's pawns.
constexpr int SIDE_SHIFT = 32;
// Bits 33 to 36. An en-passant file 0 to 7 is stored as 1 to 8, so that 0 means none.
constexpr int EP_SHIFT = 33;    // 0: none, else 1 + the file
// The proving move's from and to squares take six bits each, bits 37 to 42 and 43 to 48.
constexpr int FROM_SHIFT = 37;
constexpr int TO_SHIFT = 43;
// The bounds are stored plus one, so LOSS, DRAW and WIN become 0, 1 and 2 and fit two bits.
// field(..., 3) - 1 undoes this.
constexpr int LOWER_SHIFT = 49;  // value + 1
constexpr int UPPER_SHIFT = 51;
// Bits 53 to 58 hold the work of an entry, clamped by store to 0..63.
constexpr int WORK_SHIFT = 53;  // 6 bits
// Marks a slot in use. The mapping and clear start every slot with this bit off, and pack always
// sets it, so an unused slot never matches a key.
constexpr std::uint64_t PRESENT = std::uint64_t{1} << 59;
constexpr std::uint64_t HAS_MOVE = std::uint64_t{1} << 60;
constexpr std::uint64_t MASK48 = (std::uint64_t{1} << 48) - 1;
// The part of the second word that belongs to the position.
constexpr std::uint64_t POSITION_BITS = (std::uint64_t{1} << (EP_SHIFT + 4)) - 1;

// Ranks 2 to 7. A key with a pawn outside them is neither stored nor probed.
constexpr Bitboard PLAYING_RANKS = 0x00ffffffffffff00ULL;

// `low` holds White's 48 bits and the low 16 of Black's. `high` holds the other 32 of Black's, the
// side and the en-passant file, together with PRESENT.
struct Packed {
    std::uint64_t low;
    std::uint64_t high;  // the position's bits only
};

Packed pack(const SolveKey& key) {
    // Shifting by 8 drops rank 1, and the mask then drops rank 8, leaving the 48 squares of ranks
    // 2 to 7.
    const std::uint64_t w = (key.white >> 8) & MASK48, b = (key.black >> 8) & MASK48;
    const std::uint64_t ep = key.epSquare == NO_SQUARE ? 0 : 1 + static_cast<unsigned>(fileOf(key.epSquare));
    return {w | (b << 48),
            (b >> 16) | (static_cast<std::uint64_t>(key.side) << SIDE_SHIFT) | (ep << EP_SHIFT) |
                PRESENT};
}

// Scrambles a word so that inputs differing in a few bits give unrelated outputs. bucketOf uses it
// to spread positions.
std::uint64_t mix(std::uint64_t x) {
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    x *= 0xc4ceb9fe1a85ec53ULL;
    x ^= x >> 33;
    return x;
}

int field(std::uint64_t word, int shift, std::uint64_t mask) {
    return static_cast<int>((word >> shift) & mask);
}

// The second layout: positions placed by blocks (see bucketOf). A table of
// the first would load, but its entries would sit where no probe looks.
constexpr char FILE_MAGIC[8] = {'Q', 'F', 'S', 'O', 'L', 'V', '2', '\n'};

}  // namespace

namespace {

// The table starts on a 2 MiB boundary, which keeps buckets within cache
// lines and pages.
constexpr std::size_t HUGE_PAGE = std::size_t{2} << 20;

}  // namespace

// Leaves the table without memory and can run any number of times. create calls it before mapping,
// and the destructor calls it last.
void SolveTable::release() {
    if (mapping_ != nullptr) munmap(mapping_, mappingBytes_);
    mapping_ = nullptr;
    mappingBytes_ = 0;
    buckets_ = nullptr;
    delete[] locks_;
    locks_ = nullptr;
    bucketCount_ = 0;
}

SolveTable::~SolveTable() { release(); }

bool SolveTable::create(std::size_t mebibytes, bool shared) {
    release();
    used_.store(0, std::memory_order_relaxed);
    // A Bucket is 64 bytes, so 16 MiB gives 262144 buckets. A size of 0 still gets one bucket.
    std::uint64_t count = (static_cast<std::uint64_t>(mebibytes) << 20) / sizeof(Bucket);
    if (count == 0) count = 1;
    // Tables of 512 buckets or more are cut to whole blocks of 256, which bucketOf's block
    // arithmetic needs.
    if (count >= 2 * BLOCK) count -= count % BLOCK;
    // The table lies in huge pages where the kernel grants them, and every
    // page is made at once: each probe lands on a random entry, so 4 KiB
    // pages would cost a TLB miss on almost every probe (the solver ran
    // three times slower on them), and a page fault for each first touch
    // costs far more than making them all in one call.
    mappingBytes_ = count * sizeof(Bucket) + HUGE_PAGE;
    // The mapping has one huge page to spare, room for moving its start up to the next 2 MiB
    // boundary.
    void* mapping = mmap(nullptr, mappingBytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) {
        mappingBytes_ = 0;
        return false;
    }
#ifdef MADV_HUGEPAGE
    // Both madvise calls are hints: their results are ignored, and the table works either way.
    madvise(mapping, mappingBytes_, MADV_HUGEPAGE);
#endif
#ifdef MADV_POPULATE_WRITE
    // Fails on kernels before 5.14; the pages are then made at first touch.
    madvise(mapping, mappingBytes_, MADV_POPULATE_WRITE);
#endif
    mapping_ = mapping;
    // Rounds the address up to a multiple of 2 MiB. A mapping at 2 MiB plus 4 KiB starts its
    // buckets at 4 MiB.
    const std::uintptr_t start = (reinterpret_cast<std::uintptr_t>(mapping) + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1);
    buckets_ = reinterpret_cast<Bucket*>(start);
    bucketCount_ = count;
    shared_ = shared;
    if (shared) {
        // 65536 flags serve all buckets by bucket % LOCKS, so buckets 65536 apart share one flag.
        locks_ = new (std::nothrow) std::atomic_flag[LOCKS];
        if (locks_ == nullptr) return false;
        for (std::size_t i = 0; i < LOCKS; ++i) locks_[i].clear();
    }
    return true;
}

// Zeroing clears PRESENT in every slot, which empties the table without freeing it.
void SolveTable::clear() {
    std::memset(static_cast<void*>(buckets_), 0, bucketCount_ * sizeof(Bucket));
    used_.store(0, std::memory_order_relaxed);
}

std::uint64_t SolveTable::bucketOf(const SolveKey& key) const {
    if (bucketCount_ < 2 * BLOCK) {
        const std::uint64_t h =
            mix(key.white * 0x9e3779b97f4a7c15ULL ^ mix(key.black ^ (static_cast<std::uint64_t>(key.side) << 63)) ^
                static_cast<std::uint64_t>(key.epSquare));
        // Multiplies the top 32 bits of the hash by the bucket count and keeps the top 32 bits of
        // the product, giving 0..count-1 without a division. For 300 buckets, a top half of 2^31
        // gives bucket 150.
        return ((h >> 32) * bucketCount_) >> 32;
    }
    const Bitboard stay = key.side == WHITE ? key.white : key.black;
    const Bitboard moved = key.side == WHITE ? key.black : key.white;
    const std::uint64_t block = mix(stay ^ (static_cast<std::uint64_t>(key.side) << 63));
    const std::uint64_t within = mix(moved * 0x9e3779b97f4a7c15ULL ^ static_cast<std::uint64_t>(key.epSquare));
    // With 262144 buckets there are 1024 blocks. The block hash picks one of them, and the low 8
    // bits of the other hash pick one of its 256 buckets.
    return (((block >> 32) * (bucketCount_ / BLOCK)) >> 32) * BLOCK + (within & (BLOCK - 1));
}

void SolveTable::lock(std::uint64_t bucket) const {
    if (!shared_) return;
    std::atomic_flag& f = locks_[bucket % LOCKS];
    // Spins until the flag was clear, with acquire order. The matching release in unlock makes the
    // slot writes of one thread visible to the next.
    while (f.test_and_set(std::memory_order_acquire)) {
    }
}

void SolveTable::unlock(std::uint64_t bucket) const {
    if (!shared_) return;
    locks_[bucket % LOCKS].clear(std::memory_order_release);
}

bool SolveTable::probe(const SolveKey& key, std::uint64_t b, SolveEntry& entry) const {
    // Such a key never reaches a slot, because store skips it too.
    if ((key.white | key.black) & ~PLAYING_RANKS) return false;
    const Packed p = pack(key);
    lock(b);
    bool found = false;
    for (const Slot& s : buckets_[b].slots) {
        // A match needs the whole low word and the position bits of the high word, with PRESENT
        // set. The bounds, move and work are left out of the comparison.
        if (s.low == p.low && (s.high & (POSITION_BITS | PRESENT)) == p.high) {
            entry.lower = field(s.high, LOWER_SHIFT, 3) - 1;
            entry.upper = field(s.high, UPPER_SHIFT, 3) - 1;
            if (s.high & HAS_MOVE) {
                entry.from = field(s.high, FROM_SHIFT, 63);
                entry.to = field(s.high, TO_SHIFT, 63);
            } else {
                entry.from = entry.to = NO_SQUARE;
            }
            found = true;
            break;
        }
    }
    unlock(b);
    return found;
}

void SolveTable::store(const SolveKey& key, std::uint64_t b, int lower, int upper, int from, int to,
                       int work) {
    if ((key.white | key.black) & ~PLAYING_RANKS) return;
    const Packed p = pack(key);
    // Clamped so that the work fits its six bits.
    if (work > 63) work = 63;
    if (work < 0) work = 0;
    lock(b);
    Slot* target = nullptr;
    Slot* weakest = nullptr;
    int weakestWork = 64;
    for (Slot& s : buckets_[b].slots) {
        if (s.low == p.low && (s.high & (POSITION_BITS | PRESENT)) == p.high) {
            target = &s;
            break;
        }
        // An empty slot counts as work -1, so it is taken before any entry. Among equal work, the
        // first slot wins, since the test is strict.
        const int w = (s.high & PRESENT) ? field(s.high, WORK_SHIFT, 63) : -1;
        if (w < weakestWork) {
            weakestWork = w;
            weakest = &s;
        }
    }
    if (target != nullptr) {
        const int oldLower = field(target->high, LOWER_SHIFT, 3) - 1;
        const int oldUpper = field(target->high, UPPER_SHIFT, 3) - 1;
        // Both bounds only narrow: an old [DRAW, WIN] and a new [LOSS, DRAW] become [DRAW, DRAW].
        if (oldLower > lower) lower = oldLower;
        if (oldUpper < upper) upper = oldUpper;
        const int oldWork = field(target->high, WORK_SHIFT, 63);
        if (oldWork > work) work = oldWork;
        // A store without a move keeps the move already held.
        if (from == NO_SQUARE && (target->high & HAS_MOVE)) {
            from = field(target->high, FROM_SHIFT, 63);
            to = field(target->high, TO_SHIFT, 63);
        }
    } else {
        target = weakest;
        // `used_` grows only when an empty slot is filled. Overwriting another position's entry
        // leaves the count as it was.
        if (!(target->high & PRESENT)) used_.fetch_add(1, std::memory_order_relaxed);
    }
    std::uint64_t high = p.high | (static_cast<std::uint64_t>(lower + 1) << LOWER_SHIFT) |
                         (static_cast<std::uint64_t>(upper + 1) << UPPER_SHIFT) |
                         (static_cast<std::uint64_t>(work) << WORK_SHIFT);
    if (from != NO_SQUARE)
        high |= HAS_MOVE | (static_cast<std::uint64_t>(from) << FROM_SHIFT) |
                (static_cast<std::uint64_t>(to) << TO_SHIFT);
    target->low = p.low;
    target->high = high;
    unlock(b);
}

bool SolveTable::save(const std::string& path, std::string& error) const {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        error = "cannot open " + path + " for writing";
        return false;
    }
    // The file is the magic, then the bucket count and the used count as 8-byte words in the
    // machine's byte order, then every bucket as it lies in memory.
    const std::uint64_t count = bucketCount_, used = used_.load();
    bool ok = std::fwrite(FILE_MAGIC, 1, sizeof FILE_MAGIC, f) == sizeof FILE_MAGIC &&
              std::fwrite(&count, sizeof count, 1, f) == 1 &&
              std::fwrite(&used, sizeof used, 1, f) == 1;
    // Writes 65536 buckets, 4 MiB, per call.
    constexpr std::uint64_t CHUNK = 1u << 16;
    for (std::uint64_t i = 0; ok && i < count; i += CHUNK) {
        const std::uint64_t n = count - i < CHUNK ? count - i : CHUNK;
        ok = std::fwrite(buckets_ + i, sizeof(Bucket), n, f) == n;
    }
    // A failing close, which can report a write that did not complete, also fails the save.
    if (std::fclose(f) != 0) ok = false;
    if (!ok) error = "cannot write " + path;
    return ok;
}

bool SolveTable::load(const std::string& path, std::string& error) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        error = "cannot open " + path;
        return false;
    }
    char magic[sizeof FILE_MAGIC];
    std::uint64_t count = 0, used = 0;
    bool ok = std::fread(magic, 1, sizeof magic, f) == sizeof magic &&
              std::memcmp(magic, FILE_MAGIC, sizeof magic) == 0 &&
              std::fread(&count, sizeof count, 1, f) == 1 && std::fread(&used, sizeof used, 1, f) == 1;
    if (!ok) {
        error = path + " is not a solver table";
    } else if (count != bucketCount_) {
        ok = false;
        error = path + " holds a table of " + std::to_string(count * sizeof(Bucket) >> 20) +
                " MiB; give that size with --hash";
    }
    constexpr std::uint64_t CHUNK = 1u << 16;
    for (std::uint64_t i = 0; ok && i < count; i += CHUNK) {
        const std::uint64_t n = count - i < CHUNK ? count - i : CHUNK;
        ok = std::fread(buckets_ + i, sizeof(Bucket), n, f) == n;
        if (!ok) error = path + " ends early";
    }
    std::fclose(f);
    // The used count is taken from the file only when every bucket was read.
    if (ok) used_.store(used, std::memory_order_relaxed);
    return ok;
}
