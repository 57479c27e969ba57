// vorn bench: its output format, its errors, and the node signature of its
// built-in list.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

// The total nodes of the built-in list: the engine's signature. Set once the
// search was verified by the other tests of this directory; a change of the
// search that alters a single searched node must change it, with the reason
// given where it lands.
constexpr unsigned long long kBenchSignature = 45489557ULL;
constexpr int kBenchPositions = 30;

struct BenchRun {
    std::vector<std::string> lines;
    int exit_code;
};

// Runs vorn bench with the arguments; keeps standard output, or standard
// error when asked.
BenchRun run_bench(const std::string& arguments, bool keep_errors = false) {
    const ProgramRun run = run_vorn("bench " + arguments);
    return {lines_of(keep_errors ? run.err : run.out), run.exit_code};
}

// What a position line says; false when the line is not exactly
// depth <d> bestmove <move> score <cp> nodes <n> ms <t>.
struct PositionLine {
    int depth;
    char move[8];
    int score;
    unsigned long long nodes;
};

bool read_position_line(const std::string& line, PositionLine& out) {
    long long ms = 0;
    int used = 0;
    const int fields = std::sscanf(line.c_str(), "depth %d bestmove %7s score %d nodes %llu ms %lld%n", &out.depth,
                                   out.move, &out.score, &out.nodes, &ms, &used);
    return fields == 5 && used == static_cast<int>(line.size());
}

// The node count of a total line; false when the line is not exactly
// total nodes <n> ms <t> nps <n>.
bool read_total_line(const std::string& line, unsigned long long& nodes) {
    long long ms = 0;
    unsigned long long nps = 0;
    int used = 0;
    const int fields = std::sscanf(line.c_str(), "total nodes %llu ms %lld nps %llu%n", &nodes, &ms, &nps, &used);
    return fields == 3 && used == static_cast<int>(line.size());
}

bool is_move_text(const std::string& text) {
    const bool squares = text.size() >= 4 && text[0] >= 'a' && text[0] <= 'h' && text[1] >= '1' && text[1] <= '8' &&
                         text[2] >= 'a' && text[2] <= 'h' && text[3] >= '1' && text[3] <= '8';
    return squares && (text.size() == 4 || (text.size() == 5 && std::string("qrbn").find(text[4]) != std::string::npos));
}

TEST(Bench, TheBuiltInListKeepsTheEngineSignature) {
    if (kSanitized) GTEST_SKIP() << "the node count is the same in every build; the Release build checks it";
    const BenchRun run = run_bench("");
    ASSERT_EQ(run.exit_code, 0);
    ASSERT_EQ(run.lines.size(), static_cast<std::size_t>(kBenchPositions + 1));
    unsigned long long sum = 0;
    for (int i = 0; i < kBenchPositions; ++i) {
        PositionLine line{};
        ASSERT_TRUE(read_position_line(run.lines[i], line)) << run.lines[i];
        EXPECT_TRUE(line.depth == 7 || line.depth == 8) << run.lines[i];
        EXPECT_TRUE(is_move_text(line.move)) << run.lines[i];
        sum += line.nodes;
    }
    unsigned long long total = 0;
    ASSERT_TRUE(read_total_line(run.lines.back(), total)) << run.lines.back();
    EXPECT_EQ(total, sum);
    EXPECT_EQ(sum, kBenchSignature);
}

// The positions users waited longest on keep the move, score and node count
// they had before the search was made faster.
TEST(Bench, TheSlowListKeepsItsMovesScoresAndNodes) {
    if (kSanitized) GTEST_SKIP() << "the node counts are the same in every build; the Release build checks them";
    const BenchRun run = run_bench("--slow");
    ASSERT_EQ(run.exit_code, 0);
    const char* expected[] = {
        "depth 8 bestmove d1f3 score -614 nodes 25281411 ms ",
        "depth 7 bestmove h5g3 score 773 nodes 27572199 ms ",
        "depth 7 bestmove e1g1 score 58 nodes 38223878 ms ",
    };
    ASSERT_EQ(run.lines.size(), std::size(expected) + 1);
    for (std::size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(run.lines[i].rfind(expected[i], 0), 0u) << run.lines[i];
    EXPECT_EQ(run.lines.back().rfind("total nodes 91077488 ms ", 0), 0u) << run.lines.back();
}

struct OnePositionCase {
    const char* name;
    const char* position;
    const char* expected_start;  // of the position line, up to the node count
};

constexpr OnePositionCase kOnePositionCases[] = {
    // Ra8 mates at once: 15000 - 15, for the side to move.
    {"white mates", "fen 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "depth 8 bestmove a1a8 score 14985 nodes "},
    {"black mates", "fen r5k1/8/8/8/8/8/5PPP/6K1 b - - 0 1", "depth 8 bestmove a8a1 score 14985 nodes "},
    // The last move of the list is played before the search; then Black mates.
    {"pending move", "fen r5k1/8/8/8/8/8/5PPP/7K w - - 0 1 moves h1g1", "depth 8 bestmove a8a1 score 14985 nodes "},
    // No legal move: no search, the null move, mated is the worst score.
    {"mated", "fen 6k1/8/8/8/8/8/5PPP/r5K1 w - - 0 1", "depth 0 bestmove 0000 score -15000 nodes 0 ms "},
    {"stalemated", "fen 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "depth 0 bestmove 0000 score 0 nodes 0 ms "},
};

TEST(Bench, OnePositionPrintsItsLineAndTheTotal) {
    for (const OnePositionCase& c : kOnePositionCases) {
        SCOPED_TRACE(c.name);
        const BenchRun run = run_bench(std::string("--position '").append(c.position).append("'"));
        ASSERT_EQ(run.exit_code, 0);
        ASSERT_EQ(run.lines.size(), 2u);
        EXPECT_EQ(run.lines[0].rfind(c.expected_start, 0), 0u) << run.lines[0];
        PositionLine line{};
        unsigned long long total = 0;
        ASSERT_TRUE(read_position_line(run.lines[0], line)) << run.lines[0];
        ASSERT_TRUE(read_total_line(run.lines[1], total)) << run.lines[1];
        EXPECT_EQ(total, line.nodes);
    }
}

struct RefusedCase {
    const char* name;
    const char* arguments;
    int exit_code;  // 1 for a position the position command refuses, 2 for a wrong usage
};

constexpr RefusedCase kRefusedCases[] = {
    {"FEN without kings", "--position 'fen 8/8/8/8/8/8/8/8 w - - 0 1'", 1},
    {"illegal move", "--position 'startpos moves e2e5'", 1},
    // Neither startpos nor fen: no position to search.
    {"no position set up", "--position 'moves e2e4'", 1},
    {"an unknown word", "--position nonsense", 1},
    {"missing position", "--position", 2},
    {"unknown option", "--depth 3", 2},
};

TEST(Bench, RefusesWhatThePositionCommandRefuses) {
    for (const RefusedCase& c : kRefusedCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run_bench(c.arguments).exit_code, c.exit_code);
        const BenchRun errors = run_bench(c.arguments, true);
        EXPECT_EQ(errors.lines.size(), 1u) << "one line tells what went wrong";
    }
}

}  // namespace
