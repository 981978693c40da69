#include "solve/table.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <new>

#include <sys/mman.h>

namespace {

// Bits of an entry's second word above the 32 high bits of Black's pawns.
constexpr int SIDE_SHIFT = 32;
constexpr int EP_SHIFT = 33;    // 0: none, else 1 + the file
constexpr int FROM_SHIFT = 37;
constexpr int TO_SHIFT = 43;
constexpr int LOWER_SHIFT = 49;  // value + 1
constexpr int UPPER_SHIFT = 51;
constexpr int WORK_SHIFT = 53;  // 6 bits
constexpr std::uint64_t PRESENT = std::uint64_t{1} << 59;
constexpr std::uint64_t HAS_MOVE = std::uint64_t{1} << 60;
constexpr std::uint64_t MASK48 = (std::uint64_t{1} << 48) - 1;
// The part of the second word that belongs to the position.
constexpr std::uint64_t POSITION_BITS = (std::uint64_t{1} << (EP_SHIFT + 4)) - 1;

constexpr Bitboard PLAYING_RANKS = 0x00ffffffffffff00ULL;

struct Packed {
    std::uint64_t low;
    std::uint64_t high;  // the position's bits only
};

Packed pack(const SolveKey& key) {
    const std::uint64_t w = (key.white >> 8) & MASK48, b = (key.black >> 8) & MASK48;
    const std::uint64_t ep = key.epSquare == NO_SQUARE ? 0 : 1 + static_cast<unsigned>(fileOf(key.epSquare));
    return {w | (b << 48),
            (b >> 16) | (static_cast<std::uint64_t>(key.side) << SIDE_SHIFT) | (ep << EP_SHIFT) |
                PRESENT};
}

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

// A saved table: the magic, then the header's words, then the buckets as
// they lie in memory. The format number goes up whenever the meaning of a
// bucket or of its place changes: a table of another format would load, but
// its entries would sit where no probe looks, or say what they do not mean.
constexpr char FILE_MAGIC[8] = {'Q', 'F', 'S', 'O', 'L', 'V', 'E', '\n'};
// The first formats had the magic "QFSOLV" and their number.
constexpr char OLD_MAGIC[6] = {'Q', 'F', 'S', 'O', 'L', 'V'};
constexpr std::uint64_t FILE_FORMAT = 3;

// The white and black pawns of a stored entry.
Bitboard storedWhite(std::uint64_t low) { return (low & MASK48) << 8; }
Bitboard storedBlack(std::uint64_t low, std::uint64_t high) {
    return ((low >> 48) | ((high & 0xffffffffULL) << 16)) << 8;
}

struct FileHeader {
    std::uint64_t format;
    std::uint64_t bucketBytes;
    std::uint64_t bucketCount;
    std::uint64_t activeBlocks;
    std::uint64_t used;
    std::uint64_t checksum;
};

// The table starts on a 2 MiB boundary, which keeps buckets within cache
// lines and pages.
constexpr std::size_t HUGE_PAGE = std::size_t{2} << 20;

// The memory the kernel says it can still give without swapping, in bytes;
// 0 where it does not say.
std::uint64_t availableMemory() {
    std::ifstream meminfo("/proc/meminfo");
    std::string name;
    std::uint64_t kib = 0;
    std::string unit;
    while (meminfo >> name >> kib >> unit)
        if (name == "MemAvailable:") return kib << 10;
    return 0;
}

}  // namespace

void SolveTable::release() {
    if (mapping_ != nullptr) munmap(mapping_, mappingBytes_);
    mapping_ = nullptr;
    mappingBytes_ = 0;
    buckets_ = nullptr;
    delete[] locks_;
    locks_ = nullptr;
    moving_.reset();
    bucketCount_ = blockCount_ = firstBlocks_ = activeBlocks_ = 0;
    growAt_ = ~std::uint64_t{0};
}

SolveTable::~SolveTable() { release(); }

