// Attacks read off square sets (see piece_sets.h): constant tables by board
// index, built at compile time, and the attack question they answer.
#pragma once

#include <bit>

#include "board/piece_sets.h"

// By board index: the squares on a straight line and on a diagonal through a
// square (the square itself not included), the squares strictly between two
// squares of one line (none for squares on no common line), the squares a
// knight or a king reaches in one move, and the squares from which a pawn of
// each colour attacks the square.
struct AttackSets {
    SquareSet straight_lines[64];
    SquareSet diagonal_lines[64];
    SquareSet between[64][64];
    SquareSet knight[64];
    SquareSet king[64];
    SquareSet pawn_attackers[2][64];  // [0]: White pawns that attack the square, [1]: Black pawns
};

constexpr AttackSets build_attack_sets() {
    AttackSets sets = {};
    for (int from = 0; from < 64; ++from) {
        const int ff = from / 8, fr = from % 8;
        for (int to = 0; to < 64; ++to) {
            if (to == from) continue;
            const int df = to / 8 - ff, dr = to % 8 - fr;
            const int adf = df < 0 ? -df : df, adr = dr < 0 ? -dr : dr;
            const SquareSet bit = SquareSet{1} << to;
            if (df == 0 || dr == 0) sets.straight_lines[from] |= bit;
            if (adf == adr) sets.diagonal_lines[from] |= bit;
            if (adf * adr == 2) sets.knight[from] |= bit;
            if (adf <= 1 && adr <= 1) sets.king[from] |= bit;
            // A White pawn attacks one rank up, so it stands one rank below the square.
            if (adf == 1 && dr == -1) sets.pawn_attackers[0][from] |= bit;
            if (adf == 1 && dr == 1) sets.pawn_attackers[1][from] |= bit;
            if (df == 0 || dr == 0 || adf == adr) {
                const int step_f = df > 0 ? 1 : df < 0 ? -1 : 0, step_r = dr > 0 ? 1 : dr < 0 ? -1 : 0;
                for (int f = ff + step_f, r = fr + step_r; f != ff + df || r != fr + dr; f += step_f, r += step_r) {
                    sets.between[from][to] |= SquareSet{1} << (f * 8 + r);
                }
            }
        }
    }
    return sets;
}

inline constexpr AttackSets ATTACK_SETS = build_attack_sets();

// Whether a slider of the set stands on a line through the square with
// nothing between.
inline bool slider_reaches(SquareSet sliders, int index, SquareSet occupied) {
    for (; sliders != 0; sliders &= sliders - 1) {
        if ((ATTACK_SETS.between[index][std::countr_zero(sliders)] & occupied) == 0) return true;
    }
    return false;
}

// Whether a piece of the given colour attacks the square of this board index:
// the steppers are one look-up each, and a slider is only followed where one
// stands on a line through the square. The tests are joined into one, not
// asked one after another: which of them holds follows no pattern.
inline bool attacked_by(const PieceSets& sets, int index, std::uint8_t colour) {
    const SquareSet attackers = colour == WHITE ? sets.white : sets.black;
    const SquareSet queens = sets.of_kind(QUEEN);
    const SquareSet steppers = (ATTACK_SETS.knight[index] & sets.of_kind(KNIGHT)) |
                               (ATTACK_SETS.king[index] & sets.of_kind(KING)) |
                               (ATTACK_SETS.pawn_attackers[colour == WHITE ? 0 : 1][index] & sets.of_kind(PAWN));
    const SquareSet sliders = (ATTACK_SETS.straight_lines[index] & (sets.of_kind(ROOK) | queens)) |
                              (ATTACK_SETS.diagonal_lines[index] & (sets.of_kind(BISHOP) | queens));
    return (steppers & attackers) != 0 || slider_reaches(sliders & attackers, index, sets.white | sets.black);
}
