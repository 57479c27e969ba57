// Precomputed target lists: for each piece kind, square and direction slot, the
// squares reachable on an empty board, nearest first.
#pragma once

#include <cstdint>

#include "board/position.h"

// Slot 0: knight jumps. Slots 1..8: the eight directions as (file step, rank step):
// 1 (-1,-1), 2 (-1,0), 3 (-1,+1), 4 (0,+1), 5 (+1,+1), 6 (+1,0), 7 (+1,-1), 8 (0,-1).
// The opposite of slot d is d + 4 for d <= 4 and d - 4 above.
constexpr int RAY_SLOTS = 9;
constexpr int opposite_slot(int d) { return d <= 4 ? d + 4 : d - 4; }
constexpr bool is_orthogonal_slot(int d) { return d % 2 == 0; }

struct Ray {
    std::int8_t count;      // number of targets, 0..7
    const Square* targets;  // nearest first; null when count is 0
};

// Table index t = PieceKind - 1.
constexpr int KING_TABLE = 0, QUEEN_TABLE = 1, ROOK_TABLE = 2, BISHOP_TABLE = 3, KNIGHT_TABLE = 4, PAWN_TABLE = 5;
constexpr int MOVE_TABLE_COUNT = 6;
constexpr int MOVE_TABLE_TARGETS = 3968;  // 424 king + 1456 queen + 896 rook + 560 bishop + 336 knight + 296 pawn

struct MoveTables {
    Ray rays[MOVE_TABLE_COUNT][8][8][RAY_SLOTS];  // [table][file][rank][slot]
    Square targets[MOVE_TABLE_TARGETS];           // the storage every Ray points into
    int targets_used;
};

extern MoveTables* g_move_tables;  // null until build_move_tables has run

// Adds the steps to the square's file and rank; NO_SQUARE when either leaves 0..7.
Square offset_square(Square s, int file_step, int rank_step);

// Fills the Ray array of one (table, file, rank) entry. False when the target
// storage is exhausted.
bool build_move_table(int table, int file, int rank);

// Allocates g_move_tables and builds every entry, table outermost, then file,
// then rank. False when the allocation fails.
bool build_move_tables();

inline const Ray* rays_at(int table, Square s) { return g_move_tables->rays[table][file_of(s)][rank_of(s)]; }