bool SolveTable::create(std::size_t mebibytes, TableSharing sharing, std::string& error) {
    release();
    used_.store(0, std::memory_order_relaxed);
    std::uint64_t count = (static_cast<std::uint64_t>(mebibytes) << 20) / sizeof(Bucket);
    if (count == 0) count = 1;
    if (count >= 2 * BLOCK) count -= count % BLOCK;
    mappingBytes_ = count * sizeof(Bucket) + HUGE_PAGE;
    // The kernel grants a mapping larger than its memory and kills the
    // process later, when the pages are made: asked first, it says no now.
    const std::uint64_t available = availableMemory();
    if (available != 0 && mappingBytes_ > available) {
        error = "cannot make a table of " + std::to_string(mebibytes) + " MiB: the machine has " +
                std::to_string(available >> 20) + " MiB available";
        mappingBytes_ = 0;
        return false;
    }
    // The table lies in huge pages where the kernel grants them, and every
    // page is made at once: each probe lands on a random entry, so small
    // pages would cost a TLB miss on almost every probe, and a page fault
    // for each first touch costs far more than making them all in one call.
    void* mapping = mmap(nullptr, mappingBytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) {
        error = "cannot make a table of " + std::to_string(mebibytes) + " MiB: out of memory";
        mappingBytes_ = 0;
        return false;
    }
#ifdef MADV_HUGEPAGE
    madvise(mapping, mappingBytes_, MADV_HUGEPAGE);
#endif
    mapping_ = mapping;
    const std::uintptr_t start = (reinterpret_cast<std::uintptr_t>(mapping) + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1);
    buckets_ = reinterpret_cast<Bucket*>(start);
    bucketCount_ = count;
    shared_ = sharing == TableSharing::THREADS;
    blockCount_ = count >= 2 * BLOCK ? count / BLOCK : 0;
    // A table that grows makes its pages as its blocks come into use;
    // threads use all of theirs from the start.
    firstBlocks_ = blockCount_;
    if (!shared_)
        while (firstBlocks_ % 2 == 0 && firstBlocks_ / 2 >= MIN_BLOCKS) firstBlocks_ /= 2;
    if (firstBlocks_ < blockCount_) {
        moving_.reset(new (std::nothrow) Bucket[BLOCK]);
        if (!moving_) firstBlocks_ = blockCount_;
    }
    setActiveBlocks(firstBlocks_);
#ifdef MADV_POPULATE_WRITE
    // Fails on kernels before 5.14; the pages are then made at first touch.
    if (firstBlocks_ == blockCount_) madvise(mapping, mappingBytes_, MADV_POPULATE_WRITE);
#endif
    if (shared_) {
        locks_ = new (std::nothrow) std::atomic_flag[LOCKS];
        if (locks_ == nullptr) {
            release();
            error = "cannot make the table's locks: out of memory";
            return false;
        }
        for (std::size_t i = 0; i < LOCKS; ++i) locks_[i].clear();
    }
    return true;
}

void SolveTable::clear() {
    std::memset(static_cast<void*>(buckets_), 0,
                (blockCount_ == 0 ? bucketCount_ : activeBlocks_ * BLOCK) * sizeof(Bucket));
    used_.store(0, std::memory_order_relaxed);
    setActiveBlocks(firstBlocks_);
}

void SolveTable::setActiveBlocks(std::uint64_t blocks) {
    activeBlocks_ = blocks;
    layout_ = (layout_ + 1) & 0xffff;
    growAt_ = blocks < blockCount_ ? blocks * BLOCK * WAYS * GROW_LOAD_PERCENT / 100 : ~std::uint64_t{0};
}

void SolveTable::grow() {
    const std::uint64_t blocks = activeBlocks_;
    setActiveBlocks(2 * blocks);
    Bucket* moving = moving_.get();
    constexpr std::size_t BLOCK_BYTES = BLOCK * sizeof(Bucket);
#ifdef MADV_POPULATE_WRITE
    // The new blocks' pages made in one call, as a table made whole is:
    // a fault for each page costs far more.
    madvise(buckets_ + blocks * BLOCK, blocks * BLOCK_BYTES, MADV_POPULATE_WRITE);
#endif
    for (std::uint64_t b = blocks; b-- > 0;) {
        Bucket* old = buckets_ + b * BLOCK;
        std::memcpy(static_cast<void*>(moving), old, BLOCK_BYTES);
        // Block 2b + 1 and, but for block 0, block 2b have been emptied
        // already: the blocks above b were moved before it.
        std::memset(static_cast<void*>(buckets_ + 2 * b * BLOCK), 0, 2 * BLOCK_BYTES);
        for (std::uint64_t i = 0; i < BLOCK; ++i)
            for (int w = 0; w < WAYS; ++w) {
                const Slot& s = moving[i].slots[w];
                if (!(s.high & PRESENT)) continue;
                const SolveKey key{storedWhite(s.low), storedBlack(s.low, s.high), field(s.high, SIDE_SHIFT, 1),
                                   NO_SQUARE, false};
                buckets_[(bucketOf(key) & BUCKET_BITS & ~(BLOCK - 1)) + i].slots[w] = s;
            }
    }
}

