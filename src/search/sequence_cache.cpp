#include "search/sequence_cache.h"

#include <cstring>

#include "board/make_move.h"
#include "eval/score.h"
#include "search/node.h"
#include "search/ordering.h"

SequenceKey g_store_key = {};
SequenceKey g_lookup_key = {};
std::int16_t g_store_score = 0;

namespace {

// Keys order as their raw bytes: every byte that carries no field is zero, so
// this is the field-by-field order of from, to, slots and promotion.
int compare_keys(const SequenceKey& a, const SequenceKey& b) { return std::memcmp(&a, &b, sizeof(SequenceKey)); }

// The file the first move starts from splits the keys over the two trees.
CacheTree& tree_of(const SequenceKey& key) { return file_of(key.moves[0].from) < 4 ? g_cache_low : g_cache_high; }

// The ply-2 move closes both keys: the last move of the path as played, the
// first of the path with the side's two moves swapped.
void note_ply2_move(Move& move) {
    move.score = 0;
    g_store_key.moves[2] = move;
    g_lookup_key.moves[0] = move;
    g_store_score = 0;
}

// Only scores that moved the window or cut the node off are worth keeping; a
// cut-off is kept as the bound that caused it.
void store_searched_score(bool white, std::int16_t s, std::int16_t alpha, std::int16_t beta) {
    g_store_score = s;
    if (white ? s >= beta : s <= alpha) {
        g_store_score = white ? beta : alpha;
    } else if (white ? s <= alpha : s >= beta) {
        return;
    }
    cache_store(g_store_key, g_store_score);
}

}  // namespace

void cache_empty() {
    g_cache_low.root = nullptr;
    g_cache_low.count = 0;
    g_cache_high.root = nullptr;
    g_cache_high.count = 0;
}

void cache_store(const SequenceKey& key, std::int16_t score) { cache_insert(tree_of(key), key, score); }

void cache_insert(CacheTree& tree, const SequenceKey& key, std::int16_t score) {
    CacheNode** link = &tree.root;
    while (*link != nullptr) link = compare_keys(key, (*link)->key) < 0 ? &(*link)->left : &(*link)->right;
    if (tree.count >= CACHE_POOL_NODES) return;
    CacheNode* node = &tree.pool[tree.count++];
    *node = CacheNode{key, score, nullptr, nullptr};
    *link = node;
}

CacheNode* cache_find(const CacheTree& tree, const SequenceKey& key) {
    CacheNode* node = tree.root;
    while (node != nullptr) {
        const int order = compare_keys(key, node->key);
        if (order == 0) return node;
        node = order < 0 ? node->left : node->right;
    }
    return nullptr;
}

std::int16_t search_ply2(const Position* pos, int ply, std::int16_t alpha, std::int16_t beta) {
    if (const std::optional<std::int16_t> no_move = start_node(pos, ply, order_moves_full)) return *no_move;
    MoveList& moves = g_ply_moves[ply];
    const bool white = white_to_move(*pos);
    Position& work = g_ply_positions[ply];
    for (int i = 0; i < moves.count; ++i) {
        Move& move = moves.entries[i];
        note_ply2_move(move);
        // The piece that moved at the root moving again: swapping the two
        // moves would not give a legal path, so there is nothing to share.
        const bool bypass = move.piece_slot == g_store_key.moves[0].piece_slot;
        if (!bypass) {
            const CacheNode* hit = cache_find(tree_of(g_lookup_key), g_lookup_key);
            if (hit != nullptr) {
                if (score_cuts_off(white, hit->score, alpha, beta)) return node_cutoff_score(white, alpha, beta);
                continue;
            }
        }
        make_move(move, work);
        ++g_search_nodes;
        const std::int16_t s = search_ply3_4(&work, ply + 1, alpha, beta);
        if (bypass) {
            move.score = s;
        } else {
            store_searched_score(white, s, alpha, beta);
        }
        if (score_cuts_off(white, s, alpha, beta)) return node_cutoff_score(white, alpha, beta);
        work = *pos;
    }
    return node_final_score(white, alpha, beta);
}
