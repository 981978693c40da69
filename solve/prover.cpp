#include "solve/prover.h"

#include <bit>
#include <utility>

#include "board/movegen.h"
#include "board/perft.h"
#include "solve/rules.h"

namespace {

// Threads share out the work of a node only this near the root (and while
// the pawns have `shareSteps` steps left): deeper, the subtrees are too
// small to be worth marking.
constexpr int SHARE_PLIES = 20;

// Provers look at the stop, the bounds and the budget once in so many
// nodes: about a millisecond's work.
constexpr std::uint64_t CHECK_NODES = 1024;

const char* phaseName(Question q) {
    return q == Question::IS_WIN ? "testing for a win" : "testing for at least a draw";
}

}  // namespace

RootProof::RootProof(int threads, const SolveBudget& budget, const ProgressReport& progress, double interval)
    : budget_(budget), progress_(progress), start_(std::chrono::steady_clock::now()),
      interval_(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
          std::chrono::duration<double>(interval))),
      nextReport_(start_ + interval_) {
    if (threads < 2) return;
    busy_ = std::make_unique<std::atomic<std::uint64_t>[]>(BUSY_SLOTS);
    for (std::size_t i = 0; i < BUSY_SLOTS; ++i) busy_[i].store(0, std::memory_order_relaxed);
}

double RootProof::seconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

void RootProof::poll(const Prover& lead) {
    const auto now = std::chrono::steady_clock::now();
    const double elapsed = std::chrono::duration<double>(now - start_).count();
    if ((budget_.cancel != nullptr && budget_.cancel->load(std::memory_order_relaxed)) ||
        (budget_.seconds > 0 && elapsed >= budget_.seconds) || (budget_.nodes > 0 && nodes() >= budget_.nodes))
        stop.store(true, std::memory_order_relaxed);
    if (!progress_ || now < nextReport_) return;
    nextReport_ = now + interval_;
    SolveProgress p;
    p.nodes = nodes();
    p.seconds = elapsed;
    lead.fill(p);
    p.lowerBound = bounds.lower.load();
    p.upperBound = bounds.upper.load();
    progress_(p);
}

bool RootProof::mark(std::uint64_t hash) {
    std::uint64_t empty = 0;
    return busy_[hash % BUSY_SLOTS].compare_exchange_strong(empty, hash, std::memory_order_relaxed);
}

void RootProof::unmark(std::uint64_t hash) { busy_[hash % BUSY_SLOTS].store(0, std::memory_order_relaxed); }

bool RootProof::busy(std::uint64_t hash) const {
    return busy_[hash % BUSY_SLOTS].load(std::memory_order_relaxed) == hash;
}

Prover::Prover(const Position& root, SolveTable& table, const SolveOptions& options, RootProof& proof,
               ProverRole role)
    : pos_(root), table_(table), options_(options), proof_(proof),
      mirroring_(options.mirror ? Mirroring::SHARED : Mirroring::SEPARATE), role_(role), rootPly_(root.ply),
      phase_(options.drawFirst ? Question::IS_AT_LEAST_DRAW : Question::IS_WIN) {
    if (options_.engineOrderPlies > 0 && stepsLeft(root) >= options_.engineOrderRootSteps) {
        engine_ = std::make_unique<EngineOrder>(options_.engineOrderDepth);
        if (!engine_->ready()) engine_.reset();
        engineOn_ = engine_ && options_.engineOrderAfter == 0;
    }
}

void Prover::fill(SolveProgress& p) const {
    p.phase = phaseName(phase_.load(std::memory_order_relaxed));
    p.rootMove = rootMove_.load(std::memory_order_relaxed);
    p.rootMoves = rootMoves_.load(std::memory_order_relaxed);
}

void Prover::checkpoint() {
    proof_.count(nodes_ - counted_);
    counted_ = nodes_;
    if (role_ == ProverRole::LEAD) proof_.poll(*this);
    if (proof_.stop.load(std::memory_order_relaxed) || proof_.bounds.answered(question_)) aborted_ = true;
}

