// vorn perft "<FEN>" <depth> [--divide]: counts the leaves of the legal-move tree, as a
// check of the move generator. "startpos" stands for the start position.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "board/fen.h"
#include "board/make_move.h"
#include "board/move_tables.h"
#include "board/movegen.h"
#include "board/slider_reach.h"
#include "tools/move_text.h"
#include "tools/tool_commands.h"

namespace {

// PERFT_USAGE spells out the same range, 0..12, so the two have to change together.
constexpr int MAX_PERFT_DEPTH = 12;

// Leaves below pos at the given depth; the last ply counts the list instead of
// making its moves.
std::uint64_t count_leaves(const Position& pos, int depth) {
    // At depth 0 the position itself is the one leaf; divide at depth 1 relies on this to count 1
    // for each root move.
    if (depth == 0) return 1;
    MoveList moves;
    generate_legal_moves(pos, moves);
    // A mated or stalemated position has an empty list and so adds 0 here, as it does through the
    // loop at greater depths.
    if (depth == 1) return moves.count;
    std::uint64_t leaves = 0;
    for (int i = 0; i < moves.count; ++i) {
        // Each move is made on a fresh copy, so nothing has to be taken back and pos stays
        // unchanged for the next move.
        Position child = pos;
        make_move(moves.entries[i], child);
        leaves += count_leaves(child, depth - 1);
    }
    return leaves;
}

// Prints the leaves below each root move and returns their sum. The depth must be at least 1: with
// 0, count_leaves would get -1 and pass both of its stopping tests. From the start position at
// depth 1 it prints 20 lines of 1 and returns 20.
std::uint64_t divide(const Position& pos, int depth) {
    MoveList moves;
    generate_legal_moves(pos, moves);
    std::uint64_t leaves = 0;
    for (int i = 0; i < moves.count; ++i) {
        Position child = pos;
        make_move(moves.entries[i], child);
        const std::uint64_t below = count_leaves(child, depth - 1);
        std::printf("%s: %llu\n", move_text_of(moves.entries[i]).c_str(), static_cast<unsigned long long>(below));
        leaves += below;
    }
    return leaves;
}

// A depth of one or two decimal digits within the supported range; -1 otherwise.
int read_depth(const char* text) {
    int depth = 0;
    const std::size_t length = std::strlen(text);
    if (length == 0 || length > 2) return -1;
    for (std::size_t i = 0; i < length; ++i) {
        if (text[i] < '0' || text[i] > '9') return -1;
        // For "12" depth goes 0, 1, 12 and is accepted; "13" reads as 13 and is turned into -1
        // below.
        depth = depth * 10 + (text[i] - '0');
    }
    return depth <= MAX_PERFT_DEPTH ? depth : -1;
}

}  // namespace

int perft_command(int argc, char** argv) {
    if (argc < 2 || argc > 3) return usage_error(PERFT_USAGE);
    const bool show_divide = argc == 3;
    if (show_divide && std::strcmp(argv[2], "--divide") != 0) return usage_error(PERFT_USAGE);
    const int depth = read_depth(argv[1]);
    if (depth < 0) return usage_error(PERFT_USAGE);
    // The tables are built before any move is generated and before the clock starts, so their cost
    // stays out of the nps.
    if (!build_move_tables() || !build_slider_tables()) {
        std::fprintf(stderr, "vorn perft: out of memory\n");
        return EXIT_FAILED;
    }
    const char* fen = std::strcmp(argv[0], "startpos") == 0 ? START_FEN : argv[0];
    Position pos;
    if (!parse_fen(fen, &pos)) {
        std::fprintf(stderr, "vorn perft: cannot read the FEN \"%s\"\n", fen);
        return EXIT_FAILED;
    }

    const auto start = std::chrono::steady_clock::now();
    // Depth 0 has no root moves to divide, so --divide is passed over there and the count is 1.
    const std::uint64_t leaves = show_divide && depth > 0 ? divide(pos, depth) : count_leaves(pos, depth);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    const long long us = std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count();
    // A run under one microsecond counts as one, which avoids dividing by zero: 20 leaves in 0 us
    // give 20000000 nps.
    const auto nps =
        static_cast<unsigned long long>(static_cast<double>(leaves) * 1e6 / static_cast<double>(us > 0 ? us : 1));
    std::printf("nodes %llu ms %lld nps %llu\n", static_cast<unsigned long long>(leaves), us / 1000, nps);
    return EXIT_OK;
}
