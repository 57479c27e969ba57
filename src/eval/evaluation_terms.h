// Both static evaluations read term by term, for a player who wants to see why
// a position scores what it does (vorn explain). This is a plain second
// reading of the rules of the two evaluations, written for the eye rather
// than for speed; the tests hold it to the evaluations' own results.
#pragma once

#include <cstdint>

#include "board/position.h"

// What one chess term adds to White's side and to Black's side, in
// centipawns; a penalty is a negative amount on the side it hurts.
struct EvaluationTerm {
    const char* name;
    int white;
    int black;
};

constexpr int MAX_EVALUATION_TERMS = 10;

struct EvaluationReading {
    // A side to move without a legal move is scored outright: the mate score
    // of the leaf ply, or 0 for stalemate, and no terms.
    bool no_legal_move;
    bool mated;
    std::int16_t final_score;
    // The full evaluation's short cut for a lone king against a queen, a rook,
    // a minor piece or nothing decided the score; the pawn and line terms
    // were never looked at.
    bool short_cut;
    int count;
    EvaluationTerm terms[MAX_EVALUATION_TERMS];
};

// The terms of evaluate_full and of evaluate_light for pos, read as those
// evaluations read them: with g_search_depth for a mate and with the piece
// counts g_white_pieces and g_black_pieces as they stand.
EvaluationReading read_full_evaluation(const Position& pos);
EvaluationReading read_light_evaluation(const Position& pos);

// White's terms less Black's as a 16-bit score; the final score when the side
// to move has no legal move.
std::int16_t reading_score(const EvaluationReading& reading);
