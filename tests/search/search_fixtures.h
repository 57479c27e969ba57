// Small helpers shared by the search tests: positions from FEN text and moves
// from UCI text.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "board/fen.h"
#include "board/make_move.h"
#include "board/movegen.h"
#include "board/position.h"
#include "search/node.h"
#include "test_support.h"

// What a node does before it orders: its position copied into the ply's working
// copy and its moves generated into the ply's list.
inline void set_up_ply(int ply, const Position& pos) {
    g_ply_positions[ply] = pos;
    generate_legal_moves(pos, g_ply_moves[ply]);
}

inline bool same_position(const Position& a, const Position& b) { return std::memcmp(&a, &b, sizeof(Position)) == 0; }
