// The go and ponderhit commands and think, which plays the pending move,
// searches and writes the best move's text.
#pragma once

#include "uci/command_loop.h"

// The rest of a line whose first word is exactly go, from the cursor on.
Next run_go_command();

// ponderhit alone on its line.
Next run_ponderhit_command();

// Plays the pending move, runs the root search and writes the best move's text
// into move_text ("0000\n" when there is no legal move).
void think();
