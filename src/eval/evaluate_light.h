// The light static evaluation used at crowded leaves: material, piece-square
// tables, king shelter and the early-queen penalty.
#pragma once

#include <cstdint>

#include "board/position.h"

struct LightScratch {
    std::int8_t white_pawn_mask[8];
    std::int8_t black_pawn_mask[8];
    Square white_queen;
    Square black_queen;
    Square white_king;
    Square black_king;
    std::int8_t white_bishop_count;
    std::int8_t black_bishop_count;
    std::int8_t white_queen_count;
    std::int8_t black_queen_count;
};
static_assert(sizeof(LightScratch) == 24, "the light counter block is 24 bytes");

extern LightScratch* g_light_scratch;  // allocated with the search storage

// Static score of pos from White's point of view, mate and stalemate included.
std::int16_t evaluate_light(const Position& pos);