// A win is proven by the first question alone and a loss by the second
// alone; the other question's proof does little for it. Nothing tells a win
// from a loss beforehand, and the side to move needs only one move that
// wins, so the win goes first unless the caller expects a draw or a loss.
bool Prover::solveRoot(int& value) {
    steps_[rootPly_] = stepsLeft(pos_);
    for (int q = 0; q < 2; ++q) {
        const bool winFirst = !options_.drawFirst;
        question_ = (q == 0) == winFirst ? Question::IS_WIN : Question::IS_AT_LEAST_DRAW;
        if (proof_.bounds.answered(question_)) continue;
        phase_.store(question_, std::memory_order_relaxed);
        const int v = question_ == Question::IS_WIN ? search(DRAW, WIN) : search(LOSS, DRAW);
        if (proof_.stop.load()) return false;
        if (restart_) {
            // The solve has outgrown the generator's order: the question
            // again, with the engine's, from all that the table holds now.
            restart_ = aborted_ = false;
            engineOn_ = true;
            --q;
            continue;
        }
        if (aborted_) {
            // Another prover answered this question first.
            aborted_ = false;
            continue;
        }
        proof_.bounds.answer(question_, v);
        if (proof_.bounds.settled()) break;
    }
    proof_.count(nodes_ - counted_);
    counted_ = nodes_;
    value = proof_.bounds.lower.load();
    return proof_.bounds.settled();
}

bool Prover::bestMove(int value, Move& move) {
    move = NO_MOVE;
    steps_[rootPly_] = stepsLeft(pos_);
    MoveList& list = pos_.moveLists[pos_.ply];
    generateMoves(pos_);
    if (list.count == 0) return true;
    if (promotesNext(pos_)) {
        for (std::uint32_t i = 0; i < list.count; ++i)
            if (relativeRank(moveTo(list.moves[i].move), pos_.side) == 7) {
                move = list.moves[i].move;
                return true;
            }
    }
    if (losesToPromotion(pos_)) {
        move = list.moves[0].move;
        return true;
    }
    // The move the table holds for the root is the one that proved a bound
    // last, and most often the one sought: tried first, it is proved again
    // from the table at once, where a move that the solve never looked at
    // would need a proof of its own.
    const SolveKey rootKey = key();
    SolveEntry entry;
    if (table_.probe(rootKey, entry) && entry.from != NO_SQUARE) {
        const int from = rootKey.mirrored ? mirrorSquare(entry.from) : entry.from;
        const int to = rootKey.mirrored ? mirrorSquare(entry.to) : entry.to;
        for (std::uint32_t i = 1; i < list.count; ++i)
            if (moveFrom(list.moves[i].move) == from && moveTo(list.moves[i].move) == to)
                std::swap(list.moves[0], list.moves[i]);
    }
    // A loss is kept by any move.
    for (std::uint32_t i = 0; i < list.count; ++i) {
        const ScoredMove m = list.moves[i];
        play(m);
        bool keeps = true;
        if (value == WIN) keeps = search(LOSS, DRAW) < DRAW;
        else if (value == DRAW) keeps = search(DRAW, WIN) < WIN;
        unmakeMove(pos_);
        if (aborted_) return false;
        if (keeps) {
            move = m.move;
            return true;
        }
    }
    move = list.moves[0].move;
    return true;
}

