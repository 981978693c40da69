// The exact rules of the solver: tests that settle or bound a position's
// value without a search. Each is exact: the value or bound it gives is the
// position's own, never a guess.
#pragma once

#include "board/position.h"
#include "solve/value.h"

// The side to move has a pawn on its last-but-one rank: it steps to the last
// rank (the square ahead is the other side's first rank, which no pawn ever
// stands on) and wins at once.
bool promotesNext(const Position& pos);

// The other side has a pawn on its last-but-one rank and the side to move
// has none: whatever it plays, that pawn promotes next. Nothing can take it,
// since a pawn attacking it would stand on its own first rank, and the
// other side, with that pawn free to step, always has a move. So the side
// to move loses, unless it has no move at all (a draw).
bool losesToPromotion(const Position& pos);

// A runner: a pawn of the side to move that walks to its last rank in k
// moves while nothing can stop it, the other side cannot promote within its
// k - 1 replies, and the other side is sure to have a move at each of them
// (else the game is a draw by a blocked side, not a win). Returns k (2 to
// 5), or 0 when no pawn of the side to move is sure to make it this way.
// The conditions are sufficient, not necessary: 0 says nothing about the
// value. The runner's side moves nothing but the runner, so its other
// pawns stand still throughout: the other side's pawns can step only where
// they leave room and take only where they stand, which the conditions
// count on.
//  - the squares ahead of the pawn on its file are empty;
//  - no enemy pawn can take it: none stands beside and ahead of it now
//    (one just beside and ahead is passed at once, the runner's side
//    being to move), and none can get there in time, stepping past the
//    pawns that stand still and taking them where it meets them, while the
//    runner goes a rank further up at each move;
//  - no enemy pawn can reach its last rank within k - 1 moves that way (a
//    double step counted as one);
//  - the other side has moves to spare at each reply: each of its pawns
//    can make so many steps up its file, and together they make k - 1 at
//    the least. The steps allow for a double step, which spends two
//    squares on one move; a pawn counts only while no runner-side pawn
//    stands where it could take one and leave its file, and never up to its
//    last rank.
int runnerMoves(const Position& pos);

// The same runner when the other side may run out of moves before it
// arrives: the side to move cannot lose, since the runner always has a
// step, so the value is at least a draw. Returns WIN where runnerMoves
// finds a runner, DRAW where only that is sure, else LOSS (nothing known).
int boundWithRunner(const Position& pos);

// The same rule seen from the other side: the other side has such a runner
// in k moves and the side to move cannot promote within its own k moves
// before it, while the other side's pawns but the runner stand still. The
// side to move then cannot win: the result is LOSS when it is also sure to
// have a move at each of those k turns, else DRAW (at best a draw: it may
// run out of moves). WIN says nothing is known.
int boundAgainstRunner(const Position& pos);

// When no pawn of either side can ever take another (no black pawn stands
// on a file beside a white pawn and above it, and no en-passant capture is
// open), the game is a race of the pawns with nothing in front of them on
// their files, and a side may run out of moves: the value follows from
// counting. Returns WIN, DRAW or LOSS for the side to move, or
// NOT_SEPARATED when pawns may still meet or a side has none.
constexpr int NOT_SEPARATED = 2;
int separatedValue(const Position& pos);

// The steps all pawns still have to make to promote, a double step counted
// as two: a bound on the length of the rest of the game, as every ply moves
// a pawn at least one step.
int stepsLeft(const Position& pos);

// Whether a position could arise in a game from the start: some pawn on the
// board, and at most one pawn on its last rank (a promotion ends the game).
// False with the reason in `why`. The side to move never has a pawn on its
// last rank: a position read from FEN is refused for that already.
bool canArise(const Position& pos, const char*& why);
