// The prover: a null-window alpha-beta search over the three values, with
// the exact rules before the table, enhanced transposition cutoffs and the
// move order of solve/ordering.h. Several provers can work on one root at
// once, each on a thread of its own, sharing the table and a RootProof.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>

#include "board/position.h"
#include "solve/budget.h"
#include "solve/options.h"
#include "solve/ordering.h"
#include "solve/rootbounds.h"
#include "solve/table.h"

class Prover;

// The lead prover of a solve checks its budget and reports its progress;
// the others only follow the stop.
enum class ProverRole { LEAD, HELPER };

// What the provers of one solve hold in common besides the table: the
// root's bounds proven so far, the stop, the nodes of all of them, the
// budget, and the positions being searched at this moment (with several
// threads), for the provers to keep out of each other's way.
class RootProof {
public:
    RootProof(int threads, const SolveBudget& budget, const ProgressReport& progress, double interval);

    RootBounds bounds;
    std::atomic<bool> stop{false};

    // Adds a prover's nodes since its last count.
    void count(std::uint64_t nodes) { nodes_.fetch_add(nodes, std::memory_order_relaxed); }
    std::uint64_t nodes() const { return nodes_.load(std::memory_order_relaxed); }
    double seconds() const;
    // Asked by the first prover every so many nodes: stops the solve once
    // its budget is spent or it is cancelled, and reports progress when a
    // report is due.
    void poll(const Prover& lead);

    // Marks for the positions being searched, by their hash keys; only with
    // several threads.
    bool sharing() const { return busy_ != nullptr; }
    bool mark(std::uint64_t hash);
    void unmark(std::uint64_t hash);
    bool busy(std::uint64_t hash) const;

private:
    static constexpr std::size_t BUSY_SLOTS = 1u << 16;
    std::atomic<std::uint64_t> nodes_{0};
    SolveBudget budget_;
    ProgressReport progress_;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::duration interval_;
    std::chrono::steady_clock::time_point nextReport_;
    std::unique_ptr<std::atomic<std::uint64_t>[]> busy_;
};

class Prover {
public:
    Prover(const Position& root, SolveTable& table, const SolveOptions& options, RootProof& proof, ProverRole role);
    Prover(const Prover&) = delete;
    Prover& operator=(const Prover&) = delete;

    // The value of the root: a null window above the draw ("is it a
    // win?"), then, unless that settled it, one below ("is it at least a
    // draw?"), or the other way round with `drawFirst`. All provers ask the
    // same question at once and share out its nodes; the first to answer it
    // moves them all on to the next. False when stopped.
    bool solveRoot(int& value);

    // A root move that keeps `value`, proved again through the table; false
    // when the solve was stopped first.
    bool bestMove(int value, Move& move);
    std::uint64_t nodes() const { return nodes_; }
    void fill(SolveProgress& p) const;

private:
    int search(int alpha, int beta);
    bool ruleBounds(int& lower, int& upper) const;
    bool replyRuleBounds(int& lower, int& upper) const;
    void peek(Move m);
    void unpeek(Move m);
    void play(const ScoredMove& m);
    int searchChild(int alpha, int beta, bool share);
    bool isBusy() const;
    void store(const SolveKey& key, std::uint64_t bucket, int lower, int upper, Move m, int work);
    SolveKey key() const { return keyOf(pos_, mirroring_); }
    // Every so many nodes: the nodes counted, the stop and the bounds
    // looked at, and for the lead prover the budget.
    void checkpoint();

    Position pos_;
    SolveTable& table_;
    const SolveOptions& options_;
    RootProof& proof_;
    Mirroring mirroring_;
    ProverRole role_;
    int rootPly_;
    Question question_ = Question::IS_WIN;
    std::uint64_t nodes_ = 0;
    std::uint64_t counted_ = 0;
    bool aborted_ = false;
    // The replies' keys for enhanced cutoffs, a row for each ply: made
    // once, as an array of keys on the stack would be at every node.
    SolveKey childKeys_[MAX_PLY][MAX_MOVES];
    std::uint64_t childBuckets_[MAX_PLY][MAX_MOVES];
    // The steps the pawns have left at each ply of the line searched.
    int steps_[MAX_PLY + 1] = {};
    // Set by the parent before searching a position whose rules it has
    // asked already, with none applying.
    bool noRules_[MAX_PLY + 1] = {};
    std::unique_ptr<EngineOrder> engine_;
    bool engineOn_ = false;  // the engine orders moves near the root
    bool restart_ = false;   // the question is to be asked again with it
    std::atomic<Question> phase_;
    std::atomic<int> rootMove_{0};
    std::atomic<int> rootMoves_{0};
};
