// The full static evaluation: material, pawn structure, rooks on open lines,
// bishops aimed at the enemy king and the elementary-ending short cut.
#pragma once

#include <cstdint>
#include <optional>

#include "board/piece_sets.h"
#include "board/position.h"
#include "eval/score.h"

// One side's counters of a call, all signed 8-bit. Files and ranks are indexed
// 0..7; the pawn mask and the most advanced pawn count ranks from the side's own
// back rank (own rank r is rank r for White and rank 7 - r for Black), every
// other rank is absolute.
struct EvalSide {
    std::int8_t pawns_on_file[8];
    std::int8_t pawn_mask[8];      // bit r set: a pawn of the side on own rank r
    std::int8_t most_advanced[8];  // own rank of the furthest pawn of the file; 0 when it has none
    std::int8_t pawns_on_rank[8];
    std::int8_t rooks_on_file[8];
    std::int8_t rooks_on_rank[8];
    Square king;        // a1 (0) when the side has no king
    Square bishops[2];  // the first two bishops in piece-list order
    std::int8_t bishop_count;
    std::int8_t queen_count;
    std::int8_t rook_count;
};

// Counters of one call, cleared after the mate test.
struct EvalScratch {
    EvalSide white;
    EvalSide black;
};

extern EvalScratch* g_eval_scratch;  // allocated with the search storage

// Static score of pos from White's point of view, mate and stalemate included.
std::int16_t evaluate_full(const Position& pos);

// The same for a caller that already knows whether the side to move is in check.
std::int16_t evaluate_full(const Position& pos, bool in_check);

// The score of a board, given as its bit planes, whose side to move is known to
// have a legal move: what evaluate_full gives after its mate test. Empty when
// a side has a third bishop, since which two come first in its list is not on
// the board.
std::optional<std::int16_t> evaluate_full_sets(const PieceSets& sets, bool white_to_move);

// Asks for the memo line that evaluate_full_sets will read for the board, so
// that an evaluation called a little later need not wait for it. Reads the
// piece counts from the two globals, as the evaluation does.
void prefetch_full_eval(const PieceSets& sets);

// Whether the elementary-ending short cut scores the board, which then has no
// structural terms: it depends on the material and the piece counts alone.
bool full_eval_short_cut(const PieceSets& sets);

// How the full evaluation, less the side-to-move term, changes when a rook
// or bishop of the colour moves quietly between two board indexes: only that
// side's open lines or aimed bishops move with it. Holds on a board that the
// short cut does not score, with two bishops a side at most.
int quiet_line_change(const PieceSets& sets, std::uint8_t colour, int kind, int from, int to);

// What a quiet step of one side's king (castling aside) can change in the
// full evaluation, read off the board once for all of its steps: the enemy
// rooks' open lines, which gain beside the king, the enemy bishops, which
// gain when aimed at it, and the files of the passed pawns whose race it
// takes part in, escorting its own or chasing the enemy's. Holds on a board
// that the short cut does not score; reads the piece counts from the two
// globals.
struct KingShares {
    unsigned enemy_files;  // the enemy rooks' open files and ranks, bit per line
    unsigned enemy_ranks;
    SquareSet enemy_bishops;
    unsigned escorted_files;  // the side's own racing passed pawns, bit per file
    unsigned chased_files;    // the enemy's
    bool white;               // the side is White
};
KingShares read_king_shares(const PieceSets& sets, std::uint8_t colour);

// Those terms with the king on the board index, from White's point of view:
// a step changes the evaluation by the terms at its arrival less those at its
// departure.
int king_square_terms(const KingShares& shares, int index);

// The most that a quiet move (one that takes nothing, promotes to nothing and
// is not castling) of the colour's piece of this kind other than its king,
// from board index from to one of the targets, can raise the full evaluation
// for the colour: its own score less the other side's. Holds on a board that
// the short cut does not score, with two bishops a side at most; reads the
// piece counts from the two globals.
int full_quiet_gain(const PieceSets& sets, std::uint8_t colour, int kind, int from, SquareSet targets);

// What full_quiet_gain never exceeds for a knight, bishop, rook or queen: a
// rook's open file beside the enemy king.
constexpr int FULL_QUIET_GAIN_LIMIT = 13 + 18;

// The same for a step of the king from board index from to one of the
// targets, read off its shares.
int king_step_gain(const KingShares& shares, int from, SquareSet targets);

// What king_step_gain never exceeds for a king whose square's terms, as
// king_square_terms gives them, are from_terms: every one of those terms
// counts against the king's side, so a step can at best shed them all.
constexpr int king_step_gain_limit(bool white, int from_terms) { return white ? -from_terms : from_terms; }

// On a board that the short cut scores, only the kings move its score: the
// mating-net bonus reads their squares, and nothing else a quiet move can
// change. How that score, from White's point of view, changes when the
// colour's king steps to board index to; reads the piece counts from the two
// globals.
int short_cut_king_step(const PieceSets& sets, std::uint8_t colour, int to);

// The most such a step, to one of the targets, can raise the score for the
// colour.
int short_cut_king_gain(const PieceSets& sets, std::uint8_t colour, SquareSet targets);

// The same score read plainly, piece by piece into g_eval_scratch and file by
// file out of it: what the checked build and the tests hold evaluate_full to.
std::int16_t evaluate_full_plain(const Position& pos, bool in_check);

// What both evaluations return when the side to move, in check or not as
// in_check says, has no legal move: the mate score of the leaf ply
// g_search_depth, or 0 for stalemate. Empty while the side to move can still
// play. Overwrites g_probe_moves.
std::optional<std::int16_t> score_without_moves(const Position& pos, bool in_check);

// Having the move is worth a little to either side.
constexpr std::int16_t side_to_move_term(const Position& pos) {
    return white_to_move(pos) ? SIDE_TO_MOVE_BONUS : static_cast<std::int16_t>(-SIDE_TO_MOVE_BONUS);
}