int Prover::search(int alpha, int beta) {
    if ((++nodes_ & (CHECK_NODES - 1)) == 0) checkpoint();
    if (!engineOn_ && engine_ && nodes_ >= options_.engineOrderAfter) restart_ = aborted_ = true;
    if (aborted_) return DRAW;
    const int s = pos_.side;
    if (promotesNext(pos_)) return WIN;
    if (pos_.pawns[s] == 0) return LOSS;

    // The exact rules come before the table, as a probe that leaves the
    // cache costs more than all of them together; the parent may have found
    // already that none applies. The entry is asked for first all the same,
    // so that its memory load runs while the rules and the move generator
    // work.
    const SolveKey nodeKey = key();
    const std::uint64_t bucket = table_.bucketOf(nodeKey);
    table_.prefetch(bucket);
    int ruleLower = LOSS, ruleUpper = WIN;
    if (!noRules_[pos_.ply] && ruleBounds(ruleLower, ruleUpper)) {
        if (ruleLower == ruleUpper || ruleLower >= beta) return ruleLower;
        if (alpha >= ruleUpper) return ruleUpper;
        if (beta > ruleUpper) beta = ruleUpper;
        if (alpha < ruleLower) alpha = ruleLower;
    }
    MoveList& list = pos_.moveLists[pos_.ply];
    generateMoves(pos_);
    if (list.count == 0) return DRAW;
    if (options_.againstPromotion && losesToPromotion(pos_)) return LOSS;

    SolveEntry entry;
    int tableFrom = NO_SQUARE, tableTo = NO_SQUARE;
    if (table_.probe(nodeKey, bucket, entry)) {
        if (entry.lower >= beta || entry.lower == entry.upper) return entry.lower;
        if (entry.upper <= alpha) return entry.upper;
        if (entry.lower > alpha) alpha = entry.lower;
        if (entry.upper < beta) beta = entry.upper;
        if (entry.from != NO_SQUARE) {
            tableFrom = nodeKey.mirrored ? mirrorSquare(entry.from) : entry.from;
            tableTo = nodeKey.mirrored ? mirrorSquare(entry.to) : entry.to;
        }
    }
    const std::uint64_t startNodes = nodes_;
    const bool atRoot = pos_.ply == rootPly_;
    const int steps = steps_[pos_.ply];
    const bool share = proof_.sharing() && pos_.ply - rootPly_ < SHARE_PLIES && steps >= options_.shareSteps;
    if (atRoot) rootMoves_.store(static_cast<int>(list.count), std::memory_order_relaxed);
    int best = LOSS - 1;
    Move bestMove = NO_MOVE;
    const int originalAlpha = alpha;

    // The table's move is tried before anything else: it proved a bound
    // here before, and most often it ends the node again at once, with no
    // need of the replies' entries or of the engine's order.
    std::uint32_t first = 0;
    for (std::uint32_t t = 0; t < list.count && tableFrom != NO_SQUARE; ++t) {
        const ScoredMove m = list.moves[t];
        if (moveFrom(m.move) != tableFrom || moveTo(m.move) != tableTo) continue;
        // To the front, the others keeping their order behind it.
        for (std::uint32_t j = t; j > 0; --j) list.moves[j] = list.moves[j - 1];
        list.moves[0] = m;
        if (atRoot) rootMove_.store(1, std::memory_order_relaxed);
        play(m);
        best = -searchChild(-beta, -alpha, share);
        unmakeMove(pos_);
        if (aborted_) return DRAW;
        bestMove = m.move;
        if (best >= beta) {
            store(nodeKey, bucket, best, WIN, bestMove, std::bit_width(nodes_ - startNodes));
            return best;
        }
        first = 1;
        break;
    }
    const bool engineOrder = engineOn_ && pos_.ply - rootPly_ < options_.engineOrderPlies &&
                             (pos_.ply - rootPly_) % 2 == 0 && steps >= options_.engineOrderSteps;
    if (engineOrder) engine_->score(pos_, list, first);

    // Enhanced transposition cutoffs: a reply already proven good enough
    // ends the node before any search; a reply already proven to fail low
    // needs no search, its bound is all it can give. The entries of the
    // replies that the rules below leave open are asked for as the rules
    // go, and read after them, all at once, so that their memory loads
    // overlap each other and the rules' work.
    int knownUpper[MAX_MOVES];
    bool known[MAX_MOVES];
    bool noRules[MAX_MOVES];
    for (std::uint32_t i = 0; i < list.count; ++i) {
        known[i] = noRules[i] = false;
        knownUpper[i] = LOSS;
    }
    const bool cutoffs = options_.enhancedCutoffs && steps >= options_.cutoffSteps;

    // The replies looked at one by one: the exact rules end the node or
    // settle a reply as the table does (a move that lets a runner of ours
    // go is found at once, even behind a first move that needs a long
    // proof), and the moves are put in the order of the fewest replies they
    // leave the other side.
    const bool replyOrder = options_.replyOrder && !engineOrder && steps >= options_.cutoffSteps;
    if (cutoffs || replyOrder) {
        for (std::uint32_t i = first; i < list.count; ++i) {
            const Move m = list.moves[i].move;
            peek(m);
            int lower = LOSS, upper = WIN;
            const bool ruled = cutoffs && replyRuleBounds(lower, upper);
            const int replies = replyOrder && !ruled ? countMoves(pos_) : 0;
            unpeek(m);
            if (cutoffs && !ruled) noRules[i] = true;
            if (ruled && -upper >= beta) {
                store(nodeKey, bucket, -upper, WIN, m, 0);
                return -upper;
            }
            if (ruled && -lower <= alpha) {
                known[i] = true;
                knownUpper[i] = -lower;
                list.moves[i].score = SETTLED_SCORE;
                continue;
            }
            list.moves[i].score = replyOrderScore(list.moves[i].score, replies);
            if (cutoffs) {
                childKeys_[pos_.ply][i] = keyAfter(pos_, m, mirroring_);
                childBuckets_[pos_.ply][i] = table_.bucketOf(childKeys_[pos_.ply][i]);
                table_.prefetch(childBuckets_[pos_.ply][i]);
            }
        }
    }
    // The open replies' entries, read now that their loads have had the
    // rules' time to arrive.
    if (cutoffs) {
        const SolveKey* childKeys = childKeys_[pos_.ply];
        const std::uint64_t* childBuckets = childBuckets_[pos_.ply];
        for (std::uint32_t i = first; i < list.count; ++i) {
            if (known[i]) continue;
            SolveEntry child;
            if (!table_.probe(childKeys[i], childBuckets[i], child)) continue;
            if (-child.upper >= beta) {
                store(nodeKey, bucket, -child.upper, WIN, list.moves[i].move, 0);
                return -child.upper;
            }
            if (-child.lower <= alpha) {
                known[i] = true;
                knownUpper[i] = -child.lower;
                list.moves[i].score = SETTLED_SCORE;
            }
        }
    }

    // Moves whose positions another thread is searching are put off to a
    // second pass, by when that thread has most often stored their values;
    // the first move is always searched, so that every thread goes down to
    // where there is work to share. (Indices into the list, which no longer
    // changes at or before the move in hand.)
    std::uint8_t deferred[MAX_MOVES];
    std::uint32_t deferredCount = 0;
    for (std::uint32_t i = first; i < list.count; ++i) {
        // The best-scored of the rest, the earliest of equals.
        std::uint32_t pick = i;
        for (std::uint32_t j = i + 1; j < list.count; ++j)
            if (list.moves[j].score > list.moves[pick].score) pick = j;
        const ScoredMove m = list.moves[pick];
        list.moves[pick] = list.moves[i];
        list.moves[i] = m;
        std::swap(known[pick], known[i]);
        std::swap(noRules[pick], noRules[i]);
        std::swap(knownUpper[pick], knownUpper[i]);
        if (known[i]) {
            if (knownUpper[i] > best) {
                best = knownUpper[i];
                bestMove = m.move;
            }
            continue;
        }
        if (atRoot) rootMove_.store(static_cast<int>(i + 1), std::memory_order_relaxed);

        play(m);
        if (share && i > 0 && isBusy()) {
            unmakeMove(pos_);
            deferred[deferredCount++] = static_cast<std::uint8_t>(i);
            continue;
        }
        noRules_[pos_.ply] = noRules[i];
        const int v = -searchChild(-beta, -(best > alpha ? best : alpha), share);
        noRules_[pos_.ply] = false;
        unmakeMove(pos_);
        if (aborted_) return DRAW;
        if (v > best) {
            best = v;
            bestMove = m.move;
            if (best >= beta) break;
        }
    }
    for (std::uint32_t i = 0; i < deferredCount && best < beta; ++i) {
        const ScoredMove m = list.moves[deferred[i]];
        play(m);
        const int v = -searchChild(-beta, -(best > alpha ? best : alpha), share);
        unmakeMove(pos_);
        if (aborted_) return DRAW;
        if (v > best) {
            best = v;
            bestMove = m.move;
        }
    }
    const int work = std::bit_width(nodes_ - startNodes);
    if (best >= beta) store(nodeKey, bucket, best, WIN, bestMove, work);
    else if (best <= originalAlpha) store(nodeKey, bucket, LOSS, best, bestMove, work);
    else store(nodeKey, bucket, best, best, bestMove, work);
    return best;
}

