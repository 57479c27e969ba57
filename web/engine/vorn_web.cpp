// The engine as a WebAssembly module. The page's worker hands it one UCI line
// at a time; its replies go to standard output, which the module passes on line
// by line to the worker's print function. Nothing here knows more of the engine
// than a console GUI does, apart from the node count that the benchmark reads.
#include <emscripten/emscripten.h>

#include <cstdio>

#include "search/node.h"
#include "uci/command_loop.h"

extern "C" {

// Sets up the command loop as the console program does at start-up; 0 when its
// line buffers cannot be allocated.
EMSCRIPTEN_KEEPALIVE int vorn_start() { return start_command_loop(stdin, stdout) ? 1 : 0; }

// Runs one command line. 0 when the engine has ended, where the console program
// would have exited (quit, or a line it cannot follow): the worker then takes no
// more lines.
EMSCRIPTEN_KEEPALIVE int vorn_command(const char* line) { return run_command_line(line) == Next::Continue ? 1 : 0; }

// The nodes of the last search, for comparing the WebAssembly build with the
// native one node for node. A double holds every count a search reaches exactly.
EMSCRIPTEN_KEEPALIVE double vorn_searched_nodes() { return static_cast<double>(g_search_nodes); }

}
