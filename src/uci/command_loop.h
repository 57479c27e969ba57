// The UCI command loop: reads a line, cuts its first word and dispatches.
#pragma once

#include <cstdio>

enum class Next { Continue, Stop };

// Start-up of the loop: unbuffered streams, the line and word buffers, the
// flags. False when the buffers cannot be allocated.
bool start_command_loop(std::FILE* in, std::FILE* out);

// Runs one command line exactly as if it had been read from the input.
Next run_command_line(const char* line);

// The whole life of the engine over the given streams; returns the exit code.
int engine_main(std::FILE* in, std::FILE* out);

// The loop's state, shared with the position and go commands.
extern std::FILE* g_uci_out;    // where replies are written
extern int g_cursor;            // index into g_line of the character being read
extern char move_text[8];       // a move word being read, or the best move's text
extern bool awaiting_position;  // set until a position command; set again by every searched go
extern bool pondering;          // a go ponder waits for ponderhit
// Set before the loop starts (vorn --lenient): setoption, debug and register
// lines are passed over instead of ending the engine.
extern bool g_lenient;

// Word scanning: from the cursor, pass over blanks and tabs, then copy the word
// into g_token up to a blank, a tab or the end of the line, which stays under
// the cursor. A word longer than g_token can hold keeps its first 255
// characters; the cursor still passes over the whole word.
void scan_word();

// The separators between words.
constexpr bool is_blank(char c) { return c == ' ' || c == '\t'; }

// True when the cursor stands on the newline that ends the line (or on the
// end of its text).
bool at_line_end();

// Moves the cursor over blanks and tabs.
void pass_blanks();

// True when g_token begins with the keyword; the rest of the word plays no part,
// so ucinewgame counts as uci.
bool word_begins_with(const char* keyword);
