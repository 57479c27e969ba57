// The score convention shared by the evaluations and the search: signed 16-bit
// centipawns from White's point of view; White maximises, Black minimises.
#pragma once

#include <cstdint>

constexpr std::int16_t MATE_SCORE = 15000;
constexpr std::int16_t MATE_PLY_PENALTY = 15;
constexpr std::int16_t SCORE_INFINITY = 32000;
constexpr std::int16_t SIDE_TO_MOVE_BONUS = 11;

// Material by piece kind: empty, king, queen, rook, bishop, knight, pawn, (unused).
inline constexpr std::int16_t PieceValues[8] = {0, 0, 900, 450, 300, 300, 100, 100};

// Score of a side to move that has no legal move at the given ply: a quicker
// mate is worth more to the side that gives it; stalemate is 0.
constexpr std::int16_t no_move_score(bool mated, bool white_to_move, int ply) {
    if (!mated) return 0;
    const int score = MATE_SCORE - MATE_PLY_PENALTY * ply;
    return static_cast<std::int16_t>(white_to_move ? -score : score);
}

// The leaf ply of the current search (7 or 8), set by the root search.
extern std::int16_t g_search_depth;

// Occupied slots in each side's piece list, kings included, as the search last
// stored them. The evaluations read these and never count for themselves.
extern int g_white_pieces;
extern int g_black_pieces;
