// The root search: depth choice, root ordering, the repetition test, the root
// window and the final sort of the root moves.
#pragma once

#include <cstdint>

#include "board/movegen.h"

// Fuzz and sanitizer builds (VORN_DEPTH_HOOK) can search fewer plies than the
// engine's own depth, so that a search is cheap enough to repeat millions of
// times. The release engine has no such switch: nothing it reads can change its
// depth.
#ifdef VORN_DEPTH_HOOK
constexpr bool SEARCH_DEPTH_HOOK = true;
#else
constexpr bool SEARCH_DEPTH_HOOK = false;
#endif

// The leaf ply that replaces the engine's choice, 1 to 8; 0 keeps the choice.
// Read only where SEARCH_DEPTH_HOOK is true.
extern std::int16_t g_hook_search_depth;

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
