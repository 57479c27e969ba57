// vorn evalbench: the time per call of the two static evaluations on a crowded and a
// sparse position, one line per position:
//
//   <position> full <ns> ns light <ns> ns
//
// Each call is the whole evaluation as a caller outside the search sees it,
// its mate and stalemate test included.
#include <chrono>
#include <cstdint>
#include <cstdio>

#include "board/fen.h"
#include "board/position.h"
#include "eval/evaluate_full.h"
#include "eval/evaluate_light.h"
#include "eval/score.h"
#include "search/deep.h"
#include "tools/tool_commands.h"
#include "uci/storage.h"

namespace {

struct EvalPosition {
    const char* name;
    const char* fen;
};

constexpr EvalPosition EVAL_POSITIONS[] = {
    {"crowded", "2rq1rk1/pp1bppbp/2np1np1/8/3NP3/1BN1BP2/PPPQ2PP/R3K2R b KQ - 0 10"},
    {"sparse", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1"},
};

constexpr int CALLS = 2'000'000;

using Evaluation = std::int16_t (*)(const Position&);

// Where the sum of the scores goes, so that no call can be left out.
volatile std::int64_t g_score_sum = 0;

// Nanoseconds per call, over enough calls that the clock's grain vanishes.
double time_per_call(Evaluation evaluate, const Position& pos) {
    std::int64_t sum = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < CALLS; ++i) sum += evaluate(pos);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    g_score_sum = g_score_sum + sum;
    return static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count()) / CALLS;
}

}  // namespace

int evalbench_command(int argc, char**) {
    if (argc != 0) return usage_error(EVALBENCH_USAGE);
    if (!init_engine()) {
        std::fprintf(stderr, "vorn evalbench: out of memory\n");
        return EXIT_FAILED;
    }
    for (const EvalPosition& p : EVAL_POSITIONS) {
        Position pos;
        if (!parse_fen(p.fen, &pos)) return EXIT_FAILED;
        g_search_depth = 7;
        count_pieces(pos);
        const double full = time_per_call(static_cast<Evaluation>(evaluate_full), pos);
        const double light = time_per_call(static_cast<Evaluation>(evaluate_light), pos);
        std::printf("%s full %.0f ns light %.0f ns\n", p.name, full, light);
    }
    return EXIT_OK;
}
