/*
 * Drives the engine by feeding it command lines, then reads the outcome of a search from the
 * engine's globals. The calls have an order: start the engine, set up a position, let think run,
 * and only then ask for the best move or its score.
 */
#include "tools/quiet_engine.h"

#include <cstdio>
#include <cstring>

#include "eval/score.h"
#include "search/node.h"
#include "uci/command_loop.h"
#include "uci/position_command.h"
#include "uci/storage.h"

bool start_quiet_engine(const char* tool) {
    std::FILE* replies = std::fopen("/dev/null", "w");
    // The tests run left to right: the loop must be started before it can take isready, which
    // allocates the storage.
    if (replies == nullptr || !start_command_loop(stdin, replies) || run_command_line("isready\n") == Next::Stop) {
        std::fprintf(stderr, "vorn %s: the engine could not allocate its storage\n", tool);
        return false;
    }
    return true;
}

bool set_up_position(const char* tool, const char* arguments) {
    const std::string line = std::string("position ") + arguments + "\n";
    // A position command without startpos or fen sets up nothing, and the
    // search must not look at a board that was never set up.
    if (run_command_line(line.c_str()) == Next::Stop || !g_position_set_up) {
        std::fprintf(stderr, "vorn %s: the position command refuses: %s\n", tool, arguments);
        return false;
    }
    return true;
}

std::string best_move_text() {
    // strnlen keeps the read inside move_text even when no terminating zero is found.
    std::string text(move_text, strnlen(move_text, sizeof(move_text)));
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

int side_to_move_score() {
    const MoveList& root = g_ply_moves[0];
    if (root.count == 0) return root.mated ? -MATE_SCORE : 0;
    // The root scores are White's view, so Black's is negated: -35 becomes 35.
    const int score = root.entries[0].score;
    return white_to_move(*g_position) ? score : -score;
}
