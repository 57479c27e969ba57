#include "search/deep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "eval/evaluate_full.h"
#include "eval/evaluate_light.h"
#include "eval/score.h"
#include "search/ordering.h"
#include "search_fixtures.h"

namespace {

class DeepSearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        ensure_engine_initialised();
        g_search_nodes = 0;
    }
};

// Plays the move at ply depth - 1 as search_deep would, then scores the leaf
// at ply depth. The position before the move is the working copy of ply
// depth - 2, which was handed to ply depth - 1.
std::int16_t leaf_after(const Position& before, const char* text, int depth) {
    g_search_depth = static_cast<std::int16_t>(depth);
    const int parent = depth - 1;
    g_ply_positions[depth - 2] = before;
    set_up_ply(parent, before);
    order_moves_deep(static_cast<std::int16_t>(parent));
    for (int b = 0; b < DEEP_BUCKETS; ++b) {
        const int m = find_move(g_deep_buckets[parent][b], text);
        if (m < 0) continue;
        g_deep_bucket_index[parent] = b;
        g_deep_move_index[parent] = m;
        Position leaf = before;
        make_move(g_deep_buckets[parent][b].entries[m], leaf);
        return search_deep(&leaf, depth, -SCORE_INFINITY, SCORE_INFINITY);
    }
    ADD_FAILURE() << text << " is in no bucket";
    return 0;
}

// The evaluation the leaf must start from, with the piece counts it sets.
std::int16_t evaluation_after(const Position& before, const char* text, int white_pieces, int black_pieces) {
    g_white_pieces = white_pieces;
    g_black_pieces = black_pieces;
    const Position leaf = after_move(before, text);
    return white_pieces + black_pieces <= 24 ? evaluate_full(leaf) : evaluate_light(leaf);
}

// The correction is subtracted from the evaluation: a piece that captured or
// promoted onto a square the opponent attacked before the move counts as lost.
struct LeafCase {
    const char* name;
    const char* fen;  // before the last move
    const char* move;
    int white_pieces;  // on the leaf board
    int black_pieces;
    int correction;
};

constexpr LeafCase kLeafCases[] = {
    // The pawn on e6 guards d5: 300 for the knight, off White's score.
    {"white knight takes onto a guarded square", "6k1/8/4p3/3p4/8/2N5/8/6K1 w - - 0 1", "c3d5", 2, 2, 300},
    {"white knight takes an unguarded pawn", "6k1/8/8/3p4/8/2N5/8/6K1 w - - 0 1", "c3d5", 2, 1, 0},
    // The pawn on c3 guards d4: 450 for the rook, added to White's score.
    {"black rook takes onto a guarded square", "3r2k1/8/8/8/3P4/2P5/8/6K1 b - - 0 1", "d8d4", 2, 2, -450},
    {"quiet move onto a guarded square", "6k1/8/4p3/8/8/2N5/8/6K1 w - - 0 1", "c3d5", 2, 2, 0},
    // The rook on a8 guards b8; the pawn counts, not the queen it becomes.
    {"promotion onto a guarded square", "r5k1/1P6/8/8/8/8/8/6K1 w - - 0 1", "b7b8q", 2, 2, 100},
    // The queen on d8 sees d5 through the pawn that is taken there.
    {"the taken piece does not hide the guard", "3q2k1/8/8/3p4/3R4/8/7K/8 w - - 0 1", "d4d5", 2, 2, 450},
    // The queen on d1 would see d5 only through d4, where the rook came from.
    {"a guard behind the capturing piece does not count", "6k1/8/8/3p4/3R4/8/7K/3q4 w - - 0 1", "d4d5", 2, 2, 0},
};

