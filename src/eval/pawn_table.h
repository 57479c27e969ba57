// A memo of what the full evaluation reads off the pawns alone: for each side,
// the files and ranks its pawns stand on, how many files hold two of its pawns
// or more, which pawns are passed, and what those passed pawns are worth before
// the king race. Most moves near the leaves leave every pawn where it stood,
// so a structure missing from the structure table mostly finds its pawns here
// and only adds the terms of the pieces and the kings.
#pragma once

#include <cstdint>

#include "board/piece_sets.h"

struct PawnEntry {
    SquareSet pawns[2];   // the key: White's pawns, Black's
    SquareSet passed[2];  // the pawns that take the passed-pawn terms
    std::int16_t passed_value[2];       // their side bonuses and their worth by rank
    std::uint8_t doubled_files[2];
    std::uint8_t pawn_files[2];  // bit f for a pawn on file f
    std::uint8_t pawn_ranks[2];  // bit r for a pawn on rank r
    std::uint8_t filled;  // 1 in every entry that holds a key; 0 in an empty one
    std::uint8_t unused[5];
};
static_assert(sizeof(PawnEntry) == 48);

constexpr int PAWN_TABLE_BITS = 13;
constexpr int PAWN_TABLE_ENTRIES = 1 << PAWN_TABLE_BITS;  // 384 KiB

extern PawnEntry* g_pawn_table;  // allocated with the search storage, zero-filled

// The entry the pawns belong in: one slot per key, the newest key wins it.
inline PawnEntry& pawn_entry(SquareSet white_pawns, SquareSet black_pawns) {
    const std::uint64_t h = (white_pawns * 0x9E3779B97F4A7C15 ^ black_pawns) * 0xC2B2AE3D27D4EB4F;
    return g_pawn_table[h >> (64 - PAWN_TABLE_BITS)];
}
