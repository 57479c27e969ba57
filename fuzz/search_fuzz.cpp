// Arbitrary bytes as a game a GUI sets up: a FEN text and a few moves, then a
// go. Whatever the position command accepts is searched, and the answer must be
// a legal move of the game position (or the null move when it has none), with
// the game position left as it was.
//
// Input: the first byte picks the depth, the text up to the first newline is
// the FEN, the rest the move words. The engine's own depth (7 or 8 plies) takes
// up to seconds under the sanitizers; the fuzz build's depth hook searches 1 to
// 5 plies instead, and 7 (which reaches the deep plies and their leaf) on a
// board small enough for that to stay quick.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "board/make_move.h"
#include "board/movegen.h"
#include "search/root.h"
#include "uci/command_loop.h"
#include "uci/position_command.h"
#include "uci/storage.h"
#include "string_sink.h"

namespace {

// The position command reads at most 255 characters of FEN; a few move words
// need no more than this.
constexpr std::size_t MAX_INPUT = 512;

// The depth asked for is cut to what a board this wide searches in a blink:
// five plies up to 24 moves a side, four up to 40, else three. The deep plies
// and their leaf need seven, which only a board with at most 8 moves a side
// gets.
constexpr int SHALLOW_DEPTHS = 5;
constexpr int DEEP_DEPTH = 7;
struct DepthLimit {
    int widest;  // most moves either side has
    int depth;   // deepest search allowed
};
constexpr DepthLimit DEPTH_LIMITS[] = {{8, DEEP_DEPTH}, {24, 5}, {40, 4}};
constexpr int WIDE_BOARD_DEPTH = 3;

constexpr int MATE_BOUND = 15000;

std::string g_output;
std::FILE* g_sink = nullptr;

std::string move_word(const Move& move) {
    constexpr char letters[] = "??qrbn";
    std::string text = {static_cast<char>('a' + file_of(move.from)), static_cast<char>('1' + rank_of(move.from)),
                        static_cast<char>('a' + file_of(move.to)), static_cast<char>('1' + rank_of(move.to))};
    if (move.promotion != 0) text += letters[move.promotion];
    return text;
}

int count_moves(const Position& pos) {
    MoveList list;
    generate_legal_moves(pos, list);
    return list.count;
}

// The most moves either side has, judged from the position and, for the other
// side, from each reply; a cheap stand-in for the size of the tree.
int widest_choice(const Position& pos) {
    MoveList list;
    generate_legal_moves(pos, list);
    int widest = list.count;
    for (int i = 0; i < list.count; ++i) {
        Position after = pos;
        make_move(list.entries[i], after);
        const int replies = count_moves(after);
        if (replies > widest) widest = replies;
    }
    return widest;
}

int depth_limit(const Position& game) {
    const int widest = widest_choice(game);
    for (const DepthLimit& limit : DEPTH_LIMITS) {
        if (widest <= limit.widest) return limit.depth;
    }
    return WIDE_BOARD_DEPTH;
}

std::int16_t pick_depth(std::uint8_t byte, const Position& game) {
    const int choice = byte % (SHALLOW_DEPTHS + 1);
    const int asked = choice < SHALLOW_DEPTHS ? choice + 1 : DEEP_DEPTH;
    const int limit = depth_limit(game);
    return static_cast<std::int16_t>(asked < limit ? asked : limit);
}

// The game position as think will search it: the pending move played.
Position game_to_search() {
    Position game = *g_position;
    if (move_pending()) make_move(g_pending_move, game);
    return game;
}

// "info depth D score cp S pv M\nbestmove M\n", or "bestmove 0000\n\n" for a
// game position without a legal move.
void check_answer(const Position& game, std::int16_t depth) {
    MoveList legal;
    generate_legal_moves(game, legal);
    if (legal.count == 0) {
        if (g_output != "bestmove 0000\n\n") std::abort();
        return;
    }
    int reported_depth = 0;
    int score = 0;
    char pv[8] = {};
    char best[8] = {};
    if (std::sscanf(g_output.c_str(), "info depth %d score cp %d pv %7s\nbestmove %7s\n", &reported_depth, &score, pv,
                    best) != 4) {
        std::abort();
    }
    const std::string expected_end = std::string("bestmove ") + best + "\n";
    if (reported_depth != depth || score > MATE_BOUND || score < -MATE_BOUND || std::strcmp(pv, best) != 0 ||
        !std::string_view(g_output).ends_with(expected_end)) {
        std::abort();
    }
    for (int i = 0; i < legal.count; ++i) {
        if (move_word(legal.entries[i]) == best) return;
    }
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_sink = open_string_sink(&g_output);
    if (g_sink == nullptr || !start_command_loop(stdin, g_sink)) std::abort();
    if (run_command_line("isready") != Next::Continue) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2 || size > MAX_INPUT) return -1;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::size_t fen_end = text.find('\n');
    std::string line = "position fen " + std::string(text.substr(0, fen_end));
    if (fen_end != std::string_view::npos) line += " moves " + std::string(text.substr(fen_end + 1));
    if (run_command_line(line.c_str()) != Next::Continue || awaiting_position) return 0;
    const Position game = game_to_search();
    g_hook_search_depth = pick_depth(data[0], game);
    g_output.clear();
    if (run_command_line("go wtime 1000") != Next::Continue) std::abort();
    if (std::memcmp(&game, g_position, sizeof(Position)) != 0) std::abort();
    check_answer(game, g_hook_search_depth);
    return 0;
}
