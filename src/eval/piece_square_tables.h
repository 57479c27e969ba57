// Square bonuses of the light evaluation for pawns, knights and bishops. Rooks,
// queens and kings have none.
#pragma once

#include <array>
#include <cstdint>

#include "board/position.h"
#include "eval/score.h"

// A table as White sees the board: row 0 is rank 8, column 0 the a-file.
using BoardPicture = std::array<std::array<std::int16_t, 8>, 8>;

// A table as the engine reads it: by board index, file * 8 + rank.
using SquareTable = std::array<std::int16_t, 64>;

struct SquareTables {
    SquareTable pawn;
    SquareTable knight;
    SquareTable bishop;
};

// Pawns are worth most in the centre from the fourth rank on; the wing pawns in
// front of a castled king are worth keeping at home.
inline constexpr BoardPicture WHITE_PAWN_PICTURE = {{
    {0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 26, 26, 0, 0, 0},
    {0, 0, 0, 26, 26, 11, 0, 0},
    {0, 0, 11, 26, 26, 11, 0, 0},
    {0, 11, 11, 11, 11, 11, 11, 0},
    {11, 11, 11, 0, 0, 11, 11, 11},
    {0, 0, 0, 0, 0, 0, 0, 0},
}};

// A knight reaches the most squares in the centre and on the enemy's side.
inline constexpr BoardPicture WHITE_KNIGHT_PICTURE = {{
    {8, 11, 21, 25, 25, 21, 11, 8},
    {11, 16, 25, 31, 31, 25, 16, 11},
    {11, 17, 25, 31, 31, 25, 17, 11},
    {11, 14, 20, 24, 24, 20, 14, 11},
    {8, 10, 16, 21, 21, 16, 10, 8},
    {4, 9, 12, 13, 13, 12, 9, 4},
    {3, 4, 9, 9, 9, 9, 4, 3},
    {1, 3, 3, 4, 4, 3, 3, 1},
}};

// A bishop is worth more off its home square and nearer the long central diagonals.
inline constexpr BoardPicture WHITE_BISHOP_PICTURE = {{
    {17, 17, 17, 18, 18, 17, 17, 17},
    {17, 18, 19, 19, 19, 19, 18, 17},
    {18, 19, 21, 22, 22, 21, 19, 18},
    {18, 19, 19, 20, 20, 19, 19, 18},
    {17, 19, 20, 20, 20, 20, 19, 17},
    {17, 20, 20, 19, 19, 20, 20, 17},
    {19, 20, 18, 18, 18, 18, 20, 19},
    {17, 18, 16, 16, 16, 16, 18, 17},
}};

constexpr SquareTable table_from_picture(const BoardPicture& picture) {
    SquareTable table{};
    for (int file = 0; file < 8; ++file) {
        for (int rank = 0; rank < 8; ++rank) table[file * 8 + rank] = picture[7 - rank][file];
    }
    return table;
}

// Black plays up the board the other way: a Black piece on own rank r is worth
// what a White piece is on the same file and White's rank r.
constexpr SquareTable mirrored(const SquareTable& table) {
    SquareTable result{};
    for (int file = 0; file < 8; ++file) {
        for (int rank = 0; rank < 8; ++rank) result[file * 8 + rank] = table[file * 8 + 7 - rank];
    }
    return result;
}

constexpr SquareTables mirrored(const SquareTables& tables) {
    return {mirrored(tables.pawn), mirrored(tables.knight), mirrored(tables.bishop)};
}

inline constexpr SquareTables WHITE_SQUARE_TABLES = {table_from_picture(WHITE_PAWN_PICTURE),
                                                     table_from_picture(WHITE_KNIGHT_PICTURE),
                                                     table_from_picture(WHITE_BISHOP_PICTURE)};
inline constexpr SquareTables BLACK_SQUARE_TABLES = mirrored(WHITE_SQUARE_TABLES);

// What a piece adds to its side's score on each square: its material and, for
// pawns, knights and bishops, the square bonus, by [kind][board index]. The low
// three bits of any byte name a kind here and every square has an entry, so no
// look-up reads outside the table.
using PieceSquareValues = std::array<std::array<std::int16_t, 64>, 8>;

constexpr PieceSquareValues piece_square_values(const SquareTables& tables) {
    PieceSquareValues values{};
    for (int kind = 0; kind < 8; ++kind) {
        for (int index = 0; index < 64; ++index) {
            int bonus = 0;
            if (kind == PAWN) bonus = tables.pawn[index];
            if (kind == KNIGHT) bonus = tables.knight[index];
            if (kind == BISHOP) bonus = tables.bishop[index];
            values[kind][index] = static_cast<std::int16_t>(PieceValues[kind] + bonus);
        }
    }
    return values;
}

inline constexpr PieceSquareValues PIECE_SQUARE_VALUES[2] = {piece_square_values(WHITE_SQUARE_TABLES),
                                                      piece_square_values(BLACK_SQUARE_TABLES)};
