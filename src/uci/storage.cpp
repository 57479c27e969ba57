#include "uci/storage.h"

#include "board/large_pages.h"
#include "board/move_tables.h"
#include "board/slider_reach.h"
#include "eval/evaluate_full.h"
#include "eval/evaluate_light.h"
#include "eval/pawn_table.h"
#include "eval/structure_table.h"
#include "search/node.h"
#include "search/node_memo.h"
#include "search/ordering.h"
#include "search/sequence_cache.h"

// Every working buffer of the engine is defined here, next to the code that
// allocates it; each subsystem declares the ones it uses in its own header.
char* g_line = nullptr;
char* g_token = nullptr;
Position* g_position = nullptr;
GameHistory* g_history = nullptr;
MoveList* g_game_moves = nullptr;
MoveList* g_probe_moves = nullptr;
Position* g_ply_positions = nullptr;
MoveList* g_ply_moves = nullptr;
DeepBucketSet* g_deep_buckets = nullptr;
MoveList* g_order_buckets = nullptr;
EvalScratch* g_eval_scratch = nullptr;
LightScratch* g_light_scratch = nullptr;
NodeMemoEntry* g_node_memo = nullptr;
CacheTree g_cache_low = {};
CacheTree g_cache_high = {};

bool alloc_cache_pools() {
    g_cache_low.pool = allocate_zeroed<CacheNode>(CACHE_POOL_NODES);
    if (g_cache_low.pool == nullptr) return false;
    g_cache_high.pool = allocate_zeroed<CacheNode>(CACHE_POOL_NODES);
    return g_cache_high.pool != nullptr;
}

bool alloc_search_storage() {
    return (g_game_moves = allocate_zeroed<MoveList>(1)) != nullptr &&
           (g_probe_moves = allocate_zeroed<MoveList>(1)) != nullptr &&
           (g_ply_positions = allocate_zeroed<Position>(MAX_PLY)) != nullptr &&
           (g_ply_moves = allocate_zeroed<MoveList>(MAX_PLY)) != nullptr &&
           (g_deep_buckets = allocate_zeroed<DeepBucketSet>(MAX_PLY)) != nullptr &&
           (g_order_buckets = allocate_zeroed<MoveList>(ORDER_BUCKETS)) != nullptr &&
           (g_eval_scratch = allocate_zeroed<EvalScratch>(1)) != nullptr &&
           (g_light_scratch = allocate_zeroed<LightScratch>(1)) != nullptr &&
           (g_structure_table = allocate_zeroed<StructureEntry>(STRUCTURE_TABLE_ENTRIES)) != nullptr &&
           (g_pawn_table = allocate_zeroed<PawnEntry>(PAWN_TABLE_ENTRIES)) != nullptr &&
           (g_node_memo = allocate_zeroed<NodeMemoEntry>(NODE_MEMO_ENTRIES)) != nullptr &&
           alloc_cache_pools();
}

bool init_engine() {
    // The game position is zero-filled too, although nothing reads it before a
    // startpos or fen has set it up: an all-zero board matches no position.
    return (g_position = allocate_zeroed<Position>(1)) != nullptr &&
           (g_history = allocate_zeroed<GameHistory>(1)) != nullptr && alloc_search_storage() &&
           build_move_tables() && build_slider_tables();
}
