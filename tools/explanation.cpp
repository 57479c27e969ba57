/*
 * Runs one search on the position already set up and gathers its results, with both evaluation
 * readings, into an Explanation. The results are picked up from globals that the search fills, so
 * think has to come before everything that reads them. The piece counts and the depth are then set
 * again for the two readings, which follow last.
 */
#include "tools/explanation.h"

#include <chrono>

#include "board/fen_writer.h"
#include "board/movegen.h"
#include "eval/score.h"
#include "search/deep.h"
#include "search/node.h"
#include "search/root.h"
#include "tools/move_text.h"
#include "tools/quiet_engine.h"
#include "uci/go_command.h"
#include "uci/storage.h"

namespace {

std::array<std::string, 8> ranks_of(const Position& pos) {
    std::array<std::string, 8> ranks;
    for (int rank = 7; rank >= 0; --rank) {
        std::string& row = ranks[7 - rank];
        for (int file = 0; file < 8; ++file) {
            const Piece piece = piece_on(pos, make_square(file, rank));
            row += piece == 0 ? '.' : piece_letter(piece);
        }
    }
    return ranks;
}

// The count has to be that of the root move list, since the array itself carries no length here. A
// score of 20 searched against a bound of 20 is marked only_bound; 35 against 20 is not.
std::vector<ExplainedRootMove> searched_root_moves(int count) {
    std::vector<ExplainedRootMove> moves;
    for (int i = 0; i < count; ++i) {
        const SearchedRootMove& searched = g_searched_root_moves[i];
        moves.push_back({move_text_of(searched.move), searched.move.score, searched.move.score == searched.bound});
    }
    return moves;
}

}  // namespace

Explanation explain_position() {
    Explanation e;
    // Cleared so that the count covers this search alone; the clock likewise brackets only think,
    // not the readings below.
    g_search_nodes = 0;
    const auto start = std::chrono::steady_clock::now();
    think();
    const auto elapsed = std::chrono::steady_clock::now() - start;
    e.microseconds = std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count();
    e.nodes = g_search_nodes;

    // The evaluations as the search's own root sees them: its piece counts
    // and its leaf ply, which also fixes the score of a mate.
    const Position& pos = *g_position;
    const MoveList& root = g_ply_moves[0];
    count_pieces(pos);
    // Needs the count_pieces call above, as the depth is chosen from the sum of both sides'
    // pieces.
    g_search_depth = choose_search_depth(root.count, g_white_pieces + g_black_pieces);
    e.ranks = ranks_of(pos);
    e.fen = fen_text(pos);
    e.white_to_move = white_to_move(pos);
    e.white_pieces = g_white_pieces;
    e.black_pieces = g_black_pieces;
    e.leaf_ply = g_search_depth;
    e.full = read_full_evaluation(pos);
    e.light = read_light_evaluation(pos);
    e.no_legal_move = root.count == 0;
    e.mated = root.mated;
    e.root_moves = searched_root_moves(root.count);
    e.best_move = best_move_text();
    e.score = side_to_move_score();
    return e;
}
