// The root search: depth choice, root ordering, the repetition test, the root
// window and the final sort of the root moves.
#pragma once

#include <cstdint>

// Searches g_position. Leaves g_ply_moves[0] sorted best first for the side to
// move, each move carrying its score, and g_search_depth set.
std::int16_t search_root();
