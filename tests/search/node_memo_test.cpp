#include "search/node_memo.h"

#include <gtest/gtest.h>

#include "eval/score.h"
#include "search_fixtures.h"

namespace {

constexpr const char* kMiddlegame = "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4";

class NodeMemoTest : public ::testing::Test {
protected:
    void SetUp() override {
        ensure_engine_initialised();
        node_memo_new_search();
        g_search_depth = 7;
        g_search_nodes = 0;
        node = position_from(kMiddlegame);
    }

    void remember(const Position& pos, int ply, std::int16_t alpha, std::int16_t beta) {
        node_memo_store(node_memo_entry(pos, ply, alpha, beta), pos, ply, alpha, beta, 37, 1234);
    }

    bool holds(const Position& pos, int ply, std::int16_t alpha, std::int16_t beta) {
        return node_memo_holds(node_memo_entry(pos, ply, alpha, beta), pos, ply, alpha, beta);
    }

    Position node;
};

// Only the same position at the same ply with the same window, stored in
// this search, answers; the halfmove clock, which no search reads, may
// differ.
TEST_F(NodeMemoTest, OnlyTheSameNodeOfThisSearchAnswers) {
    remember(node, 4, -20, 35);
    Position later_clock = node;
    later_clock.halfmove_clock = 9;
    Position other_slots = node;
    std::swap(other_slots.white_list[0], other_slots.white_list[1]);
    Position other_side = node;
    other_side.state ^= WHITE | BLACK;
    EXPECT_TRUE(holds(node, 4, -20, 35));
    EXPECT_TRUE(holds(later_clock, 4, -20, 35));
    EXPECT_FALSE(holds(node, 4, -21, 35));
    EXPECT_FALSE(holds(node, 4, -20, 34));
    EXPECT_FALSE(holds(node, 3, -20, 35));
    EXPECT_FALSE(holds(other_slots, 4, -20, 35));
    EXPECT_FALSE(holds(other_side, 4, -20, 35));
    node_memo_new_search();
    EXPECT_FALSE(holds(node, 4, -20, 35));
}

// A remembered node comes back with its score and adds the nodes its search
// counted, without being searched again; in a build that checks itself it
// is searched again, and nothing readied for it needs forgetting then.
TEST_F(NodeMemoTest, ARememberedNodeCountsWhatItsSearchCounted) {
    int searches = 0, forgotten = 0;
    const auto search = [&](const Position*, int, std::int16_t, std::int16_t) {
        ++searches;
        g_search_nodes += 57;
        return std::int16_t{-12};
    };
    const auto forget = [&] { ++forgotten; };
    EXPECT_EQ(remembered_search(&node, 5, -30, 30, search, forget), -12);
    EXPECT_EQ(g_search_nodes, 57u);
    EXPECT_EQ(remembered_search(&node, 5, -30, 30, search, forget), -12);
    EXPECT_EQ(g_search_nodes, 114u);
    EXPECT_EQ(searches, SELF_CHECK ? 2 : 1);
    EXPECT_EQ(forgotten, SELF_CHECK ? 0 : 1);
    EXPECT_EQ(remembered_search(&node, 5, -30, 29, search, forget), -12);
    EXPECT_EQ(searches, SELF_CHECK ? 3 : 2);
}

}  // namespace
