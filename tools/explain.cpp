// vorn explain "<position arguments>": why the engine plays what it plays. It
// shows the position, both static evaluations term by term, and the search
// that go would run, with every root move in the order searched.
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <string>

#include "board/fen_writer.h"
#include "board/movegen.h"
#include "eval/evaluation_terms.h"
#include "eval/score.h"
#include "search/deep.h"
#include "search/node.h"
#include "search/root.h"
#include "tools/move_text.h"
#include "tools/quiet_engine.h"
#include "tools/tool_commands.h"
#include "uci/go_command.h"
#include "uci/storage.h"

namespace {

void print_board(const Position& pos) {
    std::printf("   +-----------------+\n");
    for (int rank = 7; rank >= 0; --rank) {
        std::printf(" %d |", rank + 1);
        for (int file = 0; file < 8; ++file) {
            const Piece piece = piece_on(pos, make_square(file, rank));
            std::printf(" %c", piece == 0 ? '.' : piece_letter(piece));
        }
        std::printf(" |\n");
    }
    std::printf("   +-----------------+\n     a b c d e f g h\n\n");
    std::printf("FEN %s\n", fen_text(pos).c_str());
    std::printf("%s to move; pieces on the board: White %d, Black %d; leaf ply %d\n\n",
                white_to_move(pos) ? "White" : "Black", g_white_pieces, g_black_pieces, g_search_depth);
}

void print_reading(const char* title, const EvaluationReading& reading, const Position& pos) {
    std::printf("%s\n", title);
    if (reading.no_legal_move) {
        const char* mover = white_to_move(pos) ? "White" : "Black";
        if (reading.mated) {
            std::printf("  %s is checkmated: %+d, the mate score of the leaf ply\n\n", mover, reading.final_score);
        } else {
            std::printf("  %s is stalemated: 0\n\n", mover);
        }
        return;
    }
    std::printf("  %-28s %6s %6s\n", "term", "White", "Black");
    for (int i = 0; i < reading.count; ++i) {
        std::printf("  %-28s %6d %6d\n", reading.terms[i].name, reading.terms[i].white, reading.terms[i].black);
    }
    if (reading.short_cut) std::printf("  (a lone king: the short cut leaves out every pawn and line term)\n");
    std::printf("  %-28s %+13d\n\n", "score, White less Black", reading_score(reading));
}

// With White to move the search narrows alpha, with Black beta; a move whose
// score equals the bound it was searched against was cut off there and is
// only known to be no better.
const char* bound_mark(const SearchedRootMove& searched, bool white) {
    if (searched.move.score != searched.bound) return "  ";
    return white ? "<=" : ">=";
}

void print_search(const Position& pos, std::int64_t microseconds) {
    const MoveList& root = g_ply_moves[0];
    const bool white = white_to_move(pos);
    if (root.count == 0) {
        std::printf("Search: no legal move (%s); bestmove 0000\n", root.mated ? "checkmate" : "stalemate");
        return;
    }
    std::printf("Search as go runs it: depth %d, %d root moves in the order searched,\n", g_search_depth, root.count);
    std::printf("scores from White's point of view (<= at most, >= at least: cut off by the bound)\n");
    for (int i = 0; i < root.count; ++i) {
        const SearchedRootMove& searched = g_searched_root_moves[i];
        std::printf("  %3d  %-6s %s%+d\n", i + 1, move_text_of(searched.move).c_str(), bound_mark(searched, white),
                    searched.move.score);
    }
    std::printf("bestmove %s score cp %d (for the side to move) nodes %" PRIu64 " time %" PRId64 " ms\n",
                best_move_text().c_str(), side_to_move_score(), g_search_nodes, microseconds / 1000);
}

}  // namespace

int explain_command(int argc, char** argv) {
    if (argc == 0) return usage_error(EXPLAIN_USAGE);
    // The words may come as one argument or several.
    std::string arguments = argv[0];
    for (int i = 1; i < argc; ++i) arguments.append(" ").append(argv[i]);
    if (!start_quiet_engine("explain") || !set_up_position("explain", arguments.c_str())) return EXIT_FAILED;

    g_search_nodes = 0;
    const auto start = std::chrono::steady_clock::now();
    think();
    const auto elapsed = std::chrono::steady_clock::now() - start;
    const std::int64_t microseconds = std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count();

    // The evaluations as the search's own root sees them: its piece counts
    // and its leaf ply, which also fixes the score of a mate.
    const Position& pos = *g_position;
    count_pieces(pos);
    g_search_depth = choose_search_depth(g_ply_moves[0].count, g_white_pieces + g_black_pieces);
    std::printf("position %s\n\n", arguments.c_str());
    print_board(pos);
    print_reading("Full evaluation (leaves with 24 pieces or fewer), centipawns", read_full_evaluation(pos), pos);
    print_reading("Light evaluation (leaves with more than 24 pieces), centipawns", read_light_evaluation(pos), pos);
    print_search(pos, microseconds);
    return EXIT_OK;
}
