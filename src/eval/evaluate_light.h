// The light static evaluation used at crowded leaves: material, piece-square
// tables, king shelter and the early-queen penalty.
#pragma once

#include <cstdint>

#include "board/position.h"

// One side's counters of a call, all signed 8-bit.
struct LightSide {
    std::int8_t pawn_mask[8];  // per file, bit r set by a pawn on own rank r; only ever tested for non-zero
    Square queen;              // square of the queen found last in the piece list
    Square king;               // a1 (0) when the side has no king
    std::int8_t bishop_count;
    std::int8_t queen_count;
};

// Counters of one call, cleared after the mate test.
struct LightScratch {
    LightSide white;
    LightSide black;
};
static_assert(sizeof(LightScratch) == 24, "the light counter block is 24 bytes");

extern LightScratch* g_light_scratch;  // allocated with the search storage

// Static score of pos from White's point of view, mate and stalemate included.
std::int16_t evaluate_light(const Position& pos);
