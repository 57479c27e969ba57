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

// Whether the elementary-ending short cut scores the board, which then has no
// structural terms: it depends on the material and the piece counts alone.
bool full_eval_short_cut(const PieceSets& sets);

// The terms of one side that a quiet move of its rook or bishop can change,
// where the short cut does not score the board: its rooks on open lines and
// its bishops aimed at the enemy king. The side must have two bishops at most.
int full_line_terms(const PieceSets& sets, std::uint8_t colour);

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
