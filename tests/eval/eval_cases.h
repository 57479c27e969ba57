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
