// The command-line tools of the vorn program. Each takes the arguments that
// follow its name and returns the process's exit code.
#pragma once

constexpr int EXIT_OK = 0;
constexpr int EXIT_FAILED = 1;  // the tool could not do what it was asked
constexpr int EXIT_USAGE = 2;   // the arguments were wrong; the usage went to standard error

int bench_command(int argc, char** argv);
int perft_command(int argc, char** argv);
int evalbench_command(int argc, char** argv);
int explain_command(int argc, char** argv);

// The usage lines of the tools, for vorn --help and for their own errors.
inline constexpr char BENCH_USAGE[] = "vorn bench [--slow | --position \"<position arguments>\"]";
inline constexpr char PERFT_USAGE[] = "vorn perft \"<FEN>\"|startpos <depth 0..12> [--divide]";
inline constexpr char EVALBENCH_USAGE[] = "vorn evalbench";
inline constexpr char EXPLAIN_USAGE[] = "vorn explain [--json] \"<position arguments>\"";

// Writes "usage: <line>" to standard error; returns EXIT_USAGE.
int usage_error(const char* usage_line);