TEST_F(DeepSearchTest, LeafCorrectsCapturesAndPromotionsOntoGuardedSquares) {
    for (const int depth : {7, 8}) {
        for (const LeafCase& c : kLeafCases) {
            SCOPED_TRACE(std::string(c.name) + " at depth " + std::to_string(depth));
            const Position before = position_from(c.fen);
            g_search_depth = static_cast<std::int16_t>(depth);
            const std::int16_t e = evaluation_after(before, c.move, c.white_pieces, c.black_pieces);
            ASSERT_LT(e < 0 ? -e : e, LEAF_MATE_BOUND);
            EXPECT_EQ(leaf_after(before, c.move, depth), e - c.correction);
            EXPECT_EQ(g_white_pieces, c.white_pieces);
            EXPECT_EQ(g_black_pieces, c.black_pieces);
        }
    }
}

TEST_F(DeepSearchTest, MateAtTheLeafIsNotCorrected) {
    // Rd1xd8 mates: the knight on e6 guards d8 but is pinned by the bishop on
    // c4, and the knight on g5 covers f7. The leaf is Black mated at ply 7:
    // 15000 - 7 * 15 = 14895, and the rook's 450 is not taken off.
    const Position before = position_from("3r2k1/6pp/4n3/6N1/2B5/8/8/3R2K1 w - - 0 1");
    EXPECT_EQ(leaf_after(before, "d1d8", 7), 14895);
}

// 24 pieces on the leaf board get the full evaluation, 25 the light one.
struct CrowdCase {
    const char* name;
    const char* fen;
    const char* move;
    int white_pieces;
    int black_pieces;
    bool full;
};

constexpr CrowdCase kCrowdCases[] = {
    {"24 pieces", "rnbqkbnr/pppppppp/8/8/8/8/8/RNBQKBNR w KQkq - 0 1", "b1c3", 8, 16, true},
    {"25 pieces", "rnbqkbnr/pppppppp/8/8/8/8/P7/RNBQKBNR w KQkq - 0 1", "a2a3", 9, 16, false},
};

TEST_F(DeepSearchTest, LeafChoosesTheEvaluationByThePiecesOnTheBoard) {
    for (const CrowdCase& c : kCrowdCases) {
        SCOPED_TRACE(c.name);
        g_search_depth = 7;
        const Position before = position_from(c.fen);
        const Position leaf = after_move(before, c.move);
        g_white_pieces = c.white_pieces;
        g_black_pieces = c.black_pieces;
        const std::int16_t full = evaluate_full(leaf);
        const std::int16_t light = evaluate_light(leaf);
        ASSERT_NE(full, light) << "the position must tell the two apart";
        EXPECT_EQ(leaf_after(before, c.move, 7), c.full ? full : light);
    }
}

// White: Kg1, Qd1, Nc3; Black: Kg8, Pd5. The pawn is taken by the knight
// (bucket 15) and by the queen (bucket 17); with beta at the bottom of the
// window the first move searched cuts off, and it is the knight's: at a leaf
// parent, and at the ply above the leaf parents, whose child then searches
// the king's five steps, none of which reaches Black's bound.
struct CaptureFirstCase {
    const char* name;
    int depth;
    std::uint64_t nodes;
};

constexpr CaptureFirstCase kCaptureFirstCases[] = {
    {"leaf parent", 7, 1},
    {"above the leaf parents", 8, 1 + 5},
};

TEST_F(DeepSearchTest, DeepPliesSearchCapturesBeforeQuietMoves) {
    const Position pos = position_from("6k1/8/8/3p4/8/2N5/8/3Q2K1 w - - 0 1");
    for (const CaptureFirstCase& c : kCaptureFirstCases) {
        SCOPED_TRACE(c.name);
        g_search_depth = static_cast<std::int16_t>(c.depth);
        g_search_nodes = 0;
        EXPECT_EQ(search_deep(&pos, 6, -SCORE_INFINITY, -SCORE_INFINITY), -SCORE_INFINITY);
        EXPECT_EQ(g_search_nodes, c.nodes);
        EXPECT_EQ(g_deep_bucket_index[6], 15);
        EXPECT_EQ(g_deep_move_index[6], 0);
    }
}

// Below ply 5 a side without a move still scores 15 per ply off the mate.
struct DeepNoMoveCase {
    const char* name;
    const char* fen;
    int ply;
    std::int16_t expected;
};

