// The squares a rook or a bishop reaches on a board of square sets, read from
// tables: each line through a square is followed up to and including the first
// piece met.
#pragma once

#include <cstdint>

#include "board/piece_sets.h"

// The blockers that matter to a slider on a square are the pieces on its lines
// short of the board's edge. Multiplied by a number found for the square, they
// give an index that no other pattern of blockers with another reach shares:
// one multiplication and one look-up answer what a walk along the lines would.
struct SliderSquare {
    SquareSet blockers;    // the squares whose pieces can stop the slider
    std::uint64_t magic;   // the multiplier of the square
    std::uint32_t offset;  // where its entries start in SliderTables::reach
    int shift;             // 64 less the number of blocker squares
};

// A rook has 102,400 patterns of blockers over its 64 squares, a bishop 5,248.
constexpr int SLIDER_REACH_ENTRIES = 102400 + 5248;

struct SliderTables {
    SliderSquare rook[64];
    SliderSquare bishop[64];
    SquareSet reach[SLIDER_REACH_ENTRIES];
};

extern SliderTables* g_slider_tables;  // null until build_slider_tables has run

// Allocates g_slider_tables and fills it. False when the allocation fails, or
// when a multiplier would give two patterns with different reaches one entry.
bool build_slider_tables();

inline SquareSet slider_reach(const SliderSquare& square, SquareSet occupied) {
    return g_slider_tables->reach[square.offset + (((occupied & square.blockers) * square.magic) >> square.shift)];
}

// Along the rank and the file through board index from.
inline SquareSet straight_reach(int from, SquareSet occupied) {
    return slider_reach(g_slider_tables->rook[from], occupied);
}

// Along the two diagonals through board index from.
inline SquareSet diagonal_reach(int from, SquareSet occupied) {
    return slider_reach(g_slider_tables->bishop[from], occupied);
}

// Both: a queen's.
inline SquareSet queen_reach(int from, SquareSet occupied) {
    return straight_reach(from, occupied) | diagonal_reach(from, occupied);
}

// The same reach found by walking each line square by square, which the tables
// are built from and checked against.
SquareSet walked_reach(int from, SquareSet occupied, bool diagonal);
