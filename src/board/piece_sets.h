// Sets of squares read off the board bytes: bit board_index(s) stands for the
// square s. The board array is laid out file by file, so byte f of a set holds
// file f with rank r in bit r, and a set of one side's pawns can be read file by
// file without any shuffling.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "board/position.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using SquareSet = std::uint64_t;

// The 64 board bytes, loaded once so that several sets can be read off them.
struct BoardBytes {
#if defined(__SSE2__)
    __m128i quarter[4];
#else
    Piece bytes[64];
#endif
};

inline BoardBytes load_board(const Position& pos) {
    BoardBytes b;
#if defined(__SSE2__)
    for (int i = 0; i < 4; ++i) b.quarter[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pos.board + 16 * i));
#else
    std::memcpy(b.bytes, pos.board, sizeof b.bytes);
#endif
    return b;
}

// The squares whose byte, masked with mask, equals value: one piece of one
// colour with mask 0xFF, a pair of kinds that differ in one bit with that bit
// cleared, or a colour with SIDE_MASK.
inline SquareSet squares_where(const BoardBytes& b, std::uint8_t mask, std::uint8_t value) {
#if defined(__SSE2__)
    const __m128i m = _mm_set1_epi8(static_cast<char>(mask));
    const __m128i v = _mm_set1_epi8(static_cast<char>(value));
    SquareSet set = 0;
    for (int i = 0; i < 4; ++i) {
        const __m128i hit = _mm_cmpeq_epi8(_mm_and_si128(b.quarter[i], m), v);
        set |= static_cast<SquareSet>(static_cast<std::uint16_t>(_mm_movemask_epi8(hit))) << (16 * i);
    }
    return set;
#else
    SquareSet set = 0;
    for (int i = 0; i < 64; ++i) set |= static_cast<SquareSet>((b.bytes[i] & mask) == value) << i;
    return set;
#endif
}

inline SquareSet squares_holding(const BoardBytes& b, Piece piece) { return squares_where(b, 0xFF, piece); }

// Byte f of the set: the squares of file f, bit r for rank r.
constexpr unsigned file_byte(SquareSet set, int file) { return static_cast<unsigned>(set >> (8 * file)) & 0xFF; }

// Bit f set when the set holds a square of file f.
constexpr unsigned occupied_files(SquareSet set) {
    SquareSet any = set | set >> 4;
    any |= any >> 2;
    any |= any >> 1;
    any &= 0x0101010101010101;
    // Gathers the low bit of each byte into the top byte, file 0 lowest.
    return static_cast<unsigned>((any * 0x0102040810204080) >> 56);
}

// Bit r set when the set holds a square of rank r.
constexpr unsigned occupied_ranks(SquareSet set) {
    set |= set >> 32;
    set |= set >> 16;
    set |= set >> 8;
    return static_cast<unsigned>(set) & 0xFF;
}

constexpr int square_count(SquareSet set) { return std::popcount(set); }
