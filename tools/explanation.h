// Why the engine plays what it plays, gathered once from one search of the
// position that the command loop has set up: the position, both static
// evaluations term by term and the root moves in the order searched. vorn
// explain prints it as text or as JSON, and the web page asks the WebAssembly
// engine for the JSON, so the terms are read in one place only.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "eval/evaluation_terms.h"

// A root move with its score from White's point of view. The search is
// fail-hard: a move whose score equals the bound it was searched against
// (alpha with White to move, beta with Black) is only known to be no better
// than the best before it.
struct ExplainedRootMove {
    std::string move;  // UCI text
    int score;
    bool only_bound;
};

struct Explanation {
    std::array<std::string, 8> ranks;  // rank 8 first, a to h: a piece's letter or '.'
    std::string fen;
    bool white_to_move = true;
    int white_pieces = 0;  // kings included
    int black_pieces = 0;
    int leaf_ply = 0;  // the search's depth, which also fixes the score of a mate
    EvaluationReading full{};
    EvaluationReading light{};
    bool no_legal_move = false;  // then no search: checkmate or stalemate
    bool mated = false;
    std::vector<ExplainedRootMove> root_moves;  // in the order searched
    std::string best_move;                      // "0000" without a legal move
    int score = 0;                              // of the best move, for the side to move
    std::uint64_t nodes = 0;
    std::int64_t microseconds = 0;
};

// Above this many pieces on the board the leaves use the light evaluation.
constexpr int LIGHT_EVALUATION_ABOVE_PIECES = 24;

// Runs the search that go would run on the position set up by the last
// position command and reads everything the explanation shows. Needs the
// engine started and its storage allocated (after isready).
Explanation explain_position();

// The explanation as one JSON object on one line, without a newline; the
// position arguments it was asked for are given back as "position".
std::string explanation_json(const std::string& position_arguments, const Explanation& explanation);
