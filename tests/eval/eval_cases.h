// The table form of the evaluation tests: a FEN, the piece counts the search
// would have stored for it, and the score worked out by hand.
#pragma once

#include <cstdint>
#include <span>

#include <gtest/gtest.h>

#include "board/position.h"
#include "eval/score.h"
#include "test_support.h"

struct EvalCase {
    const char* name;
    const char* fen;
    int white_pieces;  // the counts the search would have stored; n below is their sum
    int black_pieces;
    int expected;
};

using Evaluation = std::int16_t (*)(const Position&);

inline int evaluate_with(Evaluation evaluate, const Position& pos, int depth, int white_pieces, int black_pieces) {
    g_search_depth = static_cast<std::int16_t>(depth);
    g_white_pieces = white_pieces;
    g_black_pieces = black_pieces;
    return evaluate(pos);
}

// Every row at the leaf depth 7.
inline void expect_scores(Evaluation evaluate, std::span<const EvalCase> cases) {
    for (const EvalCase& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(evaluate_with(evaluate, position_from(row.fen), 7, row.white_pieces, row.black_pieces),
                  row.expected);
    }
}

// Fool's mate and a back-rank mate; two cornered kings with no square left
// but not in check.
inline constexpr char WHITE_MATED[] = "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3";
inline constexpr char BLACK_MATED[] = "R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1";
inline constexpr char WHITE_STALEMATED[] = "k7/8/8/8/8/1q6/8/K7 w - - 0 1";
inline constexpr char BLACK_STALEMATED[] = "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1";

struct NoMoveCase {
    const char* name;
    const char* fen;
    int depth;
    int expected;
};

inline constexpr NoMoveCase kNoMoveCases[] = {
    // The mate counts as found at the leaf ply, whatever the material.
    {"White mated at depth 7", WHITE_MATED, 7, -(15000 - 15 * 7)},  // -14895
    {"White mated at depth 8", WHITE_MATED, 8, -(15000 - 15 * 8)},  // -14880
    {"Black mated at depth 7", BLACK_MATED, 7, 15000 - 15 * 7},
    {"Black mated at depth 8", BLACK_MATED, 8, 15000 - 15 * 8},
    // Stalemate is a draw, without the side-to-move term; Black's extra queen
    // and White's extra queen count for nothing.
    {"White stalemated at depth 7", WHITE_STALEMATED, 7, 0},
    {"White stalemated at depth 8", WHITE_STALEMATED, 8, 0},
    {"Black stalemated at depth 7", BLACK_STALEMATED, 7, 0},
    {"Black stalemated at depth 8", BLACK_STALEMATED, 8, 0},
};

// Both evaluations begin with the same test of a side to move without a move.
inline void expect_no_move_scores(Evaluation evaluate) {
    for (const NoMoveCase& row : kNoMoveCases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(evaluate_with(evaluate, position_from(row.fen), row.depth, 16, 16), row.expected);
    }
}
