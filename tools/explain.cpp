// vorn explain [--json] "<position arguments>": why the engine plays what it
// plays. It shows the position, both static evaluations term by term, and the
// search that go would run, with every root move in the order searched; with
// --json the same explanation as one JSON object.
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/explanation.h"
#include "tools/quiet_engine.h"
#include "tools/tool_commands.h"

namespace {

const char* side_name(bool white) { return white ? "White" : "Black"; }

// Row 0 of ranks is rank 8, so the label is 8 - row: the top line prints 8 and the last, row 7,
// prints 1.
void print_board(const Explanation& e) {
    std::printf("   +-----------------+\n");
    for (int row = 0; row < 8; ++row) {
        std::printf(" %d |", 8 - row);
        for (const char square : e.ranks[row]) std::printf(" %c", square);
        std::printf(" |\n");
    }
    std::printf("   +-----------------+\n     a b c d e f g h\n\n");
    std::printf("FEN %s\n", e.fen.c_str());
    std::printf("%s to move; pieces on the board: White %d, Black %d; leaf ply %d\n\n", side_name(e.white_to_move),
                e.white_pieces, e.black_pieces, e.leaf_ply);
}

void print_reading(const char* title, const EvaluationReading& reading, bool white_to_move) {
    std::printf("%s\n", title);
    // Without a legal move the result line replaces the whole table, and the early return leaves
    // out the score line too.
    if (reading.no_legal_move) {
        if (reading.mated) {
            std::printf("  %s is checkmated: %+d, the mate score of the leaf ply\n\n", side_name(white_to_move),
                        reading.final_score);
        } else {
            std::printf("  %s is stalemated: 0\n\n", side_name(white_to_move));
        }
        return;
    }
    std::printf("  %-28s %6s %6s\n", "term", "White", "Black");
    for (int i = 0; i < reading.count; ++i) {
        std::printf("  %-28s %6d %6d\n", reading.terms[i].name, reading.terms[i].white, reading.terms[i].black);
    }
    if (reading.short_cut) std::printf("  (a lone king: the short cut leaves out every pawn and line term)\n");
    // Width 13 spans both six-character columns and the space between them, so the score ends
    // under the Black column.
    std::printf("  %-28s %+13d\n\n", "score, White less Black", reading_score(reading));
}

void print_search(const Explanation& e) {
    if (e.no_legal_move) {
        std::printf("Search: no legal move (%s); bestmove 0000\n", e.mated ? "checkmate" : "stalemate");
        return;
    }
    std::printf("Search as go runs it: depth %d, %d root moves in the order searched,\n", e.leaf_ply,
                static_cast<int>(e.root_moves.size()));
    std::printf("scores from White's point of view (<= at most, >= at least: cut off by the bound)\n");
    // The scores are White's view, so a move that fails to beat the best is at most that score for
    // White and at least that for Black. With White to move and 30 already found, a later move
    // returned as 30 prints as <=+30.
    const char* bound_mark = e.white_to_move ? "<=" : ">=";
    int number = 0;
    for (const ExplainedRootMove& root : e.root_moves) {
        std::printf("  %3d  %-6s %s%+d\n", ++number, root.move.c_str(), root.only_bound ? bound_mark : "  ",
                    root.score);
    }
    // Unlike the list above, this score is the side to move's: with Black to move, a best move
    // listed at -35 gives score cp 35. The time is cut to whole milliseconds, so 999 microseconds
    // print as 0.
    std::printf("bestmove %s score cp %d (for the side to move) nodes %" PRIu64 " time %" PRId64 " ms\n",
                e.best_move.c_str(), e.score, e.nodes, e.microseconds / 1000);
}

void print_text(const std::string& arguments, const Explanation& e) {
    std::printf("position %s\n\n", arguments.c_str());
    print_board(e);
    // The 24 in both titles is written out, so it has to change together with
    // LIGHT_EVALUATION_ABOVE_PIECES.
    print_reading("Full evaluation (leaves with 24 pieces or fewer), centipawns", e.full, e.white_to_move);
    print_reading("Light evaluation (leaves with more than 24 pieces), centipawns", e.light, e.white_to_move);
    print_search(e);
}

}  // namespace

int explain_command(int argc, char** argv) {
    const bool json = argc > 0 && std::strcmp(argv[0], "--json") == 0;
    if (json) {
        --argc;
        ++argv;
    }
    // Tested after --json is dropped, so that --json alone also gets the usage and argv[0] below
    // exists.
    if (argc == 0) return usage_error(EXPLAIN_USAGE);
    // The words may come as one argument or several.
    std::string arguments = argv[0];
    for (int i = 1; i < argc; ++i) arguments.append(" ").append(argv[i]);
    // The engine must be started before a position can be set up, and explain_position needs both.
    // Each call writes its own message on failure, so only the exit code is left to return.
    if (!start_quiet_engine("explain") || !set_up_position("explain", arguments.c_str())) return EXIT_FAILED;

    const Explanation explanation = explain_position();
    if (json) {
        std::printf("%s\n", explanation_json(arguments, explanation).c_str());
    } else {
        print_text(arguments, explanation);
    }
    return EXIT_OK;
}
