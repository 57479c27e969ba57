// The engine's working storage: every buffer is allocated once, at the first
// isready, and kept until the process ends. The search and the evaluations
// include this header for the game position and its history.
#pragma once

#include "board/movegen.h"
#include "board/position.h"

constexpr int LINE_BUFFER_SIZE = 2048;
constexpr int TOKEN_BUFFER_SIZE = 256;
constexpr int HISTORY_SLOTS = 6;

// The game positions before the current one. Slot 4 is the current game
// Position, slots 3..0 the positions one to four moves earlier (all zero where
// the game is shorter); slot 5 is always zero.
struct GameHistory {
    Position slots[HISTORY_SLOTS];
};
static_assert(sizeof(GameHistory) == 606, "six Positions in a row");

extern char* g_line;             // LINE_BUFFER_SIZE bytes, allocated by the command loop
extern char* g_token;            // TOKEN_BUFFER_SIZE bytes, allocated by the command loop
extern Position* g_position;     // the game position
extern GameHistory* g_history;
extern MoveList* g_game_moves;   // the legal moves of the game Position while a move text is matched

// Allocates every working buffer and builds the move tables; false at the first
// failure. Runs at most once per process.
bool init_engine();
bool alloc_search_storage();
bool alloc_cache_pools();
