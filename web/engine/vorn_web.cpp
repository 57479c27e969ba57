// The engine as a WebAssembly module. The page's worker hands it one UCI line
// at a time; its replies go to standard output, which the module passes on line
// by line to the worker's print function. Beyond what a console GUI sees, the
// page can ask why the engine plays its move (the explanation of vorn explain,
// as JSON), and the benchmark reads the node count.
#include <emscripten/emscripten.h>

#include <cstdio>
#include <string>

#include "search/node.h"
#include "tools/explanation.h"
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

// Runs "position <arguments>" and then the search of a go, returning the
// explanation as JSON (what vorn explain --json prints), which stays valid until
// the next call. Empty when the engine has ended on the position line, as the
// console program would have (the worker then takes no more lines); "null" when
// the line set up no new game, where a go would not search either.
EMSCRIPTEN_KEEPALIVE const char* vorn_explain(const char* position_arguments) {
    static std::string json;
    json.clear();
    awaiting_position = true;
    const std::string line = std::string("position ") + position_arguments + "\n";
    if (run_command_line(line.c_str()) == Next::Stop) return json.c_str();
    if (awaiting_position) {
        json = "null";
    } else {
        json = explanation_json(position_arguments, explain_position());
        awaiting_position = true;
    }
    return json.c_str();
}

}
