#include "search/node.h"

#include <cstring>

#include "board/make_move.h"
#include "board/self_check.h"
#include "eval/score.h"
#include "search/deep.h"
#include "search/node_memo.h"
#include "search/ordering.h"
#include "search/root.h"
#include "search/sequence_cache.h"

std::uint64_t g_search_nodes = 0;

namespace {

using OrderMoves = void (*)(std::int16_t);
using SearchPly = std::int16_t (*)(const Position*, int, std::int16_t, std::int16_t);

// The reply at ply 1 is the middle move of both cache keys; it is written
// before the move is made so that ply 2 sees the whole path.
void note_ply1_move(Move& move) {
    move.score = 0;
    g_store_key.moves[1] = move;
    g_lookup_key.moves[1] = move;
}

// The node procedure of plies 1, 3, 4 and 5. Positions are never unmade: the
// working copy of the ply takes each move and is copied back from the parent.
// Where its children are remembered, the memo entry of the next one is asked
// for while this one is searched. A node ordered in two steps orders its
// quiet moves only once the search reaches them: nearly half the nodes of
// plies 3 and 4 are cut off by a check or a capture first.
template <OrderMoves order_moves, SearchPly search_next, bool writes_cache_keys, bool split = false,
          bool remembered_children = false>
std::int16_t search_node(const Position* pos, int ply, std::int16_t alpha, std::int16_t beta) {
    if (const std::optional<std::int16_t> no_move = start_node(pos, ply, order_moves, split)) return *no_move;
    MoveList& moves = g_ply_moves[ply];
    const bool white = white_to_move(*pos);
    Position& work = g_ply_positions[ply];
    for (int i = 0; i < moves.count; ++i) {
        if constexpr (order_moves == order_moves_full_first) {
            if (i == full_order_later_moves(static_cast<std::int16_t>(ply))) {
                order_moves_full_later(static_cast<std::int16_t>(ply));
            }
        }
        Move& move = moves.entries[i];
        if constexpr (writes_cache_keys) note_ply1_move(move);
        make_move(move, work);
        if constexpr (remembered_children) {
            if (i + 1 < moves.count) node_memo_prefetch_child(*pos, moves.entries[i + 1], ply + 1, alpha, beta);
        }
        ++g_search_nodes;
        const std::int16_t s = search_next(&work, ply + 1, alpha, beta);
        move.score = s;
        if (score_cuts_off(white, s, alpha, beta)) return node_cutoff_score(white, alpha, beta);
        work = *pos;
    }
    return node_final_score(white, alpha, beta);
}

// Ply 3 hands over to ply 4, which is searched the same way; ply 4 hands over
// to ply 5.
std::int16_t search_ply4_or_5(const Position* pos, int ply, std::int16_t alpha, std::int16_t beta) {
    return ply <= 4 ? search_ply3_4(pos, ply, alpha, beta) : search_ply5(pos, ply, alpha, beta);
}

}  // namespace

std::optional<std::int16_t> start_node(const Position* pos, int ply, void (*order_moves)(std::int16_t), bool split) {
    // Under the fuzz and sanitizer builds' depth hook the leaf can stand at plies
    // 1 to 5, whose nodes start here; search_deep at the leaf ply is the leaf.
    if constexpr (SEARCH_DEPTH_HOOK) {
        if (ply >= g_search_depth) return search_deep(pos, ply, 0, 0);
    }
    MoveList& moves = g_ply_moves[ply];
    if (split) {
        MoveList& quiet = g_order_buckets[DEEP_QUIET_BUCKET];
        generate_split_moves(*pos, moves, quiet);
        if (moves.count + quiet.count == 0) return no_move_score(moves.mated != 0, white_to_move(*pos), ply);
    } else {
        generate_legal_moves(*pos, moves);
        if (moves.count == 0) return no_move_score(moves.mated != 0, white_to_move(*pos), ply);
    }
    g_ply_positions[ply] = *pos;
    order_moves(static_cast<std::int16_t>(ply));
    return std::nullopt;
}

std::int16_t search_ply1(const Position* pos, int ply, std::int16_t alpha, std::int16_t beta) {
    return search_node<order_moves_full_first, search_ply2, true>(pos, ply, alpha, beta);
}

// Nodes met again in this search are remembered from plies 3 to 5 as at the
// deep plies.
std::int16_t search_ply3_4(const Position* pos, int ply, std::int16_t alpha, std::int16_t beta) {
    constexpr auto search = search_node<order_moves_full_first, search_ply4_or_5, false, false, true>;
    return remembered_search(pos, ply, alpha, beta, search, [] {});
}

// Ply 5 generates its quiet moves straight into the last bucket of its
// ordering and deals only the others.
void order_moves_split(std::int16_t ply) {
    MoveList& moves = g_ply_moves[ply];
    const bool dealt = order_split_moves_quick(ply);
    if (dealt && !SELF_CHECK) return;
    const MoveList split = moves;
    generate_legal_moves(g_ply_positions[ply], moves);
    order_moves_quick(ply);
    if constexpr (SELF_CHECK) {
        self_check(!dealt || (split.count == moves.count &&
                              std::memcmp(split.entries, moves.entries, sizeof(Move) * moves.count) == 0),
                   "the split moves of ply 5 are ordered differently from the whole list");
    }
}

namespace {

std::int16_t search_ply5_node(const Position* pos, int ply, std::int16_t alpha, std::int16_t beta) {
    if (const int s = search_ply5_in_stages(pos, ply, alpha, beta); s != NO_SCORE) return static_cast<std::int16_t>(s);
    return search_node<order_moves_split, search_deep, false, true>(pos, ply, alpha, beta);
}

}  // namespace

std::int16_t search_ply5(const Position* pos, int ply, std::int16_t alpha, std::int16_t beta) {
    return remembered_search(pos, ply, alpha, beta, search_ply5_node, [] {});
}