std::uint64_t SolveTable::bucketOf(const SolveKey& key) const {
    if (bucketCount_ < 2 * BLOCK) {
        const std::uint64_t h =
            mix(key.white * 0x9e3779b97f4a7c15ULL ^ mix(key.black ^ (static_cast<std::uint64_t>(key.side) << 63)) ^
                static_cast<std::uint64_t>(key.epSquare));
        return ((h >> 32) * bucketCount_) >> 32 | layout_ << LAYOUT_SHIFT;
    }
    const Bitboard stay = key.side == WHITE ? key.white : key.black;
    const Bitboard moved = key.side == WHITE ? key.black : key.white;
    const std::uint64_t block = mix(stay ^ (static_cast<std::uint64_t>(key.side) << 63));
    const std::uint64_t within = mix(moved * 0x9e3779b97f4a7c15ULL ^ static_cast<std::uint64_t>(key.epSquare));
    return ((((block >> 32) * activeBlocks_) >> 32) * BLOCK + (within & (BLOCK - 1))) | layout_ << LAYOUT_SHIFT;
}

void SolveTable::lock(std::uint64_t bucket) const {
    if (!shared_) return;
    std::atomic_flag& f = locks_[bucket % LOCKS];
    while (f.test_and_set(std::memory_order_acquire)) {
    }
}

void SolveTable::unlock(std::uint64_t bucket) const {
    if (!shared_) return;
    locks_[bucket % LOCKS].clear(std::memory_order_release);
}

