// vorn bench: searches a fixed list of positions exactly as a position command
// followed by go would, one line per position, then the totals. The total node
// count is the engine's signature: a change that alters a single searched node
// changes it.
//
//   vorn bench                                   the built-in list
//   vorn bench --slow                            the positions users waited
//                                                longest on
//   vorn bench --position "startpos moves d2d4"  one position, given as the
//                                                arguments of a position command
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "eval/score.h"
#include "search/node.h"
#include "tools/bench_positions.h"
#include "tools/quiet_engine.h"
#include "tools/tool_commands.h"
#include "uci/go_command.h"

namespace {

struct BenchTotals {
    std::uint64_t nodes = 0;
    std::int64_t microseconds = 0;
};

bool run_position(const char* arguments, BenchTotals& totals) {
    if (!set_up_position("bench", arguments)) return false;
    g_search_nodes = 0;
    const auto start = std::chrono::steady_clock::now();
    think();
    const auto elapsed = std::chrono::steady_clock::now() - start;
    const std::int64_t microseconds = std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count();
    const int depth = g_ply_moves[0].count == 0 ? 0 : g_search_depth;
    std::printf("depth %d bestmove %s score %d nodes %" PRIu64 " ms %" PRId64 "\n", depth, best_move_text().c_str(),
                side_to_move_score(), g_search_nodes, microseconds / 1000);
    totals.nodes += g_search_nodes;
    totals.microseconds += microseconds;
    return true;
}

void print_totals(const BenchTotals& totals) {
    const std::uint64_t micros = totals.microseconds > 0 ? static_cast<std::uint64_t>(totals.microseconds) : 1;
    std::printf("total nodes %" PRIu64 " ms %" PRId64 " nps %" PRIu64 "\n", totals.nodes, totals.microseconds / 1000,
                totals.nodes * 1000000 / micros);
}

}  // namespace

template <std::size_t N>
bool run_list(const char* const (&positions)[N], BenchTotals& totals) {
    for (const char* arguments : positions) {
        if (!run_position(arguments, totals)) return false;
    }
    return true;
}

int bench_command(int argc, char** argv) {
    const bool one_position = argc == 2 && std::strcmp(argv[0], "--position") == 0;
    const bool slow_list = argc == 1 && std::strcmp(argv[0], "--slow") == 0;
    if (argc != 0 && !one_position && !slow_list) return usage_error(BENCH_USAGE);
    if (!start_quiet_engine("bench")) return EXIT_FAILED;
    BenchTotals totals;
    const bool done = one_position ? run_position(argv[1], totals)
                      : slow_list  ? run_list(SLOW_POSITIONS, totals)
                                   : run_list(BENCH_POSITIONS, totals);
    if (!done) return EXIT_FAILED;
    print_totals(totals);
    return EXIT_OK;
}
