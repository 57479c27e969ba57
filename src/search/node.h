// The per-ply working storage and the node searches of plies 1, 3, 4 and 5:
// fail-hard minimax, White maximising and Black minimising.
#pragma once

#include <cstdint>

#include "board/movegen.h"
#include "board/position.h"

constexpr int MAX_PLY = 9;

extern Position* g_ply_positions;  // MAX_PLY working copies, one per ply
extern MoveList* g_ply_moves;      // MAX_PLY move lists, one per ply

// Calls of make_move made by the search (root and plies 1 and deeper); the
// engine's node count, reset by the root search.
extern std::uint64_t g_search_nodes;

std::int16_t search_ply1(const Position* pos, int ply, std::int16_t alpha, std::int16_t beta);
std::int16_t search_ply3_4(const Position* pos, int ply, std::int16_t alpha, std::int16_t beta);
std::int16_t search_ply5(const Position* pos, int ply, std::int16_t alpha, std::int16_t beta);
