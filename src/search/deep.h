// Plies 6 and deeper, searched bucket by bucket, and the leaf with its
// correction for a capture or promotion onto an attacked square.
#pragma once

#include <climits>
#include <cstdint>

#include "board/position.h"

constexpr std::int16_t LEAF_MATE_BOUND = 14000;
// Up to this many pieces on the board a leaf gets the full evaluation; more
// get the light one.
constexpr int FULL_EVAL_MAX_PIECES = 24;

// What a search function that may give up gives instead of a score. A plain
// int in place of an optional: an optional's two fields, written apart where
// the branches meet and read back as one word, stall the load that reads
// them, and these are asked at nearly every node of the deep plies.
constexpr int NO_SCORE = INT_MIN;

extern int g_deep_bucket_index[];  // MAX_PLY entries: the bucket ply p is working through
extern int g_deep_move_index[];    // the index in that bucket of the move ply p has made

// Stores the occupied slots of each piece list, kings included, in
// g_white_pieces and g_black_pieces for the evaluations to read.
void count_pieces(const Position& pos);

std::int16_t search_deep(const Position* pos, int ply, std::int16_t alpha, std::int16_t beta);

// Ply 5 searched in stages, its captures and promotions first and its quiet
// moves walked only while none has cut it off, in the order its whole list
// would be searched. NO_SCORE where that cannot be done; nothing is searched
// then.
int search_ply5_in_stages(const Position* pos, int ply, std::int16_t alpha, std::int16_t beta);
