// vorn perft, run as a user runs it: arguments in, lines and an exit status out.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

struct PerftRun {
    int status;
    std::vector<std::string> lines;
};

// Runs vorn perft with the given (shell-quoted) arguments; keeps the lines of
// standard output, or of standard error alone when errors is set.
PerftRun run_perft(const std::string& arguments, bool errors = false) {
    const ProgramRun run = run_vorn("perft " + arguments);
    return {run.exit_code, lines_of(errors ? run.err : run.out)};
}

// The count of the last line, which must read "nodes <count> ms <ms> nps <rate>".
long long node_count(const PerftRun& run) {
    if (run.lines.empty()) return -1;
    unsigned long long nodes = 0, ms = 0, nps = 0;
    if (std::sscanf(run.lines.back().c_str(), "nodes %llu ms %llu nps %llu", &nodes, &ms, &nps) != 3) return -1;
    // Read back exactly: nothing before, between or after the three numbers.
    const std::string exact =
        "nodes " + std::to_string(nodes) + " ms " + std::to_string(ms) + " nps " + std::to_string(nps);
    return run.lines.back() == exact ? static_cast<long long>(nodes) : -1;
}

struct PerftCase {
    const char* name;
    const char* fen;
    int depth;
    long long nodes;
};

// Published counts of the standard perft positions.
const PerftCase kPerftCases[] = {
    {"start position", "startpos", 5, 4865609},
    {"castling and pins", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 4, 4085603},
    {"rook and pawns ending", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 5, 674624},
    {"promotions", "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 4, 422333},
    {"promotion with check", "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 3, 62379},
    {"symmetric middle game", "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", 3, 89890},
};

TEST(Perft, PublishedCounts) {
    for (const PerftCase& c : kPerftCases) {
        SCOPED_TRACE(c.name);
        const PerftRun run = run_perft(std::string("'") + c.fen + "' " + std::to_string(c.depth));
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.lines.size(), 1u);
        EXPECT_EQ(node_count(run), c.nodes);
    }
}

// Each of White's 20 first moves meets Black's 20 replies.
TEST(Perft, DivideListsRootMovesInGenerationOrder) {
    const PerftRun run = run_perft("startpos 2 --divide");
    EXPECT_EQ(run.status, 0);
    const char* roots[] = {"a2a3", "a2a4", "b2b3", "b2b4", "c2c3", "c2c4", "d2d3", "d2d4", "e2e3", "e2e4",
                           "f2f3", "f2f4", "g2g3", "g2g4", "h2h3", "h2h4", "b1a3", "b1c3", "g1f3", "g1h3"};
    ASSERT_EQ(run.lines.size(), 21u);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(run.lines[i], std::string(roots[i]) + ": 20");
    EXPECT_EQ(node_count(run), 400);
}

TEST(Perft, DivideWritesPromotionsInLowerCase) {
    const PerftRun run = run_perft("'r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1' 1 --divide");
    ASSERT_GE(run.lines.size(), 5u);
    EXPECT_EQ(run.lines[0], "b7a8q: 1");
    EXPECT_EQ(run.lines[3], "b7a8n: 1");
    EXPECT_EQ(run.lines[4], "b7b8q: 1");
    EXPECT_EQ(node_count(run), 13);  // 8 promotions and 5 king moves
}

TEST(Perft, DepthZeroCountsThePositionItself) { EXPECT_EQ(node_count(run_perft("startpos 0")), 1); }

struct ErrorCase {
    const char* name;
    const char* arguments;
    int status;  // 2 for arguments that do not fit the usage, 1 for a FEN the reader refuses
};

const ErrorCase kErrorCases[] = {
    {"unreadable FEN", "'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1' 3", 1},
    {"no king", "'8/8/8/8/8/8/8/8 w - - 0 1' 1", 1},
    {"depth not a number", "startpos x", 2},
    {"negative depth", "startpos -1", 2},
    {"depth too large", "startpos 99", 2},
    {"no depth", "startpos", 2},
    {"no arguments", "", 2},
    {"unknown option", "startpos 2 --split", 2},
    {"too many arguments", "startpos 2 --divide extra", 2},
};

TEST(Perft, BadInputIsAnErrorOnStandardError) {
    for (const ErrorCase& c : kErrorCases) {
        SCOPED_TRACE(c.name);
        const PerftRun out = run_perft(c.arguments);
        EXPECT_EQ(out.status, c.status);
        EXPECT_TRUE(out.lines.empty());
        const PerftRun err = run_perft(c.arguments, true);
        EXPECT_EQ(err.status, c.status);
        EXPECT_FALSE(err.lines.empty());
    }
}

}  // namespace
