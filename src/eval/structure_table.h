// A memo of the structural part of the full evaluation: everything but the
// material and the side to move, which depends only on the pawns, the rooks,
// the bishops, the kings, whether each side has a queen, and the piece counts
// the search stored. Sibling leaves mostly differ by a move that leaves all of
// that alone (a knight or queen move, say), so most leaves find their structure
// here instead of scoring it again.
#pragma once

#include <cstdint>
#include <cstring>

#include "board/piece_sets.h"
#include "board/position.h"

struct StructureKey {
    SquareSet pawns[2];  // White's, Black's
    SquareSet rooks[2];
    SquareSet bishops[2];
    Square kings[2];
    std::uint8_t queens[2];  // 1 when the side has a queen
    std::uint8_t pieces[2];  // the counts the search stored, kings included
    std::uint8_t filled;     // 1 in every key that describes a position; 0 in an empty entry
    std::uint8_t unused;     // always 0, so that whole keys compare as bytes
};
static_assert(sizeof(StructureKey) == 56);

struct StructureEntry {
    StructureKey key;
    std::int32_t score;  // White's structural terms less Black's
    std::int32_t unused;
};
static_assert(sizeof(StructureEntry) == 64);

constexpr int STRUCTURE_TABLE_BITS = 13;
constexpr int STRUCTURE_TABLE_ENTRIES = 1 << STRUCTURE_TABLE_BITS;  // 512 KiB

extern StructureEntry* g_structure_table;  // allocated with the search storage, zero-filled

// The entry a key belongs in: one slot per key, the newest key wins it.
inline StructureEntry& structure_entry(const StructureKey& key) {
    std::uint64_t words[7];
    std::memcpy(words, &key, sizeof words);
    std::uint64_t h = 0;
    for (const std::uint64_t w : words) h = (h ^ w) * 0x9E3779B97F4A7C15;
    return g_structure_table[h >> (64 - STRUCTURE_TABLE_BITS)];
}

inline bool same_key(const StructureKey& a, const StructureKey& b) { return std::memcmp(&a, &b, sizeof a) == 0; }
