// Sets of squares read off the board bytes: bit board_index(s) stands for the
// square s. The board array is laid out file by file, so byte f of a set holds
// file f with rank r in bit r, and a set of one side's pawns can be read file by
// file without any shuffling.
#pragma once

#include <bit>
#include <cstdint>

#include "board/position.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

using SquareSet = std::uint64_t;

// The board as square sets: each colour's squares, and each kind's squares
// of both colours, by PieceKind (entries 0 and 7 always empty).
struct PieceSets {
    SquareSet white;
    SquareSet black;
    SquareSet kind[8];

    SquareSet of_kind(int k) const { return kind[k]; }
    SquareSet of(std::uint8_t colour, int k) const { return (colour == WHITE ? white : black) & kind[k]; }
};

// The kind sets from the three planes of the kind bits: a kind is the squares
// whose three bits spell it, among the occupied ones.
inline void set_kinds(PieceSets& sets, const SquareSet (&kind_bit)[3]) {
    const SquareSet occupied = sets.white | sets.black;
    sets.kind[NO_KIND] = 0;
    sets.kind[7] = 0;
    for (int k = KING; k <= PAWN; ++k) {
        SquareSet set = occupied;
        for (int b = 0; b < 3; ++b) set &= (k >> b & 1) != 0 ? kind_bit[b] : ~kind_bit[b];
        sets.kind[k] = set;
    }
}

namespace piece_sets_detail {

// The squares whose byte has the given bit set.
// A 16-bit shift brings bit Bit of each byte up to the byte's top bit, which
// is the bit that a byte mask collects.
#if defined(__SSE2__)
template <int Bit>
SquareSet plane(const __m128i (&quarters)[4]) {
    SquareSet set = 0;
    for (int i = 0; i < 4; ++i) {
        const __m128i lifted = _mm_slli_epi16(quarters[i], 7 - Bit);
        set |= static_cast<SquareSet>(static_cast<std::uint16_t>(_mm_movemask_epi8(lifted))) << (16 * i);
    }
    return set;
}
#elif defined(__wasm_simd128__)
template <int Bit>
SquareSet plane(const v128_t (&quarters)[4]) {
    SquareSet set = 0;
    for (int i = 0; i < 4; ++i) {
        const v128_t lifted = wasm_i16x8_shl(quarters[i], 7 - Bit);
        set |= static_cast<SquareSet>(static_cast<std::uint16_t>(wasm_i8x16_bitmask(lifted))) << (16 * i);
    }
    return set;
}
#endif

}  // namespace piece_sets_detail

inline PieceSets read_piece_sets(const Position& pos) {
#if defined(__SSE2__)
    using piece_sets_detail::plane;
    __m128i quarters[4];
    for (int i = 0; i < 4; ++i) quarters[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pos.board + 16 * i));
    PieceSets sets;
    sets.white = plane<4>(quarters);
    sets.black = plane<5>(quarters);
    set_kinds(sets, {plane<0>(quarters), plane<1>(quarters), plane<2>(quarters)});
    return sets;
#elif defined(__wasm_simd128__)
    using piece_sets_detail::plane;
    v128_t quarters[4];
    for (int i = 0; i < 4; ++i) quarters[i] = wasm_v128_load(pos.board + 16 * i);
    PieceSets sets;
    sets.white = plane<4>(quarters);
    sets.black = plane<5>(quarters);
    set_kinds(sets, {plane<0>(quarters), plane<1>(quarters), plane<2>(quarters)});
    return sets;
#else
    PieceSets sets = {};
    SquareSet kind_bit[3] = {};
    for (int i = 0; i < 64; ++i) {
        const SquareSet bit = SquareSet{1} << i;
        const Piece p = pos.board[i];
        if (p & WHITE) sets.white |= bit;
        if (p & BLACK) sets.black |= bit;
        for (int k = 0; k < 3; ++k) {
            if (p >> k & 1) kind_bit[k] |= bit;
        }
    }
    set_kinds(sets, kind_bit);
    return sets;
#endif
}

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

// The set of the one square s.
constexpr SquareSet bit_of(Square s) { return SquareSet{1} << board_index(s); }

// The square of the lowest bit of the set: of a side's one king or queen, its
// square. An empty set gives a1 (0), which is where a board without a side's
// king (only a hand-made one) reads that king.
constexpr Square first_square(SquareSet set) {
    if (set == 0) return 0;
    return square_at(std::countr_zero(set));
}