// Bounds of the value of the side to move from the exact rules that the
// search asks before the table: true when one applies, and then the value
// is settled unless only a runner bounds it, the side's own from below or
// the other side's from above.
bool Prover::ruleBounds(int& lower, int& upper) const {
    lower = LOSS;
    upper = WIN;
    if (options_.runner) {
        lower = boundWithRunner(pos_);
        if (lower == WIN) {
            upper = WIN;
            return true;
        }
    }
    if (options_.separated) {
        const int v = separatedValue(pos_);
        if (v != NOT_SEPARATED) {
            lower = upper = v;
            return true;
        }
    }
    // A runner of each side at once cannot be: each would promote before
    // the other could.
    if (options_.againstRunner && lower == LOSS) upper = boundAgainstRunner(pos_);
    return lower > LOSS || upper < WIN;
}

// The same for a reply, with the ends of the game and the other side's pawn
// about to promote, which the search meets before and after those rules
// (that pawn wins unless the side to move has no move: a loss or a draw).
bool Prover::replyRuleBounds(int& lower, int& upper) const {
    if (promotesNext(pos_) || pos_.pawns[pos_.side] == 0) {
        lower = upper = promotesNext(pos_) ? WIN : LOSS;
        return true;
    }
    if (ruleBounds(lower, upper)) return true;
    if (options_.againstPromotion && losesToPromotion(pos_)) {
        lower = LOSS;
        upper = DRAW;
        return true;
    }
    return false;
}

