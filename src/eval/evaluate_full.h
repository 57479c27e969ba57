// The full static evaluation: material, pawn structure, rooks on open lines,
// bishops aimed at the enemy king and the elementary-ending short cut.
#pragma once

#include <cstdint>

#include "board/position.h"

// Counters of one call, cleared after the mate test. All signed 8-bit; files and
// ranks indexed 0..7; Black's masks and most advanced pawns in Black's own ranks.
struct EvalScratch {
    std::int8_t white_pawns_on_file[8];
    std::int8_t white_pawn_mask[8];
    std::int8_t white_most_advanced[8];
    std::int8_t black_pawns_on_file[8];
    std::int8_t black_pawn_mask[8];
    std::int8_t black_most_advanced[8];
    std::int8_t white_pawns_on_rank[8];
    std::int8_t black_pawns_on_rank[8];
    std::int8_t black_rooks_on_file[8];
    std::int8_t white_rooks_on_file[8];
    std::int8_t black_rooks_on_rank[8];
    std::int8_t white_rooks_on_rank[8];
    Square white_king;
    Square black_king;
    Square white_bishops[2];
    Square black_bishops[2];
    std::int8_t white_bishop_count;
    std::int8_t black_bishop_count;
    std::int8_t white_queen_count;
    std::int8_t black_queen_count;
    std::int8_t white_rook_count;
    std::int8_t black_rook_count;
};

extern EvalScratch* g_eval_scratch;  // allocated with the search storage

// Static score of pos from White's point of view, mate and stalemate included.
std::int16_t evaluate_full(const Position& pos);
