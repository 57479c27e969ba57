// The per-ply working storage and the node searches of plies 1, 3, 4 and 5:
// fail-hard minimax, White maximising and Black minimising.
#pragma once

#include <cstdint>
#include <optional>

#include "board/movegen.h"
#include "board/position.h"

constexpr int MAX_PLY = 9;

extern Position* g_ply_positions;  // MAX_PLY working copies, one per ply
extern MoveList* g_ply_moves;      // MAX_PLY move lists, one per ply

// Calls of make_move made by the search (root and plies 1 and deeper); the
// engine's node count, reset by the root search.
extern std::uint64_t g_search_nodes;

// Fail-hard step of a node after one of its moves scored s: White raises
// alpha, Black lowers beta. True when the move refutes the node, which then
// returns node_cutoff_score.
inline bool score_cuts_off(bool white, std::int16_t s, std::int16_t& alpha, std::int16_t& beta) {
    if (white) {
        if (s >= beta) return true;
        if (s > alpha) alpha = s;
    } else {
        if (s <= alpha) return true;
        if (s < beta) beta = s;
    }
    return false;
}

// A refuted node is worth the bound the opponent already holds; a node whose
// moves are all searched is worth the bound its own side reached.
inline std::int16_t node_cutoff_score(bool white, std::int16_t alpha, std::int16_t beta) { return white ? beta : alpha; }
inline std::int16_t node_final_score(bool white, std::int16_t alpha, std::int16_t beta) { return white ? alpha : beta; }

// What every node does before its first move: generates its moves into the
// ply's list and, when there are any, sets up the ply's working copy and orders
// them. Returns the node's score when the side to move has no move.
// With split, the moves are generated split (see generate_split_moves) into
// the ply's list and the quiet bucket of g_order_buckets, for an order_moves
// that takes them so.
std::optional<std::int16_t> start_node(const Position* pos, int ply, void (*order_moves)(std::int16_t),
                                       bool split = false);

std::int16_t search_ply1(const Position* pos, int ply, std::int16_t alpha, std::int16_t beta);
std::int16_t search_ply3_4(const Position* pos, int ply, std::int16_t alpha, std::int16_t beta);
std::int16_t search_ply5(const Position* pos, int ply, std::int16_t alpha, std::int16_t beta);
