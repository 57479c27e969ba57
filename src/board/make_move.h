// The one function that changes a Position once it is set up.
#pragma once

#include "board/movegen.h"
#include "board/position.h"

// Plays a legal move of pos (as listed by generate_legal_moves) in place.
void make_move(const Move& move, Position& pos);
