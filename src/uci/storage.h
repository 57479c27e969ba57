// The engine's working storage: every buffer is allocated once, at the first
// isready, and kept until the process ends. The search and the evaluations
// include this header for the game position and its history.
#pragma once

#include "board/movegen.h"
#include "board/position.h"

constexpr int TOKEN_BUFFER_SIZE = 256;

// A GUI sends the whole game with every move, so the longest line is a position
// command holding the longest game there can be. The seventy-five-move rule ends
// every game within 8,848.5 moves (the fifty-move rule, which a player must
// claim, within 5,949): at most 17,697 plies. A move word is at most 5
// characters (a promotion) plus a blank: 17,697 x 6 = 106,182 characters.
// Before the moves stand "position fen " (13), a FEN text of at most 255
// characters and its blank (the word buffer, 256) and "moves " (6): 106,457
// characters, with CR, newline and NUL 106,460 bytes. 128 KiB holds that with
// room to spare; a longer line is no game and ends the engine.
constexpr int LONGEST_GAME_PLIES = 17697;
constexpr int LONGEST_POSITION_LINE = 13 + TOKEN_BUFFER_SIZE + 6 + LONGEST_GAME_PLIES * 6 + 3;
constexpr int LINE_BUFFER_SIZE = 128 * 1024;
static_assert(LONGEST_POSITION_LINE <= LINE_BUFFER_SIZE, "the longest game fits one line");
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
