// The chess rules of the full evaluation that do not depend on how the board is
// read: the elementary-ending short cut, the passed pawn's worth and its king
// race. Shared by the evaluation that reads square sets and by the plain one
// that fills the counter block, so that the two can only differ in reading.
#pragma once

#include <cstdlib>

#include "board/position.h"
#include "eval/score.h"

constexpr int FILE_A = 0;
constexpr int SHORT_CUT_MAX_PIECES = 3;
constexpr int SHORT_CUT_MATERIAL = 200;  // a lone pawn falls short: its passed-pawn and race terms decide
constexpr int RACE_MAX_DEFENDERS = 8;    // with more pieces the defender stops a lone pawn some other way
constexpr int BISHOP_COUNT_BONUS = 21;
constexpr int ROOK_FILE_BONUS = 13;       // a rook on a file free of its own pawns
constexpr int ROOK_FILE_NEAR_KING = 18;   // more when that file is the enemy king's or beside it
constexpr int ROOK_RANK_BONUS = 7;        // a rook on a rank free of its own pawns
constexpr int ROOK_RANK_NEAR_KING = 15;   // more when that rank is the enemy king's or beside it
constexpr int PASSED_SIDE_BONUS = 17;    // per neighbouring file (or board edge) free of enemy pawns ahead
constexpr int BISHOP_AIM_BONUS = 11;

// How far one coordinate lies from the centre: |4.5 - (c + 1)| truncated.
constexpr int CENTRE_DISTANCE[8] = {3, 2, 1, 0, 0, 1, 2, 3};

constexpr int centre_distance(Square s) { return CENTRE_DISTANCE[file_of(s)] + CENTRE_DISTANCE[rank_of(s)]; }

constexpr int king_distance(Square a, Square b) {
    return std::abs(file_of(a) - file_of(b)) + std::abs(rank_of(a) - rank_of(b));
}

// Queen or rook against a bare king: the stronger side wins by driving the
// lone king to the edge with its own king close by.
constexpr int mating_net_bonus(int queens, int rooks, Square strong_king, Square bare_king) {
    const int edge_weight = queens > 0 ? 21 : rooks > 0 ? 18 : 0;
    if (edge_weight == 0) return 0;
    return edge_weight * centre_distance(bare_king) - 18 * king_distance(strong_king, bare_king);
}

// Bare kings, or a piece against a bare king: pawn structure and open lines
// have nothing left to say. The scores are those after the bishop-count term.
inline bool short_cut_applies(std::int16_t white_score, std::int16_t black_score) {
    return g_white_pieces + g_black_pieces <= SHORT_CUT_MAX_PIECES &&
           (black_score >= SHORT_CUT_MATERIAL || g_black_pieces == 1) &&
           (g_white_pieces == 1 || white_score >= SHORT_CUT_MATERIAL);
}

// Doubled pawns hurt more as the board empties: nothing with 32 pieces.
inline int doubled_pawn_penalty() { return 3 * (g_white_pieces + g_black_pieces) - 96; }

// A passed pawn on own rank r (1..6): 3, 7, 13, 23, 41, 75, before the side bonus.
constexpr int passed_pawn_value(int own_rank) { return 2 * own_rank + ((1 << own_rank) - 1); }

// Against few defenders the pawn runs for it: it gains as the defending king
// stands far from its file and from the promotion rank, and loses as its own
// king stands far from its file.
inline bool pawn_races(int file, bool white, int enemy_queens) {
    if (enemy_queens != 0) return false;
    const int defenders = white ? g_black_pieces : g_white_pieces;
    // A White a-pawn races whatever Black has left, a queen aside.
    return defenders <= RACE_MAX_DEFENDERS || (white && file == FILE_A);
}

// The race's two shares, one for each king, so that a king step can be
// scored by its own share alone.
constexpr int race_defender_share(int file, bool white, Square enemy_king) {
    const int enemy_king_rank = rank_of(enemy_king);
    const int enemy_to_promotion = white ? 7 - enemy_king_rank : enemy_king_rank;
    return 4 * (std::abs(file_of(enemy_king) - file) + enemy_to_promotion);
}
constexpr int race_escort_share(int file, Square own_king) { return 4 * std::abs(file_of(own_king) - file); }

inline int king_race_bonus(int file, bool white, int enemy_queens, Square own_king, Square enemy_king) {
    if (!pawn_races(file, white, enemy_queens)) return 0;
    return race_defender_share(file, white, enemy_king) - race_escort_share(file, own_king);
}

// A bishop on or beside a diagonal through the enemy king.
constexpr bool bishop_aims_at(Square bishop, Square enemy_king) {
    const int files_apart = std::abs(file_of(bishop) - file_of(enemy_king));
    const int ranks_apart = std::abs(rank_of(bishop) - rank_of(enemy_king));
    return std::abs(files_apart - ranks_apart) <= 1;
}
