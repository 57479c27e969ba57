// The bit planes of a position one move on, worked out from the planes before
// the move without making it, and the questions a leaf asks of them. The
// search scores most leaves this way: building the leaf Position would cost
// more than everything it is asked.
#pragma once

#include <cstdint>

#include "board/movegen.h"
#include "board/piece_sets.h"
#include "board/position.h"

// The planes of the board that make_move(move, pos) leaves, from the planes
// of pos.
PieceSets sets_after_move(const PieceSets& sets, const Position& pos, const Move& move);

// Whether the side of the given colour, not in check, with its king on king,
// can be seen to have a legal move at a glance: a piece off every line through
// its king cannot be pinned, so any step it has onto a square free of its own
// pieces is legal; failing that, a step of the king onto a square nothing
// attacks. False means: no answer, ask the full probe.
bool has_quick_legal_move(const PieceSets& sets, std::uint8_t colour, Square king);
