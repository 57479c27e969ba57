// A Position written back as FEN text, as a player would copy it into another
// program.
#pragma once

#include <string>

#include "board/position.h"

// The six fields of the FEN. The engine keeps no move number, so the last
// field is always 1; the half-move clock is the one the Position holds.
std::string fen_text(const Position& pos);

// The letter of a piece on a FEN board: upper case White, lower case Black.
char piece_letter(Piece piece);