// The pawns, side and en-passant square after `m`, all that the rules and
// the move count look at, without the rest of makeMove; unpeek takes it
// back.
void Prover::peek(Move m) {
    const int s = pos_.side;
    if (isCapture(m)) pos_.pawns[s ^ 1] &= ~squareBit(capturedSquare(m, s));
    pos_.pawns[s] ^= squareBit(moveFrom(m)) | squareBit(moveTo(m));
    ++pos_.ply;
    pos_.epSquares[pos_.ply] = epSquareAfter(pos_, s, m);
    pos_.side = s ^ 1;
}

void Prover::unpeek(Move m) {
    --pos_.ply;
    pos_.side ^= 1;
    const int s = pos_.side;
    pos_.pawns[s] ^= squareBit(moveFrom(m)) | squareBit(moveTo(m));
    if (isCapture(m)) pos_.pawns[s ^ 1] |= squareBit(capturedSquare(m, s));
}

// Plays a move on the way down the search, and counts the steps that the
// pawns have left after it: the steps it made and, for a capture, those of
// the pawn it took.
void Prover::play(const ScoredMove& m) {
    const int s = pos_.side;
    const int from = moveFrom(m.move), to = moveTo(m.move);
    int made = rankOf(to) > rankOf(from) ? rankOf(to) - rankOf(from) : rankOf(from) - rankOf(to);
    if (isCapture(m.move)) made += relativeRank(capturedSquare(m.move, s), s);
    makeMove(pos_, m);
    steps_[pos_.ply] = steps_[pos_.ply - 1] - made;
}

// The position after a move, searched with its slot in the busy list taken
// while it is, when `share` says the node shares out its work. A slot held
// by another position is left alone: the search goes on unmarked.
int Prover::searchChild(int alpha, int beta, bool share) {
    if (!share) return search(alpha, beta);
    const std::uint64_t hash = pos_.hashKeys[pos_.ply] | 1;
    const bool marked = proof_.mark(hash);
    const int v = search(alpha, beta);
    if (marked) proof_.unmark(hash);
    return v;
}

// Whether another thread is searching the current position. A thread never
// meets its own marks here: those are its ancestors, and no position of
// pawn chess comes back.
bool Prover::isBusy() const { return proof_.busy(pos_.hashKeys[pos_.ply] | 1); }

void Prover::store(const SolveKey& nodeKey, std::uint64_t bucket, int lower, int upper, Move m, int work) {
    int from = moveFrom(m), to = moveTo(m);
    if (isNoMove(m)) from = to = NO_SQUARE;
    else if (nodeKey.mirrored) from = mirrorSquare(from), to = mirrorSquare(to);
    table_.store(nodeKey, bucket, lower, upper, from, to, work);
}
