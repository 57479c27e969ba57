#include "uci/go_command.h"

#include <cstring>

#include "eval/score.h"
#include "search/node.h"
#include "search/root.h"
#include "uci/position_command.h"
#include "uci/storage.h"

namespace {

// The letter of a promotion, by the kind the pawn becomes.
constexpr char PROMOTION_LETTERS[] = {0, 0, 'q', 'r', 'b', 'n'};

void write_move_text(const Move& move) {
    move_text[0] = static_cast<char>('a' + file_of(move.from));
    move_text[1] = static_cast<char>('1' + rank_of(move.from));
    move_text[2] = static_cast<char>('a' + file_of(move.to));
    move_text[3] = static_cast<char>('1' + rank_of(move.to));
    move_text[4] = move.promotion != 0 ? PROMOTION_LETTERS[move.promotion] : '\0';
    move_text[5] = '\0';
}

// The search scores for White; a GUI reads the score from the side to move.
int score_for_side_to_move(std::int16_t score) { return white_to_move(*g_position) ? score : -score; }

}  // namespace

void think() {
    if (move_pending()) play_pending_move();
    search_root();
    const MoveList& root_moves = g_ply_moves[0];
    if (root_moves.count == 0) {
        // No legal move: the null move, and its newline is part of the text.
        std::strcpy(move_text, "0000\n");
        return;
    }
    write_move_text(root_moves.entries[0]);
}

Next run_go_command() {
    // Each position command allows one search; a go without a new position
    // waits for one.
    if (awaiting_position) return Next::Continue;
    // There is no clock: time controls and limits are read over and ignored.
    while (!at_line_end()) {
        scan_word();
        if (word_begins_with("ponder")) pondering = true;
    }
    if (pondering) return Next::Continue;
    think();
    const MoveList& root_moves = g_ply_moves[0];
    if (root_moves.count > 0) {
        std::fprintf(g_uci_out, "info depth %d score cp %d pv %s\n", g_search_depth,
                     score_for_side_to_move(root_moves.entries[0].score), move_text);
    }
    std::fprintf(g_uci_out, "bestmove %s\n", move_text);
    awaiting_position = true;
    return Next::Continue;
}

Next run_ponderhit_command() {
    // Without a game Position set up there is nothing to search (before the
    // first isready not even the storage for one).
    if (!g_position_set_up) return Next::Stop;
    pondering = false;
    think();
    std::fprintf(g_uci_out, "bestmove %s\n", move_text);
    return Next::Continue;
}
