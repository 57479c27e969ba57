// The cache of three-move sequences that lets ply 2 reuse scores across root
// moves that transpose around the same reply.
#pragma once

#include <cstdint>

#include "board/movegen.h"
#include "board/position.h"

struct SequenceKey {
    Move moves[3];  // each with its score set to 0
};
static_assert(sizeof(SequenceKey) == 24, "a key is three raw Move records");

struct CacheNode {
    SequenceKey key;
    std::int16_t score;
    CacheNode* left;   // keys that compare lower
    CacheNode* right;  // keys that compare higher or equal
};

constexpr int CACHE_POOL_NODES = 16384;

struct CacheTree {
    CacheNode* root;
    CacheNode* pool;  // CACHE_POOL_NODES nodes, allocated once
    int count;        // pool nodes in use, taken in pool order
};

extern CacheTree g_cache_low;   // keys whose first move starts on files a-d
extern CacheTree g_cache_high;  // files e-h
extern SequenceKey g_store_key;   // [root move, ply-1 move, ply-2 move]
extern SequenceKey g_lookup_key;  // the same three moves reversed
extern std::int16_t g_store_score;

void cache_empty();
void cache_store(const SequenceKey& key, std::int16_t score);
void cache_insert(CacheTree& tree, const SequenceKey& key, std::int16_t score);
CacheNode* cache_find(const CacheTree& tree, const SequenceKey& key);

std::int16_t search_ply2(const Position* pos, int ply, std::int16_t alpha, std::int16_t beta);