constexpr DeepNoMoveCase kDeepNoMoveCases[] = {
    {"white mated at ply 6", "6k1/8/8/8/8/8/5PPP/r5K1 w - - 0 1", 6, 90 - 15000},
    {"black mated at ply 7", "R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1", 7, 15000 - 105},
    {"stalemate at ply 6", "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", 6, 0},
};

TEST_F(DeepSearchTest, NoLegalMoveAtADeepPly) {
    g_search_depth = 8;
    for (const DeepNoMoveCase& c : kDeepNoMoveCases) {
        SCOPED_TRACE(c.name);
        const Position pos = position_from(c.fen);
        EXPECT_EQ(search_deep(&pos, c.ply, 100, 200), c.expected);
    }
}

TEST_F(DeepSearchTest, CountPiecesCountsOccupiedSlotsKingsIncluded) {
    count_pieces(position_from(START_FEN));
    EXPECT_EQ(g_white_pieces, 16);
    EXPECT_EQ(g_black_pieces, 16);
    // Taking a piece empties its slot for good.
    count_pieces(after_move(position_from("6k1/8/8/3p4/8/2N5/8/6K1 w - - 0 1"), "c3d5"));
    EXPECT_EQ(g_white_pieces, 2);
    EXPECT_EQ(g_black_pieces, 1);
}

// The node above the leaves scores each leaf from its own planes, and counts
// without scoring the leaves that cannot reach its window, or that cut the
// node off whatever their score; a leaf searched on its own works its score
// out from its board. The node must come to the best of its leaves scored on
// their own held to its window, and count every leaf up to the first in its
// order that reaches the bound the opponent holds: with the window open,
// closed at that best from either side, just beside it, far below it (where
// the captures that win the most cut the node off) and just above each leaf:
// crowded, sparse,
// where a capture takes the board from 25 pieces to 24, and where leaves
// mate.
struct LeafParentCase {
    const char* name;
    const char* fen;
};

