// bench: searches a fixed list of positions exactly as a position command
// followed by go would, one line per position, then the totals. The total node
// count is the engine's signature: a change that alters a single searched node
// changes it.
//
//   bench                                   the built-in list
//   bench --position "startpos moves d2d4"  one position, given as the
//                                           arguments of a position command
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

#include "board/position.h"
#include "eval/score.h"
#include "search/node.h"
#include "uci/command_loop.h"
#include "uci/go_command.h"
#include "uci/storage.h"

namespace {

// Opening, crowded middlegames (depth 7), endgames (depth 8), mates, a
// repetition through the game history, promotions and en passant.
constexpr const char* BENCH_POSITIONS[] = {
    // Openings, searched at depth 7; the last move of each list is played by
    // think, as after a GUI's position command.
    "startpos",
    "startpos moves e2e4 e7e5 g1f3 b8c6 f1b5 a7a6",
    "startpos moves d2d4 d7d5 c2c4 e7e6 b1c3 g8f6 c1g5 f8e7",
    // The knights went out and back: g1f3 repeats the board of four plies ago.
    "startpos moves g1f3 g8f6 f3g1 f6g8",
    // exf6 en passant is on the board.
    "startpos moves e2e4 d7d5 e4e5 f7f5",
    // Crowded middlegames, depth 7.
    "fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "fen 2rq1rk1/pp1bppbp/2np1np1/8/3NP3/1BN1BP2/PPPQ2PP/R3K2R b KQ - 0 10",
    "fen r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "fen 2r3k1/1q3ppp/p3p3/1p1nP3/3P4/P2Q1N2/1P3PPP/2R3K1 w - - 0 1",
    // Mates: scholar's mate in one at depth 7, back-rank mate in one, mates in two.
    "startpos moves e2e4 e7e5 f1c4 b8c6 d1h5 g8f6",
    "fen 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1",
    "fen 7k/8/5K2/8/8/8/8/3R4 w - - 0 1",
    "fen 3r4/8/8/8/8/5k2/8/6K1 w - - 0 1 moves g1h1",
    // Endgames, depth 8.
    "fen 8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "fen 8/8/8/4k3/8/8/8/3QK3 w - - 0 1",
    "fen 8/8/8/3k4/8/8/2R5/2K5 w - - 0 1",
    "fen 5k2/8/8/8/8/8/3N4/3BK3 w - - 0 1",
    "fen 8/8/4k3/8/8/8/4P3/4K3 w - - 0 1",
    "fen 4r1k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1",
    "fen 8/5pk1/6p1/8/8/6P1/5PK1/8 w - - 0 1",
    "fen 8/k7/3p4/p2P1p2/P2P1P2/8/8/K7 w - - 0 1",
    "fen 1K1k4/1P6/8/8/8/8/r7/2R5 w - - 0 1",
    // Promotions: White's, Black's, and one that takes.
    "fen 8/P7/8/8/8/8/6k1/4K3 w - - 0 1",
    "fen 8/8/8/8/8/1k6/p7/4K3 b - - 0 1",
    "fen 1r5k/P7/8/8/8/8/8/K7 w - - 0 1",
    // En passant in an ending: f4xe3.
    "fen 8/8/8/2k5/4Pp2/8/8/4K3 b - e3 0 1",
    // Repetitions through the history: the winning side steps around d1d2,
    // the losing side takes g8h8 and its 0.
    "fen 8/8/8/4k3/8/8/8/3QK3 w - - 0 1 moves d1d2 e5e4 d2d1 e4e5",
    "fen 6k1/8/5K2/8/8/8/8/3R4 b - - 0 1 moves g8h8 d1d2 h8g8 d2d1",
    // A lone king against the queen, and a pawn race.
    "fen 8/2k5/8/8/8/8/5Q2/6K1 b - - 0 1",
    "fen 8/8/1p3k2/8/8/5K1P/8/8 w - - 0 1",
};

struct BenchTotals {
    std::uint64_t nodes = 0;
    std::int64_t microseconds = 0;
};

// The best move's text without the newline that follows the null move.
std::string best_move_text() {
    std::string text(move_text, strnlen(move_text, sizeof(move_text)));
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

// The score as the info line gives it, from the side to move. Without a legal
// move no info line is written; the bench then prints what the root search
// found: mated (the worst score for the side to move) or stalemate.
int side_to_move_score() {
    const MoveList& root = g_ply_moves[0];
    if (root.count == 0) return root.mated ? -MATE_SCORE : 0;
    const int score = root.entries[0].score;
    return white_to_move(*g_position) ? score : -score;
}

bool run_position(const char* arguments, BenchTotals& totals) {
    const std::string line = std::string("position ") + arguments + "\n";
    if (run_command_line(line.c_str()) == Next::Stop) {
        std::fprintf(stderr, "bench: the position command refuses: %s\n", arguments);
        return false;
    }
    g_search_nodes = 0;
    const auto start = std::chrono::steady_clock::now();
    think();
    const auto elapsed = std::chrono::steady_clock::now() - start;
    const std::int64_t microseconds = std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count();
    const int depth = g_ply_moves[0].count == 0 ? 0 : g_search_depth;
    std::printf("depth %d bestmove %s score %d nodes %" PRIu64 " ms %" PRId64 "\n", depth, best_move_text().c_str(),
                side_to_move_score(), g_search_nodes, microseconds / 1000);
    totals.nodes += g_search_nodes;
    totals.microseconds += microseconds;
    return true;
}

void print_totals(const BenchTotals& totals) {
    const std::uint64_t micros = totals.microseconds > 0 ? static_cast<std::uint64_t>(totals.microseconds) : 1;
    std::printf("total nodes %" PRIu64 " ms %" PRId64 " nps %" PRIu64 "\n", totals.nodes, totals.microseconds / 1000,
                totals.nodes * 1000000 / micros);
}

// The engine's own replies (readyok) are of no interest here: standard output
// holds the bench lines alone.
bool start_engine() {
    std::FILE* replies = std::fopen("/dev/null", "w");
    if (replies == nullptr || !start_command_loop(stdin, replies) || run_command_line("isready\n") == Next::Stop) {
        std::fprintf(stderr, "bench: the engine could not allocate its storage\n");
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const bool one_position = argc == 3 && std::strcmp(argv[1], "--position") == 0;
    if (argc != 1 && !one_position) {
        std::fprintf(stderr, "usage: bench [--position \"<arguments of a position command>\"]\n");
        return 1;
    }
    if (!start_engine()) return 1;
    BenchTotals totals;
    if (one_position) {
        if (!run_position(argv[2], totals)) return 1;
    } else {
        for (const char* arguments : BENCH_POSITIONS) {
            if (!run_position(arguments, totals)) return 1;
        }
    }
    print_totals(totals);
    return 0;
}
