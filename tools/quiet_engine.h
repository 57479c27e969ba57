// The engine driven from a tool: the command loop runs the tool's position
// commands as a GUI's, and its own replies (readyok) go nowhere, so that
// standard output holds the tool's lines alone.
#pragma once

#include <string>

// Starts the loop and allocates the engine's storage; false, with a message
// on standard error naming the tool, when that fails.
bool start_quiet_engine(const char* tool);

// Runs "position <arguments>" as the loop would; false, with a message on
// standard error, when the position command refuses it or sets up no position.
bool set_up_position(const char* tool, const char* arguments);

// The best move that think left, without the newline that follows the null move.
std::string best_move_text();

// The score of the best move as the info line gives it, from the side to move.
// Without a legal move no info line is written; this is then what the root
// search found: mated (the worst score for the side to move) or stalemate.
int side_to_move_score();
