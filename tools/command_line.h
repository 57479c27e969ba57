// The vorn program with arguments: the engine started lenient, --help,
// --version, or one of the command-line tools (bench, perft, evalbench,
// explain).
#pragma once

// argv[1] is the first argument; returns the process's exit code.
int command_line_main(int argc, char** argv);
