#include "search/ordering.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "eval/evaluate_full.h"
#include "eval/score.h"
#include "search/deep.h"
#include "search_fixtures.h"

namespace {

constexpr int FULL_PLY = 1;   // order_moves_full
constexpr int QUICK_PLY = 5;  // order_moves_quick
constexpr int DEEP_PLY = 6;   // order_moves_deep
constexpr int FULL_BUCKETS = 25;

// Index of the bucket holding the move, or -1.
int bucket_of(const MoveList* buckets, int bucket_count, const char* text) {
    for (int b = 0; b < bucket_count; ++b) {
        if (find_move(buckets[b], text) >= 0) return b;
    }
    return -1;
}

// The bucket a move goes to in each variant. Kings stand where they change
// nothing unless the row says otherwise; White moves unless the FEN says b.
struct BucketCase {
    const char* name;
    const char* fen;
    const char* move;
    int full;   // plies 1-4
    int quick;  // ply 5
    int deep;   // plies 6+
};

constexpr BucketCase kBucketCases[] = {
    // Check outranks everything; the quick orderings know no check.
    {"queen move giving check", "7k/8/8/8/8/8/8/K2Q4 w - - 0 1", "d1d4", 0, 18, 18},
    {"capture giving check", "1n5k/8/8/8/8/8/8/KR6 w - - 0 1", "b1b8", 0, 12, 12},
    {"queen promotion giving check", "7k/1P6/8/8/8/8/8/K7 w - - 0 1", "b7b8q", 0, 2, 2},
    // A check the moving piece only uncovers, or that a castling rook or an
    // en passant capture gives, is a check too.
    {"knight uncovering the rook's check", "7k/8/8/8/7N/8/8/K6R w - - 0 1", "h4f3", 0, 18, 18},
    {"castling giving check with the rook", "5k2/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", 0, 18, 18},
    {"en passant opening the rank to the king", "8/8/8/k2pP2R/8/8/8/K7 w - d6 0 1", "e5d6", 0, 14, 14},
    // Promotions: a queen first; under-promotions with the minor captures,
    // except deep in the tree where every promotion counts as a queen's.
    {"queen promotion", "8/1P5k/8/8/8/8/8/K7 w - - 0 1", "b7b8q", 2, 2, 2},
    {"rook promotion", "8/1P5k/8/8/8/8/8/K7 w - - 0 1", "b7b8r", 10, 10, 2},
    {"bishop promotion", "8/1P5k/8/8/8/8/8/K7 w - - 0 1", "b7b8b", 10, 10, 2},
    {"knight promotion", "8/1P5k/8/8/8/8/8/K7 w - - 0 1", "b7b8n", 10, 10, 2},
    {"queen promotion taking a knight", "2n5/1P5k/8/8/8/8/8/K7 w - - 0 1", "b7c8q", 2, 2, 2},
    {"knight promotion taking a knight", "2n5/1P5k/8/8/8/8/8/K7 w - - 0 1", "b7c8n", 10, 10, 2},
    // Captures by victim, then by the cheapest attacker.
    {"pawn takes queen", "7k/8/8/4q3/3P4/8/8/K7 w - - 0 1", "d4e5", 1, 1, 1},
    {"king takes queen", "7k/8/8/8/8/8/1q6/K7 w - - 0 1", "a1b2", 1, 1, 1},
    {"rook takes queen", "7k/8/8/3q4/8/8/8/K2R4 w - - 0 1", "d1d5", 3, 3, 3},
    {"knight takes queen", "7k/8/8/3q4/8/2N5/8/K7 w - - 0 1", "c3d5", 4, 4, 4},
    {"bishop takes queen", "7k/8/8/3q4/8/1B6/8/K7 w - - 0 1", "b3d5", 4, 4, 4},
    {"queen takes queen", "7k/8/8/3q4/8/8/8/K2Q4 w - - 0 1", "d1d5", 5, 5, 5},
    {"pawn takes rook", "7k/8/8/4r3/3P4/8/8/K7 w - - 0 1", "d4e5", 6, 6, 6},
    {"knight takes rook", "7k/8/8/3r4/8/2N5/8/K7 w - - 0 1", "c3d5", 7, 7, 7},
    {"rook takes rook", "7k/8/8/3r4/8/8/8/K2R4 w - - 0 1", "d1d5", 8, 8, 8},
    {"queen takes rook", "7k/8/8/3r4/8/8/8/K2Q4 w - - 0 1", "d1d5", 9, 9, 9},
    {"pawn takes knight", "7k/8/8/4n3/3P4/8/8/K7 w - - 0 1", "d4e5", 10, 10, 10},
    {"black pawn takes knight", "k7/8/8/3p4/4N3/8/8/7K b - - 0 1", "d5e4", 10, 10, 10},
    {"bishop takes knight", "7k/8/8/3n4/8/1B6/8/K7 w - - 0 1", "b3d5", 11, 11, 11},
    {"rook takes bishop", "7k/8/8/3b4/8/8/8/K2R4 w - - 0 1", "d1d5", 12, 12, 12},
    {"queen takes bishop", "7k/8/8/3b4/8/8/8/K2Q4 w - - 0 1", "d1d5", 13, 13, 13},
    {"pawn takes pawn", "7k/8/8/4p3/3P4/8/8/K7 w - - 0 1", "d4e5", 14, 14, 14},
    {"en passant", "7k/8/8/3pP3/8/8/8/K7 w - d6 0 1", "e5d6", 14, 14, 14},
    {"king takes pawn", "7k/8/8/8/8/8/1p6/K7 w - - 0 1", "a1b2", 14, 14, 14},
    {"knight takes pawn", "7k/8/8/3p4/8/2N5/8/K7 w - - 0 1", "c3d5", 15, 15, 15},
    {"rook takes pawn", "7k/8/8/3p4/8/8/8/K2R4 w - - 0 1", "d1d5", 16, 16, 16},
    {"queen takes pawn", "7k/8/8/3p4/8/8/8/K2Q4 w - - 0 1", "d1d5", 17, 17, 17},
    // Quiet moves: threats and escapes (the rook on d8 attacks the queen on d4).
    {"attacked queen to a safe square", "3r4/7k/8/8/3Q4/8/8/K7 w - - 0 1", "d4a4", 18, 18, 18},
    {"attacked queen to an attacked square, hitting a rook", "3r4/7k/8/8/3Q4/8/8/K7 w - - 0 1", "d4d5", 21, 18, 18},
    {"quiet move attacking the queen", "7k/8/4q3/8/8/8/8/K2R4 w - - 0 1", "d1e1", 19, 18, 18},
    {"black quiet move attacking the queen", "k7/8/8/8/3Q4/8/8/n6K b - - 0 1", "a1c2", 19, 18, 18},
    // The rook on d1 attacks the queen on d8 until a piece steps between.
    {"quiet move keeping the rook's attack on the queen", "3q3k/8/8/8/8/8/2N5/K2R4 w - - 0 1", "c2b4", 19, 18, 18},
    {"quiet move blocking its own rook's attack on the queen", "3q3k/8/8/8/8/8/2N5/K2R4 w - - 0 1", "c2d4", 24, 18,
     18},
    // The bishop on f6 attacks the rook on d4.
    {"attacked rook to a safe square", "k7/8/5b2/8/3R4/8/8/7K w - - 0 1", "d4d1", 20, 18, 18},
    {"attacked rook to an attacked square", "k7/8/5b2/8/3R4/8/8/7K w - - 0 1", "d4h4", 24, 18, 18},
    // Only the last rook of the list counts: d4 (slot 0) is attacked, b1 is not.
    {"first of two rooks attacked", "k7/8/5b2/8/3R4/8/8/1R5K w - - 0 1", "d4d1", 24, 18, 18},
    {"last rook, unattacked, while the first is attacked", "k7/8/5b2/8/3R4/8/8/1R5K w - - 0 1", "b1c1", 24, 18, 18},
    {"unattacked rook to a safe square", "k7/8/5b2/8/8/8/8/1R5K w - - 0 1", "b1c1", 24, 18, 18},
    {"quiet move attacking a rook", "k7/8/8/3r4/8/8/8/1N5K w - - 0 1", "b1c3", 21, 18, 18},
    {"quiet move attacking a minor", "k7/8/8/3n4/8/8/8/1N5K w - - 0 1", "b1c3", 23, 18, 18},
    {"quiet move attacking nothing", "k7/8/8/3n4/8/8/8/1N5K w - - 0 1", "b1a3", 24, 18, 18},
    // The pawn on e5 attacks the knights on d4 and f4.
    {"attacked minor to a safe square", "k7/8/8/4p3/3N4/8/8/7K w - - 0 1", "d4b3", 22, 18, 18},
    {"attacked minor to an attacked square", "k7/8/8/4p3/p2N4/8/8/7K w - - 0 1", "d4b3", 24, 18, 18},
    {"attacked minor while the enemy has a minor", "k7/8/7n/4p3/3N4/8/8/7K w - - 0 1", "d4b3", 24, 18, 18},
    {"first of two attacked minors", "k7/8/8/4p3/3N1N2/8/8/7K w - - 0 1", "d4b3", 24, 18, 18},
    {"last of two attacked minors", "k7/8/8/4p3/3N1N2/8/8/7K w - - 0 1", "f4d3", 22, 18, 18},
};

class MoveOrdering : public ::testing::Test {
protected:
    void SetUp() override { ensure_engine_initialised(); }
};

TEST_F(MoveOrdering, EachKindOfMoveGoesToItsBucket) {
    for (const BucketCase& c : kBucketCases) {
        SCOPED_TRACE(c.name);
        const Position pos = position_from(c.fen);
        set_up_ply(FULL_PLY, pos);
        ASSERT_GE(find_move(g_ply_moves[FULL_PLY], c.move), 0) << c.move;
        order_moves_full(FULL_PLY);
        EXPECT_EQ(bucket_of(g_order_buckets, FULL_BUCKETS, c.move), c.full);

        set_up_ply(QUICK_PLY, pos);
        order_moves_quick(QUICK_PLY);
        EXPECT_EQ(bucket_of(g_order_buckets, DEEP_BUCKETS, c.move), c.quick);

        set_up_ply(DEEP_PLY, pos);
        order_moves_deep(DEEP_PLY);
        EXPECT_EQ(bucket_of(g_deep_buckets[DEEP_PLY], DEEP_BUCKETS, c.move), c.deep);
    }
}

// After ordering, the list reads the buckets in number order, each bucket in
// the generator's order.
void expect_bucket_order(const MoveList& generated, const MoveList& ordered, int bucket_count) {
    ASSERT_EQ(ordered.count, generated.count);
    int previous_bucket = -1;
    int previous_index = -1;
    for (int i = 0; i < ordered.count; ++i) {
        const std::string name = move_name(ordered.entries[i]);
        const int bucket = bucket_of(g_order_buckets, bucket_count, name.c_str());
        const int index = find_move(generated, name.c_str());
        ASSERT_GE(bucket, previous_bucket) << name;
        if (bucket == previous_bucket) {
            EXPECT_GT(index, previous_index) << name;
        }
        previous_bucket = bucket;
        previous_index = index;
    }
}

// White: Kg1, Qd1, Ra1, Nc3, pawns; Black: queen, rook, minors and pawns in
// reach, so that checks, captures and threats all occur.
constexpr const char* kBusyFen = "r2qk2r/ppp2ppp/2n2n2/3pp1B1/1b1PP3/2N2N2/PPP2PPP/R2QKB1R w KQkq - 0 1";

TEST_F(MoveOrdering, FullOrderingReadsBucketsInNumberOrderKeepingGeneratorOrder) {
    const Position pos = position_from(kBusyFen);
    set_up_ply(FULL_PLY, pos);
    const MoveList generated = g_ply_moves[FULL_PLY];
    order_moves_full(FULL_PLY);
    expect_bucket_order(generated, g_ply_moves[FULL_PLY], FULL_BUCKETS);
}

TEST_F(MoveOrdering, QuickOrderingReadsBucketsInNumberOrderKeepingGeneratorOrder) {
    const Position pos = position_from(kBusyFen);
    set_up_ply(QUICK_PLY, pos);
    const MoveList generated = g_ply_moves[QUICK_PLY];
    order_moves_quick(QUICK_PLY);
    expect_bucket_order(generated, g_ply_moves[QUICK_PLY], DEEP_BUCKETS);
}

TEST_F(MoveOrdering, DeepOrderingLeavesTheListAlone) {
    const Position pos = position_from(kBusyFen);
    set_up_ply(DEEP_PLY, pos);
    const MoveList generated = g_ply_moves[DEEP_PLY];
    order_moves_deep(DEEP_PLY);
    EXPECT_EQ(std::memcmp(&generated, &g_ply_moves[DEEP_PLY], sizeof(MoveList)), 0);
    int bucketed = 0;
    for (int b = 0; b < DEEP_BUCKETS; ++b) bucketed += g_deep_buckets[DEEP_PLY][b].count;
    EXPECT_EQ(bucketed, generated.count);
    EXPECT_EQ(g_deep_buckets[DEEP_PLY][0].count, 0) << "no move is a check in the deep ordering";
}

// A sorted copy of the list's moves, to compare lists as sets.
std::vector<std::uint64_t> move_set(const MoveList& list) {
    std::vector<std::uint64_t> set;
    for (int i = 0; i < list.count; ++i) {
        Move move = list.entries[i];
        move.score = 0;
        std::uint64_t bytes = 0;
        std::memcpy(&bytes, &move, sizeof bytes);
        set.push_back(bytes);
    }
    std::sort(set.begin(), set.end());
    return set;
}

TEST_F(MoveOrdering, AFullListOfOneHundredMovesFitsEveryOrdering) {
    // 218 legal moves, of which the generator keeps the first 100.
    const Position pos = position_from("R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - - 0 1");
    set_up_ply(0, pos);
    ASSERT_EQ(g_ply_moves[0].count, MAX_MOVES);
    const std::vector<std::uint64_t> generated = move_set(g_ply_moves[0]);
    count_pieces(pos);
    g_search_depth = 7;
    order_moves_root(0);
    EXPECT_EQ(move_set(g_ply_moves[0]), generated);
    for (const int ply : {FULL_PLY, QUICK_PLY}) {
        set_up_ply(ply, pos);
        ply == FULL_PLY ? order_moves_full(ply) : order_moves_quick(ply);
        EXPECT_EQ(move_set(g_ply_moves[ply]), generated);
    }
    set_up_ply(DEEP_PLY, pos);
    order_moves_deep(DEEP_PLY);
    MoveList gathered{};
    for (int b = 0; b < DEEP_BUCKETS; ++b) {
        for (int m = 0; m < g_deep_buckets[DEEP_PLY][b].count; ++m) {
            gathered.entries[gathered.count++] = g_deep_buckets[DEEP_PLY][b].entries[m];
        }
    }
    EXPECT_EQ(move_set(gathered), generated);
}

// A node of plies 1-4 ordered in two steps, with another node ordered
// between them as the search orders the nodes below, ends as the whole
// ordering leaves it: first its checks, promotions and captures of pieces
// with every other move after them as generated, then all of it.
TEST_F(MoveOrdering, TwoStepsOrderAsTheWholeOrdering) {
    std::vector<const char*> fens = {kBusyFen, "R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - - 0 1"};
    for (const BucketCase& c : kBucketCases) fens.push_back(c.fen);
    constexpr int BELOW = FULL_PLY + 1;
    for (const char* fen : fens) {
        SCOPED_TRACE(fen);
        const Position pos = position_from(fen);
        set_up_ply(FULL_PLY, pos);
        const MoveList generated = g_ply_moves[FULL_PLY];
        order_moves_full(FULL_PLY);
        const MoveList whole = g_ply_moves[FULL_PLY];

        set_up_ply(FULL_PLY, pos);
        order_moves_full_first(FULL_PLY);
        const MoveList& list = g_ply_moves[FULL_PLY];
        const int later = full_order_later_moves(FULL_PLY);
        ASSERT_EQ(list.count, whole.count);
        EXPECT_EQ(std::memcmp(list.entries, whole.entries, sizeof(Move) * later), 0);
        for (int i = later, previous = -1; i < list.count; ++i) {
            const int index = find_move(generated, move_name(list.entries[i]).c_str());
            EXPECT_GT(index, previous) << move_name(list.entries[i]);
            previous = index;
        }
        set_up_ply(BELOW, position_from(kBusyFen));
        order_moves_full(BELOW);
        order_moves_full_later(FULL_PLY);
        EXPECT_EQ(std::memcmp(list.entries, whole.entries, sizeof(Move) * whole.count), 0);
    }
}

// Sets up the root as the root search does before it orders.
void set_up_root(const Position& pos) {
    set_up_ply(0, pos);
    count_pieces(pos);
    g_search_depth = 7;
}

// Black has no bishop or knight and none of White's is attacked, so the root's
// quiet moves are scored by the full evaluation of the position after each.
struct RootSortCase {
    const char* name;
    const char* fen;
};

constexpr RootSortCase kScoredRoots[] = {
    {"white to move", "r3k2r/ppp1qppp/8/3p4/3P4/2N2N2/PPP1QPPP/R3K2R w KQkq - 0 1"},
    {"black to move", "r3k2r/ppp1qppp/2n2n2/3p4/3P4/8/PPP1QPPP/R3K2R b KQkq - 0 1"},
};

TEST_F(MoveOrdering, RootSortsQuietMovesByTheEvaluationAfterEach) {
    for (const RootSortCase& c : kScoredRoots) {
        SCOPED_TRACE(c.name);
        const Position pos = position_from(c.fen);
        set_up_root(pos);
        const MoveList generated = g_ply_moves[0];
        order_moves_root(0);
        const MoveList& ordered = g_ply_moves[0];
        const int quiet = g_order_buckets[24].count;
        ASSERT_GT(quiet, 1);
        const bool white = white_to_move(pos);
        int previous_index = -1;
        for (int i = ordered.count - quiet; i < ordered.count; ++i) {
            const Move& move = ordered.entries[i];
            const std::string name = move_name(move);
            EXPECT_EQ(move.score, evaluate_full(after_move(pos, name.c_str()))) << name;
            const int index = find_move(generated, name.c_str());
            if (i > ordered.count - quiet) {
                const std::int16_t before = ordered.entries[i - 1].score;
                // Best for the side to move first; equal scores keep the
                // generator's order.
                EXPECT_TRUE(white ? move.score <= before : move.score >= before) << name;
                if (move.score == before) {
                    EXPECT_GT(index, previous_index) << name;
                }
            }
            previous_index = index;
        }
    }
}

TEST_F(MoveOrdering, RootLeavesQuietMovesUnscoredInGeneratorOrderWhenTheEnemyHasMinors) {
    const Position pos = position_from(START_FEN);
    set_up_root(pos);
    const MoveList generated = g_ply_moves[0];
    order_moves_root(0);
    // From the start no move checks, takes or attacks anything: all 20 stay in
    // bucket 24, in the generator's order, with score 0.
    EXPECT_EQ(g_order_buckets[24].count, 20);
    EXPECT_EQ(std::memcmp(&generated, &g_ply_moves[0], sizeof(MoveList)), 0);
}

struct CompareCase {
    const char* name;
    std::int16_t a;
    std::int16_t b;
    int descending;  // b - a
    int ascending;   // a - b
};

constexpr CompareCase kCompareCases[] = {
    {"higher first", 50, 20, -30, 30},
    {"equal", 7, 7, 0, 0},
    {"extremes do not wrap in 16 bits", -32000, 32000, 64000, -64000},
};

TEST(CompareScore, ComparesTheScoresWidenedToInt) {
    for (const CompareCase& c : kCompareCases) {
        SCOPED_TRACE(c.name);
        Move a{};
        Move b{};
        a.score = c.a;
        b.score = c.b;
        EXPECT_EQ(compare_score_desc(&a, &b), c.descending);
        EXPECT_EQ(compare_score_asc(&a, &b), c.ascending);
    }
}

}  // namespace
