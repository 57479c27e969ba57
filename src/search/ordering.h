// Move ordering: each move goes into a numbered bucket by what it does (check,
// promotion, capture by attacker and victim, threats and escapes), and the
// buckets are read back in number order.
#pragma once

#include <cstdint>

#include "board/movegen.h"
#include "board/position.h"
#include "search/node.h"

constexpr int ORDER_BUCKETS = 26;  // buckets 0..24 are used; one spare
constexpr int DEEP_BUCKETS = 19;   // buckets 0..18 of the quick and deep orderings
constexpr int DEEP_QUIET_BUCKET = 18;  // the moves that neither capture nor promote

// A bucket has the layout of a MoveList; its flags are unused.
using DeepBucketSet = MoveList[DEEP_BUCKETS];

extern MoveList* g_order_buckets;       // ORDER_BUCKETS buckets, scratch for one call
extern DeepBucketSet* g_deep_buckets;   // MAX_PLY sets, set p belonging to ply p
extern Position g_order_position;
// By ply: bit b set when the deep dealing put a move into bucket b, so that
// the search can pass over the empty buckets without reading them.
extern std::uint32_t g_deep_filled[MAX_PLY];       // scratch copy on which the root ordering makes a quiet move to score it

// Each takes the ply; the caller has copied the node's Position into
// g_ply_positions[ply] and generated its moves into g_ply_moves[ply].
void order_moves_root(std::int16_t ply);   // ply 0: full, bucket 24 scored and sorted
void order_moves_full(std::int16_t ply);   // plies 1-4
// The full ordering in two steps, for a node that may be cut off before its
// quiet moves are reached: the first puts the checks, promotions and captures
// of pieces in their order at the head of the list, the other moves after
// them as they were generated; the second, asked once the search reaches
// full_order_later_moves(ply), orders those. The list then stands as
// order_moves_full would have left it. The second step reads the node from
// g_ply_positions[ply] as the first did.
void order_moves_full_first(std::int16_t ply);
int full_order_later_moves(std::int16_t ply);
void order_moves_full_later(std::int16_t ply);
void order_moves_quick(std::int16_t ply);  // ply 5: promotions and captures only
// The same order for moves generated split (see generate_split_moves): the
// ply's list holding the captures and promotions, g_order_buckets[DEEP_QUIET_BUCKET]
// the quiet moves. False, with the list spoilt, when a capture belongs among the
// quiet moves after all, which happens only on a board whose piece lists
// disagree with its squares: then only the whole list can be ordered.
bool order_split_moves_quick(std::int16_t ply);
void order_moves_deep(std::int16_t ply);   // plies 6+: fills g_deep_buckets[ply], list untouched
// The same for a list of the moves that capture or promote, whose quiet moves
// are already in the quiet bucket (see generate_split_moves). False when one
// of them belongs among the quiet moves after all, which happens only on a
// board whose piece lists disagree with its squares: then only the whole list
// can be dealt. The board is read from pos, which the caller need not have
// copied to the ply.
bool order_noisy_moves_deep(std::int16_t ply, const Position& pos);
// The same into g_deep_buckets[ply] for ply 5, in the quick ordering: the
// buckets read in order are the order order_moves_quick gives, its quiet
// moves last, and the under-promotions keep their own bucket.
bool order_noisy_moves_quick(std::int16_t ply);

int compare_score_desc(const void* a, const void* b);
int compare_score_asc(const void* a, const void* b);
