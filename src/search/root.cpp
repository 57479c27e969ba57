#include "search/root.h"

#include <cstring>

#include "board/make_move.h"
#include "eval/score.h"
#include "search/deep.h"
#include "search/node.h"
#include "search/ordering.h"
#include "search/node_memo.h"
#include "search/sequence_cache.h"
#include "uci/storage.h"

SearchedRootMove g_searched_root_moves[MAX_MOVES];
std::int16_t g_hook_search_depth = 0;

namespace {

constexpr int DEEP_SEARCH_MAX_MOVES = 24;
constexpr int DEEP_SEARCH_MAX_PIECES = 16;
constexpr int REPETITION_SLOT = 1;  // the game position three plies before the root

// After a root move the board equals the one four plies earlier, with the same
// side to move: the game is going round in circles, which is worth a draw.
bool repeats_game(const Position& after) {
    return std::memcmp(after.board, g_history->slots[REPETITION_SLOT].board, sizeof(after.board)) == 0;
}

// The root move is the first move of the store key and the last of the
// lookup key.
void note_root_move(Move& move) {
    move.score = 0;
    g_store_key.moves[0] = move;
    g_lookup_key.moves[2] = move;
}

// Selection sort, best first for the side to move; among equal scores the
// move searched first stays ahead, since only it earned the score.
void sort_root_moves(MoveList& moves, bool white) {
    for (int i = 0; i < moves.count; ++i) {
        int best = i;
        for (int j = i + 1; j < moves.count; ++j) {
            const std::int16_t s = moves.entries[j].score;
            if (white ? s > moves.entries[best].score : s < moves.entries[best].score) best = j;
        }
        if (best != i) {
            const Move kept = moves.entries[i];
            moves.entries[i] = moves.entries[best];
            moves.entries[best] = kept;
        }
    }
}

}  // namespace

// A board with few pieces and few moves can afford one ply more.
std::int16_t choose_search_depth(int root_moves, int pieces) {
    return root_moves <= DEEP_SEARCH_MAX_MOVES && pieces <= DEEP_SEARCH_MAX_PIECES ? 8 : 7;
}

std::int16_t search_root() {
    g_search_nodes = 0;
    const Position& game = *g_position;
    const bool white = white_to_move(game);
    MoveList& moves = g_ply_moves[0];
    generate_legal_moves(game, moves);
    if (moves.count == 0) return no_move_score(moves.mated != 0, white, 0);
    count_pieces(game);
    g_search_depth = choose_search_depth(moves.count, g_white_pieces + g_black_pieces);
    if constexpr (SEARCH_DEPTH_HOOK) {
        // A leaf above the deep plies is reached by a move that no deep bucket
        // holds: it counts as quiet and takes no capture correction. A deep ply
        // writes its own index before the leaves below it read it.
        if (g_hook_search_depth != 0) {
            g_search_depth = g_hook_search_depth;
            for (int ply = 0; ply < MAX_PLY; ++ply) g_deep_bucket_index[ply] = DEEP_QUIET_BUCKET;
        }
    }
    Position& work = g_ply_positions[0];
    work = game;
    g_lists_whole = lists_whole(game);
    order_moves_root(0);
    cache_empty();
    node_memo_new_search();
    std::int16_t alpha = -SCORE_INFINITY;
    std::int16_t beta = SCORE_INFINITY;
    for (int i = 0; i < moves.count; ++i) {
        Move& move = moves.entries[i];
        note_root_move(move);
        make_move(move, work);
        ++g_search_nodes;
        const std::int16_t s = repeats_game(work) ? 0 : search_ply1(&work, 1, alpha, beta);
        move.score = s;
        g_searched_root_moves[i] = {move, white ? alpha : beta};
        // No cut-off at the root: every move gets searched, and only the
        // side to move's own bound narrows.
        if (white && s > alpha) alpha = s;
        if (!white && s < beta) beta = s;
        work = game;
    }
    g_lists_whole = false;
    sort_root_moves(moves, white);
    return moves.entries[0].score;
}
