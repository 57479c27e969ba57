#include "search/node.h"

#include <gtest/gtest.h>

#include "eval/score.h"
#include "search/sequence_cache.h"
#include "search_fixtures.h"

namespace {

using NodeSearch = std::int16_t (*)(const Position*, int, std::int16_t, std::int16_t);

// Back-rank mates: White to move mates with Ra1-a8, Black to move with Ra8-a1;
// the rook move is the only check, so the full ordering puts it first.
constexpr const char* kWhiteMatesInOne = "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1";
constexpr const char* kBlackMatesInOne = "r5k1/8/8/8/8/8/5PPP/6K1 b - - 0 1";
constexpr const char* kWhiteMated = "6k1/8/8/8/8/8/5PPP/r5K1 w - - 0 1";
constexpr const char* kBlackMated = "R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1";
constexpr const char* kBlackStalemated = "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1";

class NodeSearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        ensure_engine_initialised();
        g_search_depth = 7;
        g_search_nodes = 0;
    }
};

// A side without a legal move scores by the ply it is reached at, whatever the
// window: 15 per ply off the mate, 0 for stalemate.
struct NoMoveCase {
    const char* name;
    NodeSearch search;
    int ply;
    const char* fen;
    std::int16_t expected;
};

const NoMoveCase kNoMoveCases[] = {
    {"white mated at ply 1", search_ply1, 1, kWhiteMated, 15 - 15000},
    {"black mated at ply 1", search_ply1, 1, kBlackMated, 15000 - 15},
    {"white mated at ply 3", search_ply3_4, 3, kWhiteMated, 45 - 15000},
    {"black mated at ply 4", search_ply3_4, 4, kBlackMated, 15000 - 60},
    {"white mated at ply 5", search_ply5, 5, kWhiteMated, 75 - 15000},
    {"black mated at ply 5", search_ply5, 5, kBlackMated, 15000 - 75},
    {"stalemate at ply 1", search_ply1, 1, kBlackStalemated, 0},
    {"stalemate at ply 5", search_ply5, 5, kBlackStalemated, 0},
};

TEST_F(NodeSearchTest, NoLegalMoveScoresMateByPlyOrStalemateWhateverTheWindow) {
    for (const NoMoveCase& c : kNoMoveCases) {
        SCOPED_TRACE(c.name);
        const Position pos = position_from(c.fen);
        EXPECT_EQ(c.search(&pos, c.ply, 100, 200), c.expected);
        EXPECT_EQ(c.search(&pos, c.ply, -200, -100), c.expected);
        EXPECT_EQ(g_search_nodes, 0u);
    }
}

// The node at ply 3 plays the mate first; Black is then mated at ply 4, which
// is worth 15000 - 4 * 15 = 14940 to White (-14940 when Black mates White).
struct WindowCase {
    const char* name;
    const char* fen;
    std::int16_t alpha;
    std::int16_t beta;
    std::int16_t expected;
    bool only_first_move;  // cut off after the first move
};

constexpr WindowCase kWindowCases[] = {
    {"white: mate above beta returns beta", kWhiteMatesInOne, -100, 100, 100, true},
    {"white: mate equal to beta is a cut-off", kWhiteMatesInOne, -100, 14940, 14940, true},
    {"white: mate inside the window raises alpha to it", kWhiteMatesInOne, -100, 20000, 14940, false},
    {"white: nothing above alpha returns alpha", kWhiteMatesInOne, 14950, 15000, 14950, false},
    {"black: mate below alpha returns alpha", kBlackMatesInOne, -100, 100, -100, true},
    {"black: mate equal to alpha is a cut-off", kBlackMatesInOne, -14940, 100, -14940, true},
    {"black: mate inside the window lowers beta to it", kBlackMatesInOne, -20000, 100, -14940, false},
    {"black: nothing below beta returns beta", kBlackMatesInOne, -15000, -14950, -14950, false},
};

TEST_F(NodeSearchTest, FailHardResultsAndCutOffs) {
    for (const WindowCase& c : kWindowCases) {
        SCOPED_TRACE(c.name);
        const Position pos = position_from(c.fen);
        const Position kept = pos;
        g_search_nodes = 0;
        EXPECT_EQ(search_ply3_4(&pos, 3, c.alpha, c.beta), c.expected);
        if (c.only_first_move) {
            EXPECT_EQ(g_search_nodes, 1u) << "no move after the cut-off is made";
        } else {
            EXPECT_GT(g_search_nodes, 1u);
        }
        EXPECT_TRUE(same_position(pos, kept));
    }
}

TEST_F(NodeSearchTest, PlyThreeSearchesOnThroughPliesFourAndFive) {
    // White: Kf6, Rd1; Black: Kh8, no mate in one (Rd8+ Kh7, Rh1+ Kg8). After
    // 1. Kg6 (ply 3) Kg8 (ply 4) 2. Rd8 (ply 5) Black has no move at ply 6:
    // 15000 - 6 * 15 = 14910.
    const Position pos = position_from("7k/8/5K2/8/8/8/8/3R4 w - - 0 1");
    EXPECT_EQ(search_ply3_4(&pos, 3, -32000, 32000), 14910);
}

TEST_F(NodeSearchTest, PlyOneWritesItsMoveIntoTheMiddleOfBothCacheKeys) {
    // The cut-off comes on the first move, so it is the last one written.
    const Position pos = position_from(kWhiteMatesInOne);
    Move expected = legal_move(pos, "a1a8");
    expected.score = 0;
    EXPECT_EQ(search_ply1(&pos, 1, -100, 100), 100);
    EXPECT_EQ(std::memcmp(&g_store_key.moves[1], &expected, sizeof(Move)), 0);
    EXPECT_EQ(std::memcmp(&g_lookup_key.moves[1], &expected, sizeof(Move)), 0);
}

TEST_F(NodeSearchTest, NodesWriteEachSearchedScoreIntoTheMove) {
    // Every move but the mate is searched under the raised alpha, so it comes
    // back with at most 14940 and the mate keeps the highest score.
    const Position pos = position_from(kWhiteMatesInOne);
    EXPECT_EQ(search_ply3_4(&pos, 3, -32000, 32000), 14940);
    const MoveList& moves = g_ply_moves[3];
    ASSERT_TRUE(move_is(moves.entries[0], "a1a8"));
    EXPECT_EQ(moves.entries[0].score, 14940);
    for (int i = 1; i < moves.count; ++i) EXPECT_EQ(moves.entries[i].score, 14940) << move_name(moves.entries[i]);
}

}  // namespace
