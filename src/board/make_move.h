// The one function that changes a Position once it is set up.
#pragma once

#include "board/movegen.h"
#include "board/position.h"

// Plays a legal move of pos (as listed by generate_legal_moves) in place.
void make_move(const Move& move, Position& pos);

// Castling is the king's two-file move from e1 or e8: where the rook's corner
// and its destination are. {NO_SQUARE, NO_SQUARE} for any other king move.
struct RookJump {
    Square corner;
    Square destination;
};
RookJump castling_rook(Square from, Square to);
