#include <cstdio>

#include "tools/command_line.h"
#include "uci/command_loop.h"

// Without arguments the program is the UCI engine; with them, the engine
// started lenient or one of its command-line tools.
int main(int argc, char** argv) { return argc == 1 ? engine_main(stdin, stdout) : command_line_main(argc, argv); }
