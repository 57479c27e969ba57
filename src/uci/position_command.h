// The position command, the game history and the pending move.
#pragma once

#include <cstdint>

#include "board/movegen.h"
#include "board/position.h"
#include "uci/command_loop.h"

// The last move of the latest position command, held back until think plays
// it; all eight bytes zero when no move is pending.
extern Move g_pending_move;

void reset_history(const Position& pos);
void push_history(const Position& pos);

struct ParsedMove {
    Square from;
    Square to;
    std::uint8_t promotion;  // PieceKind, or 0
};

ParsedMove parse_move_text(const char* text);

// Index in g_game_moves of the first move with the same from, to and
// promotion, or -1.
int find_game_move(const ParsedMove& move);

// The rest of a line whose first word begins with position, from the cursor on.
Next run_position_command();
