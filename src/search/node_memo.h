// The nodes of one search that were searched already. Below the sequence
// cache a node's search reads nothing but its position, its ply, its window
// and the depth of the search: the same node reached again by another order
// of the same moves, with the same window, comes to the same score after
// counting the same nodes. Both are kept here, and such a node is answered
// without being searched again; the search and its node count come out as
// if it had been.
#pragma once

#include <cstddef>
#include <cstdint>

#include "board/make_move.h"
#include "board/position.h"
#include "board/self_check.h"
#include "eval/score.h"
#include "search/node.h"
#include "search/root.h"

// The bytes of a Position that a search reads: all but the halfmove clock.
constexpr int NODE_KEY_BYTES = 100;
static_assert(offsetof(Position, halfmove_clock) == NODE_KEY_BYTES);

// The fields a lookup reads first, and the start of the board, share the
// entry's first cache line: a node that is not there is told from that line
// alone, without waiting for the second.
struct alignas(64) NodeMemoEntry {
    std::uint32_t search;  // the search that stored it; 0 in an entry never filled
    std::uint32_t nodes;   // the nodes its search counted, itself not included
    std::int16_t alpha;
    std::int16_t beta;
    std::int16_t score;
    std::uint8_t ply;
    std::uint8_t unused_header;
    std::uint8_t position[NODE_KEY_BYTES];
    std::uint8_t unused[12];
};
static_assert(sizeof(NodeMemoEntry) == 128, "a memo entry is two cache lines");
constexpr int MEMO_FIRST_LINE_KEY_BYTES = 64 - offsetof(NodeMemoEntry, position);

// Two parts: the parents of the leaf parents, met by the hundred thousand
// and each worth a few dozen nodes, have a part small enough to stay in the
// processor's caches; the nodes above them, few but each worth thousands of
// nodes, have a larger part of their own, where the many below cannot push
// them out.
constexpr int LOWER_MEMO_BITS = 13;  // 1 MiB
constexpr int UPPER_MEMO_BITS = 16;  // 8 MiB
constexpr int NODE_MEMO_ENTRIES = (1 << LOWER_MEMO_BITS) + (1 << UPPER_MEMO_BITS);

extern NodeMemoEntry* g_node_memo;  // allocated with the search storage, zero-filled

// A new search: what earlier searches stored no longer answers.
void node_memo_new_search();

// The entry that holds the node or would hold it: one slot per node in its
// part, the newest node searched wins it.
NodeMemoEntry& node_memo_entry(const Position& pos, int ply, std::int16_t alpha, std::int16_t beta);

// Asks the processor to bring in the entry of the node that the move leads
// to from pos, about to be searched at child_ply while its elder brother is
// searched: the memo is too large for the nearest caches, and a lookup that
// waits for it stalls. The window is the one the parent holds now, which
// stays unless the elder brother raises the bound.
inline void node_memo_prefetch_child(const Position& pos, const Move& move, int child_ply, std::int16_t alpha,
                                     std::int16_t beta) {
    Position child = pos;
    make_move(move, child);
    const NodeMemoEntry& entry = node_memo_entry(child, child_ply, alpha, beta);
    __builtin_prefetch(&entry);
    __builtin_prefetch(entry.position + MEMO_FIRST_LINE_KEY_BYTES);
}

// Whether the entry holds that node, stored by this search.
bool node_memo_holds(const NodeMemoEntry& entry, const Position& pos, int ply, std::int16_t alpha,
                     std::int16_t beta);

// Stores the node with its score and the nodes its search counted.
void node_memo_store(NodeMemoEntry& entry, const Position& pos, int ply, std::int16_t alpha, std::int16_t beta,
                     std::int16_t score, std::uint64_t nodes);

// The node searched by search(pos, ply, alpha, beta), or answered from the
// memo, where forget(), whatever was readied for the node's search and is
// left unread, is run instead; the node count grows by the nodes its search
// counts either way. A build that checks itself searches a remembered node
// again, which must agree.
template <typename Search, typename Forget>
std::int16_t remembered_search(const Position* pos, int ply, std::int16_t alpha, std::int16_t beta, Search search,
                               Forget forget) {
    // Where the fuzz and sanitizer builds set the leaf above the deep plies,
    // the leaves are not remembered: only nodes above the leaf are.
    if (SEARCH_DEPTH_HOOK && ply >= g_search_depth) return search(pos, ply, alpha, beta);
    NodeMemoEntry& entry = node_memo_entry(*pos, ply, alpha, beta);
    const std::uint64_t before = g_search_nodes;
    if (node_memo_holds(entry, *pos, ply, alpha, beta)) {
        const std::int16_t score = entry.score;
        const std::uint32_t nodes = entry.nodes;
        if constexpr (SELF_CHECK) {
            self_check(search(pos, ply, alpha, beta) == score && g_search_nodes - before == nodes,
                       "a remembered node searched again comes to another score or count");
            g_search_nodes = before;
        } else {
            forget();
        }
        g_search_nodes += nodes;
        return score;
    }
    const std::int16_t score = search(pos, ply, alpha, beta);
    node_memo_store(entry, *pos, ply, alpha, beta, score, g_search_nodes - before);
    return score;
}
