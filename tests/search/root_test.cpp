#include "search/root.h"

#include <gtest/gtest.h>

#include "eval/score.h"
#include "search/sequence_cache.h"
#include "search_fixtures.h"
#include "uci/storage.h"

namespace {

// White: Ra1, Kg1; Black: Kg8, pawns f7 g7 h7. Ra1-a8 mates, Black then has
// no move at ply 1: 15000 - 15 = 14985. The rook's and king's 17 moves
// (a2-a8, b1-f1, f1 f2 g2 h2 h1) and 6 pieces give depth 8.
constexpr const char* kWhiteMatesInOne = "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1";
// The same with colours swapped: Ra8-a1 mates, 15 - 15000 = -14985.
constexpr const char* kBlackMatesInOne = "r5k1/8/8/8/8/8/5PPP/6K1 b - - 0 1";

class RootSearchTest : public ::testing::Test {
protected:
    void SetUp() override { ensure_engine_initialised(); }

    // The game position as think leaves it before the search, with no game
    // played before it.
    void set_game(const char* fen) {
        std::memset(g_history, 0, sizeof(GameHistory));
        *g_position = position_from(fen);
        g_history->slots[4] = *g_position;
    }

    const MoveList& root_moves() const { return g_ply_moves[0]; }
};

struct DepthCase {
    const char* name;
    int root_moves;
    int pieces;
    std::int16_t depth;
};

constexpr DepthCase kDepthCases[] = {
    {"24 moves and 16 pieces", 24, 16, 8},
    {"25 moves", 25, 16, 7},
    {"25 moves and few pieces", 25, 3, 7},
    {"17 pieces", 24, 17, 7},
    {"17 pieces and one move", 1, 17, 7},
    {"a bare ending", 3, 2, 8},
};

TEST(SearchDepth, EightPliesOnlyForFewMovesAndFewPieces) {
    for (const DepthCase& c : kDepthCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(choose_search_depth(c.root_moves, c.pieces), c.depth);
    }
}

struct RootDepthCase {
    const char* name;
    const char* fen;
    std::int16_t depth;
};

constexpr RootDepthCase kRootDepthCases[] = {
    {"17 moves, 6 pieces", kWhiteMatesInOne, 8},
    // White adds Qd1: rook a2-a8 b1 c1 (9), queen d2-d8 e1 f1 c1 b1 c2 b3 a4
    // e2 f3 g4 h5 (18), king 5: 32 moves.
    {"32 moves, 7 pieces", "6k1/5ppp/8/8/8/8/8/R2Q2K1 w - - 0 1", 7},
    // Blocked pawns on b, d, f and h: 17 moves (rook 12, king 5), 17 pieces.
    {"17 moves, 17 pieces", "6k1/2pppppp/8/1p1p1p1p/1P1P1P1P/8/8/R5K1 w - - 0 1", 7},
};

TEST_F(RootSearchTest, SetsTheDepthFromTheRootPosition) {
    for (const RootDepthCase& c : kRootDepthCases) {
        SCOPED_TRACE(c.name);
        set_game(c.fen);
        g_search_depth = 0;
        EXPECT_EQ(search_root(), 14985) << "each has Ra8 mate";
        EXPECT_EQ(g_search_depth, c.depth);
    }
}

struct NoMoveRootCase {
    const char* name;
    const char* fen;
    std::int16_t expected;
};

constexpr NoMoveRootCase kNoMoveRoots[] = {
    {"white mated", "6k1/8/8/8/8/8/5PPP/r5K1 w - - 0 1", -15000},
    {"black mated", "R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1", 15000},
    {"stalemate", "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", 0},
};

TEST_F(RootSearchTest, NoLegalMoveReturnsAtOnceAndKeepsThePreviousDepthAndCounts) {
    for (const NoMoveRootCase& c : kNoMoveRoots) {
        SCOPED_TRACE(c.name);
        set_game(c.fen);
        g_search_depth = 8;
        g_white_pieces = 9;
        g_black_pieces = 9;
        EXPECT_EQ(search_root(), c.expected);
        EXPECT_EQ(root_moves().count, 0);
        EXPECT_EQ(g_search_depth, 8);
        EXPECT_EQ(g_white_pieces + g_black_pieces, 18);
        EXPECT_EQ(g_search_nodes, 0u);
    }
}

struct MateRootCase {
    const char* name;
    const char* fen;
    const char* mate;
    std::int16_t score;
};

constexpr MateRootCase kMateRoots[] = {
    {"white mates", kWhiteMatesInOne, "a1a8", 14985},
    {"black mates", kBlackMatesInOne, "a8a1", -14985},
};

// Once the mate is found every later move is searched under the narrowed
// window and fails to exactly the same score; the sort keeps the mate, which
// was searched first, ahead of them.
TEST_F(RootSearchTest, MateInOneIsFirstAndTheOthersTieAtTheBound) {
    for (const MateRootCase& c : kMateRoots) {
        SCOPED_TRACE(c.name);
        set_game(c.fen);
        const Position kept = *g_position;
        EXPECT_EQ(search_root(), c.score);
        ASSERT_GT(root_moves().count, 1);
        EXPECT_TRUE(move_is(root_moves().entries[0], c.mate)) << move_name(root_moves().entries[0]);
        for (int i = 0; i < root_moves().count; ++i) EXPECT_EQ(root_moves().entries[i].score, c.score);
        EXPECT_TRUE(same_position(*g_position, kept)) << "the game position is only read";
    }
}

// A root move whose board is the board of history slot 1 scores 0 unsearched;
// every other move ties with the mate.
struct RepetitionCase {
    const char* name;
    bool fill_slot;
    std::uint8_t slot_state;  // castling and side bits of slot 1
    Square slot_ep_square;
    int zero_scores;
};

constexpr RepetitionCase kRepetitionCases[] = {
    {"same board and state", true, WHITE, NO_SQUARE, 1},
    {"same board, other rights and en-passant square", true, BLACK | CASTLE_WK | CASTLE_BQ, 0x42, 1},
    {"slot never filled", false, 0, 0, 0},
};

TEST_F(RootSearchTest, ARootMoveRepeatingTheBoardOfHistorySlotOneScoresZero) {
    for (const RepetitionCase& c : kRepetitionCases) {
        SCOPED_TRACE(c.name);
        set_game(kWhiteMatesInOne);
        if (c.fill_slot) {
            Position repeated = after_move(*g_position, "g1h1");
            repeated.state = c.slot_state;
            repeated.ep_square = c.slot_ep_square;
            g_history->slots[1] = repeated;
        }
        EXPECT_EQ(search_root(), 14985);
        int zeros = 0;
        for (int i = 0; i < root_moves().count; ++i) {
            const Move& move = root_moves().entries[i];
            if (move.score == 0) {
                ++zeros;
                EXPECT_TRUE(move_is(move, "g1h1"));
                EXPECT_EQ(i, root_moves().count - 1) << "sorted last";
            } else {
                EXPECT_EQ(move.score, 14985);
            }
        }
        EXPECT_EQ(zeros, c.zero_scores);
    }
}

TEST_F(RootSearchTest, ARepetitionSavesTheLosingSide) {
    // Black: Kh8 against Kf6 and Rd1, with g8 and h7 to go to. Kh8-g8 repeats
    // the board of slot 1: Black takes the 0 rather than the lost game, and
    // the list comes out in ascending order.
    set_game("7k/8/5K2/8/8/8/8/3R4 b - - 0 1");
    g_history->slots[1] = after_move(*g_position, "h8g8");
    EXPECT_EQ(search_root(), 0);
    ASSERT_EQ(root_moves().count, 2);
    EXPECT_TRUE(move_is(root_moves().entries[0], "h8g8"));
    EXPECT_EQ(root_moves().entries[0].score, 0);
    EXPECT_TRUE(move_is(root_moves().entries[1], "h8h7"));
    EXPECT_GE(root_moves().entries[1].score, 0);
}

TEST_F(RootSearchTest, TheRootMoveOpensTheStoreKeyAndClosesTheLookupKey) {
    // White's Kh1 is checked by the rook on h8; the knight on e3 covers g2,
    // so h1g1 is the only move, and the last one written into the keys.
    set_game("1k5r/8/8/8/8/4n3/8/7K w - - 0 1");
    search_root();
    ASSERT_EQ(root_moves().count, 1);
    Move expected = legal_move(*g_position, "h1g1");
    expected.score = 0;
    EXPECT_EQ(std::memcmp(&g_store_key.moves[0], &expected, sizeof(Move)), 0);
    EXPECT_EQ(std::memcmp(&g_lookup_key.moves[2], &expected, sizeof(Move)), 0);
}

TEST_F(RootSearchTest, SortsBestFirstForTheSideToMove) {
    // A quiet middlegame: White's list descends, Black's (after 1. e4) ascends.
    const struct {
        const char* fen;
        bool white;
    } cases[] = {
        {"4k3/pppp4/8/8/8/8/4PPPP/4K3 w - - 0 1", true},
        {"4k3/pppp4/8/8/4P3/8/5PPP/4K3 b - - 0 1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        set_game(c.fen);
        const std::int16_t best = search_root();
        EXPECT_EQ(root_moves().entries[0].score, best);
        for (int i = 1; i < root_moves().count; ++i) {
            const std::int16_t before = root_moves().entries[i - 1].score;
            const std::int16_t score = root_moves().entries[i].score;
            EXPECT_TRUE(c.white ? score <= before : score >= before) << i;
        }
    }
}

}  // namespace

// The sanitizer build's depth hook: the search stops at the depth the hook
// sets, whichever ply function stands there. The release build has no hook.
struct HookDepthCase {
    const char* name;
    const char* fen;
    std::int16_t depth;
    const char* best;      // the move that must come first, or null
    const char* not_best;  // a move that must not come first, or null
};

// White: Qd1, Ke1; Black: Ke8, pawns c6 d5. Qxd5 wins a pawn at one ply; at
// two the pawn on c6 takes the queen back.
constexpr const char* kDefendedPawn = "4k3/8/2p5/3p4/8/8/8/3QK3 w - - 0 1";

constexpr HookDepthCase kHookDepthCases[] = {
    {"one ply takes the defended pawn", kDefendedPawn, 1, "d1d5", nullptr},
    {"two plies see the recapture", kDefendedPawn, 2, nullptr, "d1d5"},
    {"three plies", kDefendedPawn, 3, nullptr, "d1d5"},
    {"one ply mates in one", kWhiteMatesInOne, 1, "a1a8", nullptr},
    {"five plies mate in one", kWhiteMatesInOne, 5, "a1a8", nullptr},
    // The leaf at ply 6 is reached from ply 5, above the deep plies.
    {"six plies mate in one", kWhiteMatesInOne, 6, "a1a8", nullptr},
    {"one ply for Black", kBlackMatesInOne, 1, "a8a1", nullptr},
};

TEST_F(RootSearchTest, TheDepthHookSetsTheLeafPly) {
    if constexpr (!SEARCH_DEPTH_HOOK) {
        GTEST_SKIP() << "only the sanitizer and fuzz builds have the depth hook";
    } else {
        for (const HookDepthCase& c : kHookDepthCases) {
            SCOPED_TRACE(c.name);
            set_game(c.fen);
            const Position game = *g_position;
            g_hook_search_depth = c.depth;
            search_root();
            g_hook_search_depth = 0;
            EXPECT_EQ(g_search_depth, c.depth);
            ASSERT_GT(root_moves().count, 0);
            const Move& best = root_moves().entries[0];
            if (c.best != nullptr) {
                EXPECT_TRUE(move_is(best, c.best)) << move_name(best);
            }
            if (c.not_best != nullptr) {
                EXPECT_FALSE(move_is(best, c.not_best));
            }
            EXPECT_TRUE(same_position(*g_position, game));
            // One ply: each root move is a leaf, made once and searched no further.
            if (c.depth == 1) {
                EXPECT_EQ(g_search_nodes, static_cast<std::uint64_t>(root_moves().count));
            }
        }
    }
}