constexpr LeafParentCase kLeafParentCases[] = {
    {"crowded, with captures and checks", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"},
    {"25 pieces, exd5 leaves 24", "rnbqkbnr/ppp1pppp/8/3p4/4P3/8/8/RNBQKBNR w KQkq - 0 1"},
    {"sparse, with a capture onto a guarded square", "6k1/8/4p3/3p4/8/2N5/8/6K1 w - - 0 1"},
    {"queen against a bare king", "8/2k5/8/8/8/8/5Q2/6K1 w - - 0 1"},
    // Rxd5 leaves three pieces, which the full evaluation scores by its short cut.
    {"a capture down to three pieces", "6k1/8/8/3n4/8/8/8/3R2K1 w - - 0 1"},
    // Ra8 mates: the leaf must know it is in check to find no move.
    {"a mate on the back rank", "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1"},
    {"a crowded mate", "r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4"},
    // Qc8 mates, Qc7 stalemates, every other queen move wins.
    {"a mate beside a stalemate", "k7/8/1K6/8/8/8/8/2Q5 w - - 0 1"},
    {"Black's mate beside a stalemate", "K7/8/1k6/8/8/8/8/2q5 b - - 0 1"},
    {"passed pawns racing the kings", "8/1P3k2/4b3/8/2r5/6p1/3B4/R3K3 w - - 0 1"},
    {"castled kings behind their pawns", "r1bq1rk1/pppp1ppp/2n2n2/2b1p3/2B1P3/2N2N2/PPPP1PPP/R1BQ1RK1 w - - 0 1"},
    {"kings that may castle", "r3k2r/pppq1ppp/2npbn2/2b1p3/2B1P3/2NPBN2/PPPQ1PPP/R3K2R b KQkq - 0 1"},
    {"the pawns first, their pushes gaining from nothing to 26", START_FEN},
    {"Black's pawns after its pieces", "r1bqkb1r/pppppppp/2n2n2/8/8/2N2N2/PPPPPPPP/R1BQKB1R b KQkq - 0 1"},
    // The light terms at their farthest from the sums: exd5 wins a knight
    // with White's at +64, and exd5 takes a pawn with White's at -63.
    {"a capture with the mover's terms at their best", "r3k2r/pp3ppp/2n5/qp1n4/4P3/2NP1N2/PPP1BPPP/R1BQ1RK1 w - - 0 1"},
    {"a capture with the mover's terms at their worst", "r1bq1rk1/pp2bppp/2n1pn2/2pp4/Q3P3/2N2N2/PPPP1PPP/R3K2R w KQ - 0 1"},
};

// The leaves of the node's moves in the order the node searches them, each
// worth to the mover its score from White's side for White, negated for Black.
std::vector<int> leaves_in_order(const Position& before, int depth) {
    const int sign = white_to_move(before) ? 1 : -1;
    const int parent = depth - 1;
    g_ply_positions[depth - 2] = before;
    set_up_ply(parent, before);
    order_moves_deep(static_cast<std::int16_t>(parent));
    std::vector<std::string> names;
    for (int b = 0; b < DEEP_BUCKETS; ++b) {
        const MoveList& bucket = g_deep_buckets[parent][b];
        for (int m = 0; m < bucket.count; ++m) names.push_back(move_name(bucket.entries[m]));
    }
    std::vector<int> worths;
    for (const std::string& name : names) worths.push_back(sign * leaf_after(before, name.c_str(), depth));
    return worths;
}

TEST_F(DeepSearchTest, LeafParentComesToTheBestOfItsLeavesAndCountsThemAll) {
    constexpr int OPEN = SCORE_INFINITY;
    for (const int depth : {7, 8}) {
        for (const LeafParentCase& c : kLeafParentCases) {
            SCOPED_TRACE(std::string(c.name) + " at depth " + std::to_string(depth));
            const Position before = position_from(c.fen);
            const int parent = depth - 1;
            const bool white = white_to_move(before);
            MoveList moves;
            generate_legal_moves(before, moves);
            ASSERT_GT(moves.count, 0);
            const std::vector<int> worths = leaves_in_order(before, depth);
            ASSERT_EQ(worths.size(), static_cast<std::size_t>(moves.count));
            const int best = *std::max_element(worths.begin(), worths.end());
            // The window from the mover's side: the bound it holds, and the
            // one the opponent holds.
            std::vector<std::pair<int, int>> windows = {{-OPEN, OPEN},       {best, OPEN},      {best - 1, OPEN},
                                                        {-OPEN, best},       {-OPEN, best + 1}, {best - 1, best + 1},
                                                        {-OPEN, best - 150}, {best - 300, best - 150}};
            // And for each leaf, a window the opponent closes just above it,
            // which only the leaves worth more than it reach.
            for (const int worth : worths) windows.emplace_back(-OPEN, worth + 1);
            // And one about each leaf, which only it and the leaves worth more
            // than it can change.
            for (const int worth : worths) windows.emplace_back(worth - 1, worth + 1);
            for (const auto& [low, high] : windows) {
                const auto alpha = static_cast<std::int16_t>(white ? low : -high);
                const auto beta = static_cast<std::int16_t>(white ? high : -low);
                const auto cut = std::find_if(worths.begin(), worths.end(), [&](int worth) { return worth >= high; });
                const int expected = cut != worths.end() ? high : std::max(best, low);
                const auto counted = static_cast<std::uint64_t>(cut != worths.end() ? cut - worths.begin() + 1 : moves.count);
                // The node's position is the working copy of the ply above,
                // as in the search.
                g_ply_positions[parent - 1] = before;
                g_search_depth = static_cast<std::int16_t>(depth);
                const std::uint64_t nodes = g_search_nodes;
                const std::int16_t s = search_deep(&g_ply_positions[parent - 1], parent, alpha, beta);
                EXPECT_EQ(s, white ? expected : -expected) << "window " << alpha << " " << beta;
                EXPECT_EQ(g_search_nodes - nodes, counted) << "window " << alpha << " " << beta;
            }
        }
    }
}

}  // namespace
