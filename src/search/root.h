// The root search: depth choice, root ordering, the repetition test, the root
// window and the final sort of the root moves.
#pragma once

#include <cstdint>

#include "board/movegen.h"

// The leaf ply for a root with this many legal moves and pieces on the board
// (kings included): 8 for a small position, else 7.
std::int16_t choose_search_depth(int root_moves, int pieces);

// Searches g_position. Leaves g_ply_moves[0] sorted best first for the side to
// move, each move carrying its score, and g_search_depth set.
std::int16_t search_root();

// The root moves of the last search in the order they were searched, each with
// its score and the bound of the side to move that it was searched against
// (alpha with White to move, beta with Black). The search is fail-hard: a score
// equal to that bound only says the move is no better than the best before it.
struct SearchedRootMove {
    Move move;
    std::int16_t bound;
};
extern SearchedRootMove g_searched_root_moves[MAX_MOVES];
