/*
 * Picks what one run of vorn does from its first argument and returns the exit code. The flags
 * --help, --version and --lenient count only when they stand alone; otherwise the word is looked
 * up in a table of tools, and the match takes over with the arguments after its name. A word that
 * matches nothing gets the usage text on stderr and EXIT_USAGE.
 */
#include "tools/command_line.h"

#include <cstdio>
#include <cstring>

#include "tools/tool_commands.h"
#include "uci/command_loop.h"
#include "uci/engine_id.h"

namespace {

struct ToolCommand {
    const char* name;
    int (*run)(int argc, char** argv);
};

// A new tool needs its row here and also its lines in print_usage and print_help, which are
// written by hand.
constexpr ToolCommand TOOL_COMMANDS[] = {
    {"bench", bench_command},
    {"perft", perft_command},
    {"evalbench", evalbench_command},
    {"explain", explain_command},
};

// The stream is a parameter because help goes to stdout and errors to stderr.
void print_usage(std::FILE* out) {
    std::fprintf(out,
                 "usage: vorn [--lenient]\n"
                 "       %s\n"
                 "       %s\n"
                 "       %s\n"
                 "       %s\n"
                 "       vorn --help | --version\n",
                 BENCH_USAGE, PERFT_USAGE, EVALBENCH_USAGE, EXPLAIN_USAGE);
}

void print_help() {
    std::printf("%s %s, a UCI chess engine.\n\n", ENGINE_NAME, ENGINE_VERSION);
    print_usage(stdout);
    std::printf(
        "\n"
        "Without arguments vorn is the engine: a chess GUI talks to it in UCI over\n"
        "standard input and output.\n"
        "\n"
        "  --lenient   pass over the setoption, debug and register lines that some\n"
        "              GUIs send to every engine, instead of ending\n"
        "  bench       search a built-in list of positions (or one position) and\n"
        "              print the nodes; the total is the engine's signature;\n"
        "              --slow: the positions that once took longest\n"
        "  perft       count the leaves of the legal-move tree of a position\n"
        "  evalbench   time the two static evaluations\n"
        "  explain     show a position, both static evaluations term by term and\n"
        "              the search of every root move; --json: the same as JSON\n"
        "  --help      print this text\n"
        "  --version   print the engine's name and version\n");
}

}  // namespace

// Returns the exit code so that a tool can report and leave in one statement, as bench_command
// does. The line is passed without the "usage: " prefix.
int usage_error(const char* usage_line) {
    std::fprintf(stderr, "usage: %s\n", usage_line);
    return EXIT_USAGE;
}

// Needs argc of at least 2, since argv[1] is compared as a string.
int command_line_main(int argc, char** argv) {
    const char* first = argv[1];
    if (argc == 2 && std::strcmp(first, "--help") == 0) {
        print_help();
        return EXIT_OK;
    }
    if (argc == 2 && std::strcmp(first, "--version") == 0) {
        std::printf("%s %s\n", ENGINE_NAME, ENGINE_VERSION);
        return EXIT_OK;
    }
    if (argc == 2 && std::strcmp(first, "--lenient") == 0) {
        // Must be set before engine_main, which returns only when the loop is over.
        g_lenient = true;
        return engine_main(stdin, stdout);
    }
    for (const ToolCommand& tool : TOOL_COMMANDS) {
        // Drops the program and tool names: "vorn bench --slow" has argc 3, so bench_command gets
        // argc 1 and "--slow" as argv[0].
        if (std::strcmp(first, tool.name) == 0) return tool.run(argc - 2, argv + 2);
    }
    std::fprintf(stderr, "vorn: unknown argument \"%s\"\n", first);
    print_usage(stderr);
    return EXIT_USAGE;
}
