// Attack, check and pin questions about a Position, answered by walking the
// move tables. The mover is the side to move; the opponent the other colour.
#pragma once

#include <cstdint>

#include "board/position.h"

struct Move;  // board/movegen.h

// Packed description of the checks on the mover's king; 0 means not in check.
// bits 0-3 checker count, 4-7 first checker's slot (0 for a knight or pawn),
// 8-15 its square, 16-19 second checker's slot, 20-27 its square.
using CheckInfo = std::uint32_t;

constexpr int checker_count(CheckInfo ci) { return ci & 0xF; }
constexpr int first_dir(CheckInfo ci) { return (ci >> 4) & 0xF; }
constexpr Square first_square(CheckInfo ci) { return static_cast<Square>((ci >> 8) & 0xFF); }
constexpr int second_dir(CheckInfo ci) { return (ci >> 16) & 0xF; }
constexpr Square second_square(CheckInfo ci) { return static_cast<Square>((ci >> 20) & 0xFF); }

// One more checker: the first two are recorded, any later one only counted.
constexpr CheckInfo add_checker(CheckInfo ci, int slot, Square s) {
    if (ci == 0) {
        ci = static_cast<CheckInfo>(slot) << 4 | static_cast<CheckInfo>(s) << 8;
    } else if (checker_count(ci) == 1) {
        ci |= static_cast<CheckInfo>(slot) << 16 | static_cast<CheckInfo>(s) << 20;
    }
    return ci + 1;
}

// One flag per Ray slot; non-zero forbids the piece to move along that slot.
using ForbiddenSlots = std::int16_t[9];

// True when a piece of the opponent attacks the square.
bool square_attacked(const Position& pos, Square s);

// The same answer by a walk along the eight lines and the knight's jumps from
// the square: what square_attacked, which reads square sets, is checked against.
bool square_attacked_plain(const Position& pos, Square s);

// True when the mover's king is attacked.
bool mover_in_check(const Position& pos);

// Whether the move, made from before, leaves the king of the side now to move in
// after attacked: mover_in_check(after), asked only where the move changed the
// board. before must be a position where that king was not attacked.
bool gives_check(const Position& before, const Move& move, const Position& after);

// The checkers of the mover's king standing on king_square.
CheckInfo find_checkers(const Position& pos, Square king_square);

// When the mover's piece on s is pinned to its king, sets every flag off the pin
// line. Never clears a flag.
void find_pin(const Position& pos, Square s, ForbiddenSlots forbidden_slots);

// What the opponent does to the mover's king: whether it is in check (the same answer
// as find_checkers being non-zero) and which of the mover's pieces are pinned (those
// find_pin would restrict), with the slot of each pin line seen from the king.
struct KingExposure {
    bool in_check;
    std::uint64_t pinned;       // bit board_index(s) for each pinned piece on s
    std::uint8_t pin_slot[64];  // by board index; read only where pinned has the bit
};

// Fills exposure for the mover's king standing on king_square, in one pass over the
// opponent's piece list.
void find_king_exposure(const Position& pos, Square king_square, KingExposure& exposure);

// True when taking en passant with the pawn on pawn_square would open the rank
// of both pawns between the mover's king and an opponent rook or queen.
bool ep_exposes_king(const Position& pos, Square pawn_square);
