// The FEN reader.
#pragma once

#include "board/position.h"

// Square from a file letter and a rank digit, with 8-bit arithmetic: only the low
// bits of the letter count, so 'E' and 'e' name the same file. Off-board input
// gives a code with bit 3 or bit 7 set, which is on no board.
constexpr Square square_from_text(char letter, char digit) {
    return static_cast<Square>(((static_cast<unsigned>(letter) * 16u - 16u) & 0xFFu) |
                               (static_cast<unsigned>(digit - '1') & 0xFFu));
}

// Reads a FEN text into *target. Returns false, leaving *target untouched, for a
// null text, a null target, or a text that is not a position the engine can play
// from (see fen.cpp for what is refused).
bool parse_fen(const char* text, Position* target);