bool SolveTable::probe(const SolveKey& key, std::uint64_t bucket, SolveEntry& entry) const {
    if ((key.white | key.black) & ~PLAYING_RANKS) return false;
    const std::uint64_t b = current(key, bucket);
    const Packed p = pack(key);
    lock(b);
    bool found = false;
    for (const Slot& s : buckets_[b].slots) {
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

void SolveTable::store(const SolveKey& key, std::uint64_t bucket, int lower, int upper, int from, int to,
                       int work) {
    if ((key.white | key.black) & ~PLAYING_RANKS) return;
    std::uint64_t b = current(key, bucket);
    const Packed p = pack(key);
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
        const int w = (s.high & PRESENT) ? field(s.high, WORK_SHIFT, 63) : -1;
        if (w < weakestWork) {
            weakestWork = w;
            weakest = &s;
        }
    }
    if (target != nullptr) {
        const int oldLower = field(target->high, LOWER_SHIFT, 3) - 1;
        const int oldUpper = field(target->high, UPPER_SHIFT, 3) - 1;
        if (oldLower > lower) lower = oldLower;
        if (oldUpper < upper) upper = oldUpper;
        const int oldWork = field(target->high, WORK_SHIFT, 63);
        if (oldWork > work) work = oldWork;
        if (from == NO_SQUARE && (target->high & HAS_MOVE)) {
            from = field(target->high, FROM_SHIFT, 63);
            to = field(target->high, TO_SHIFT, 63);
        }
    } else {
        target = weakest;
        if (!(target->high & PRESENT) && used_.fetch_add(1, std::memory_order_relaxed) + 1 >= growAt_) {
            // The entry goes in after the move, where its key now leads.
            grow();
            b = bucketOf(key) & BUCKET_BITS;
            target = nullptr;
            for (Slot& s : buckets_[b].slots)
                if (!(s.high & PRESENT)) {
                    target = &s;
                    break;
                }
            if (target == nullptr) {
                used_.fetch_sub(1, std::memory_order_relaxed);
                target = &buckets_[b].slots[0];
            }
        }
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

// A checksum of the table's words and its count of entries used. Every step
// is a bijection of a lane's state for a given word, so a single changed
// word, or bit, always changes the result; four lanes keep the multiplies
// from waiting on each other.
std::uint64_t SolveTable::checksum() const {
    std::uint64_t lanes[4] = {0x243f6a8885a308d3ULL, 0x13198a2e03707344ULL, 0xa4093822299f31d0ULL,
                              0x082efa98ec4e6c89ULL};
    const std::uint64_t* words = reinterpret_cast<const std::uint64_t*>(buckets_);
    const std::uint64_t count = bucketCount_ * (sizeof(Bucket) / sizeof(std::uint64_t));
    for (std::uint64_t i = 0; i < count; i += 4)
        for (int l = 0; l < 4; ++l) {
            const std::uint64_t x = (lanes[l] ^ words[i + static_cast<std::uint64_t>(l)]) * 0x9e3779b97f4a7c15ULL;
            lanes[l] = (x << 29) | (x >> 35);
        }
    return mix(mix(mix(lanes[0] ^ used()) ^ lanes[1]) ^ lanes[2] ^ activeBlocks_) ^ mix(lanes[3] ^ bucketCount_);
}

bool SolveTable::save(const std::string& path, std::string& error) const {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        error = "cannot open " + path + " for writing";
        return false;
    }
    const FileHeader header{FILE_FORMAT, sizeof(Bucket), bucketCount_, activeBlocks_, used(), checksum()};
    bool ok = std::fwrite(FILE_MAGIC, 1, sizeof FILE_MAGIC, f) == sizeof FILE_MAGIC &&
              std::fwrite(&header, sizeof header, 1, f) == 1;
    constexpr std::uint64_t CHUNK = 1u << 16;
    for (std::uint64_t i = 0; ok && i < bucketCount_; i += CHUNK) {
        const std::uint64_t n = bucketCount_ - i < CHUNK ? bucketCount_ - i : CHUNK;
        ok = std::fwrite(buckets_ + i, sizeof(Bucket), n, f) == n;
    }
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
    const auto refuse = [&](const std::string& why) {
        std::fclose(f);
        clear();
        error = path + " " + why;
        return false;
    };
    char magic[sizeof FILE_MAGIC];
    if (std::fread(magic, 1, sizeof magic, f) != sizeof magic) return refuse("is not a solver table (too short)");
    if (std::memcmp(magic, FILE_MAGIC, sizeof magic) != 0) {
        if (std::memcmp(magic, OLD_MAGIC, sizeof OLD_MAGIC) == 0 && magic[6] >= '1' && magic[6] <= '9')
            return refuse("was saved in format " + std::string(1, magic[6]) + " by an older solver; this one reads format " +
                          std::to_string(FILE_FORMAT) + " only");
        return refuse("is not a solver table");
    }
    FileHeader header{};
    if (std::fread(&header, sizeof header, 1, f) != 1) return refuse("ends early, in its header");
    if (header.format != FILE_FORMAT || header.bucketBytes != sizeof(Bucket))
        return refuse("was saved in format " + std::to_string(header.format) + "; this solver reads format " +
                      std::to_string(FILE_FORMAT) + " only");
    if (header.bucketCount != bucketCount_) {
        // The size in MiB as --hash takes it, when the count is one that a
        // table of some size has; else the header is damaged.
        const std::uint64_t mib = header.bucketCount / ((std::uint64_t{1} << 20) / sizeof(Bucket));
        if (header.bucketCount == 0 || mib == 0 || mib > (std::uint64_t{1} << 20))
            return refuse("has a damaged header");
        return refuse("holds a table of " + std::to_string(mib) + " MiB; give that size with --hash");
    }
    if (header.used > capacity() || header.activeBlocks > blockCount_ ||
        (blockCount_ > 0 && (header.activeBlocks < firstBlocks_ || header.activeBlocks % firstBlocks_ != 0)))
        return refuse("has a damaged header");
    constexpr std::uint64_t CHUNK = 1u << 16;
    for (std::uint64_t i = 0; i < bucketCount_; i += CHUNK) {
        const std::uint64_t n = bucketCount_ - i < CHUNK ? bucketCount_ - i : CHUNK;
        if (std::fread(buckets_ + i, sizeof(Bucket), n, f) != n) return refuse("ends early");
    }
    if (std::fgetc(f) != EOF) return refuse("has data after its table");
    used_.store(header.used, std::memory_order_relaxed);
    setActiveBlocks(header.activeBlocks);
    if (checksum() != header.checksum) return refuse("is damaged: its checksum does not match");
    std::fclose(f);
    return true;
}
