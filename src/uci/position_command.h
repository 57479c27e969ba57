// The position command, the game history and the pending move.
#pragma once

#include <cstdint>

#include "board/movegen.h"
#include "board/position.h"
#include "uci/command_loop.h"

// The last move of the latest position command, held back until think plays
// it; all eight bytes zero when no move is pending.
extern Move g_pending_move;

// True once a startpos or fen has set up the game Position since start-up.
// Before that the Position's content is undefined (or absent before the first
// isready): no move list is matched against it and no ponderhit searches it.
extern bool g_position_set_up;

// The slot of g_history that holds the current game Position.
constexpr int CURRENT_HISTORY_SLOT = 4;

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

// Plays g_pending_move on the game Position, records the new Position in the
// history and clears the pending move.
void play_pending_move();

// True unless all eight bytes of g_pending_move are zero.
bool move_pending();

// The rest of a line whose first word begins with position, from the cursor on.
Next run_position_command();
