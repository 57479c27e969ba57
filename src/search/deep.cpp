#include "search/deep.h"

#include "board/attacks.h"
#include "board/make_move.h"
#include "board/piece_sets.h"
#include "board/self_check.h"
#include "eval/evaluate_full.h"
#include "eval/evaluate_light.h"
#include "eval/score.h"
#include "search/node.h"
#include "search/ordering.h"

int g_deep_bucket_index[MAX_PLY] = {};
int g_deep_move_index[MAX_PLY] = {};

namespace {

int occupied_slots(const Square* list) {
    int count = 0;
    for (int slot = 0; slot < 16; ++slot) count += list[slot] != NO_SQUARE;
    return count;
}

// A capture or promotion onto a square the opponent already covered is
// counted as losing the piece that moved, valued as it stood before the move
// (a promoting pawn is a pawn). The attack is judged before the move, so an
// attack that only opens behind the moving piece does not count.
int threat_correction(const Position& leaf, int ply) {
    const int parent = ply - 1;
    const int bucket = g_deep_bucket_index[parent];
    if (bucket >= DEEP_QUIET_BUCKET) return 0;
    const Move& last = g_deep_buckets[parent][bucket].entries[g_deep_move_index[parent]];
    const Position& before = g_ply_positions[ply - 2];
    if (!square_attacked(before, last.to)) return 0;
    const int value = PieceValues[kind_of(piece_on(before, last.from))];
    return white_to_move(leaf) ? -value : value;
}

bool crowded(const LightScan& scan) { return scan.pieces[0] + scan.pieces[1] > FULL_EVAL_MAX_PIECES; }

// The leaf with the scan of its board and whether its side to move is in
// check, both of which the parent works out from the move that led here more
// cheaply than the leaf could from the board.
std::int16_t evaluate_leaf(const Position& leaf, int ply, const LightScan& scan, bool in_check) {
    const int correction = threat_correction(leaf, ply);
    g_white_pieces = scan.pieces[0];
    g_black_pieces = scan.pieces[1];
    const std::int16_t e = crowded(scan) ? evaluate_light(leaf, scan, in_check) : evaluate_full(leaf, in_check);
    if (e >= LEAF_MATE_BOUND || e <= -LEAF_MATE_BOUND) return e;
    return static_cast<std::int16_t>(e - correction);
}

// The scan of a leaf from its parent's. Below a node that is not crowded every
// leaf takes the full evaluation, which reads only the piece counts, so only
// those are kept up: a move loses the opponent at most the piece in its
// captured slot.
LightScan leaf_scan(const LightScan& parent_scan, const Position& pos, const Move& move, const Position& leaf) {
    if (crowded(parent_scan)) return rescan_light(parent_scan, pos, leaf);
    const int opponent = white_to_move(pos) ? 1 : 0;
    const Square* opponent_list = opponent == 1 ? pos.black_list : pos.white_list;
    LightScan counts = {};
    counts.pieces[0] = parent_scan.pieces[0];
    counts.pieces[1] = parent_scan.pieces[1];
    if (move.captured_slot != NO_CAPTURE && opponent_list[move.captured_slot] != NO_SQUARE) --counts.pieces[opponent];
    return counts;
}

// What a leaf's parent hands down: the whole scan on a crowded board, whose
// leaves take the light evaluation from it, else only the piece counts.
LightScan parent_scan(const Position& pos) {
    const PieceSets sets = read_piece_sets(pos);
    LightScan counts = {};
    counts.pieces[0] = static_cast<std::int8_t>(square_count(sets.white));
    counts.pieces[1] = static_cast<std::int8_t>(square_count(sets.black));
    if constexpr (SELF_CHECK) {
        self_check(counts.pieces[0] == occupied_slots(pos.white_list) && counts.pieces[1] == occupied_slots(pos.black_list),
                   "the board and the piece lists count different pieces");
    }
    return crowded(counts) ? scan_light(pos) : counts;
}

}  // namespace

void count_pieces(const Position& pos) {
    g_white_pieces = occupied_slots(pos.white_list);
    g_black_pieces = occupied_slots(pos.black_list);
}

// The node procedure with its moves taken bucket by bucket; the two index
// globals tell the leaf below which move led to it.
std::int16_t search_deep(const Position* pos, int ply, std::int16_t alpha, std::int16_t beta) {
    if (ply >= g_search_depth) return evaluate_leaf(*pos, ply, scan_light(*pos), mover_in_check(*pos));
    if (const std::optional<std::int16_t> no_move = start_node(pos, ply, order_moves_deep)) return *no_move;
    const bool white = white_to_move(*pos);
    Position& work = g_ply_positions[ply];
    const bool leaves_next = ply + 1 >= g_search_depth;
    const LightScan scan = leaves_next ? parent_scan(*pos) : LightScan{};
    for (int b = 0; b < DEEP_BUCKETS; ++b) {
        MoveList& bucket = g_deep_buckets[ply][b];
        if (bucket.count == 0) continue;
        g_deep_bucket_index[ply] = b;
        for (int m = 0; m < bucket.count; ++m) {
            g_deep_move_index[ply] = m;
            make_move(bucket.entries[m], work);
            ++g_search_nodes;
            const Move& move = bucket.entries[m];
            const std::int16_t s = leaves_next ? evaluate_leaf(work, ply + 1, leaf_scan(scan, *pos, move, work),
                                                               gives_check(*pos, move, work))
                                               : search_deep(&work, ply + 1, alpha, beta);
            bucket.entries[m].score = s;
            if (score_cuts_off(white, s, alpha, beta)) return node_cutoff_score(white, alpha, beta);
            work = *pos;
        }
    }
    return node_final_score(white, alpha, beta);
}
