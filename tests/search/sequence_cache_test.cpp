/*
 * Checks the cache with which search_ply2 recognises a line of three plies already searched with
 * its first and third moves in the other order. The first tests drive cache_insert, cache_find and
 * cache_store directly; the later ones mostly call search_ply2 on a mate-in-one position after
 * enter_ply2 has written the two earlier moves into the global keys. The trees and the node
 * counter are globals too, so SetUp resets them and the table-driven searches reset them again for
 * each case. Because the mate score is known exactly, a result shows whether a score was searched,
 * cached or clipped to the window.
 */
#include "search/sequence_cache.h"

#include <gtest/gtest.h>

#include "eval/score.h"
#include "search/root.h"
#include "search_fixtures.h"
#include "uci/storage.h"

namespace {

constexpr int PLY2 = 2;

// White: Ra1 (slot 0), Kg1 (slot 1); Black: Kg8, pawns f7 g7 h7. Ra1-a8 is the
// only check and mates: Black has no move at ply 3, 15000 - 3 * 15 = 14955.
constexpr const char* kWhiteMatesInOne = "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1";
// The same with colours swapped: Ra8-a1 mates, 3 * 15 - 15000 = -14955.
constexpr const char* kBlackMatesInOne = "r5k1/8/8/8/8/8/5PPP/6K1 b - - 0 1";
constexpr std::int16_t kWhiteMateScore = 14955;
constexpr std::int16_t kBlackMateScore = -14955;

// Squares hold the file in the high four bits and the rank in the low four, both counted from 0,
// so 0x31 is d2. The move need not be legal anywhere: it only serves as part of a key.
Move make_key_move(Square from, Square to, std::uint8_t piece_slot) {
    return Move{from, to, piece_slot, NO_CAPTURE, 0, 0, 0};
}

SequenceKey make_key(const Move& first, const Move& second, const Move& third) { return SequenceKey{{first, second, third}}; }

class SequenceCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        ensure_engine_initialised();
        cache_empty();
        // search_root sets the depth in a normal search. These tests enter at ply 2 without it, so
        // a depth must be in place beforehand.
        g_search_depth = 7;
        g_search_nodes = 0;
    }

    // The root move and the reply at ply 1 as the two plies above write them.
    void enter_ply2(const Move& root_move) {
        // The store key lists the moves in playing order and the lookup key in reverse, which
        // leaves the ply-2 move open at index 2 of the first and index 0 of the second. With root
        // move e2e4 and reply g7g6, a1a8 is stored as e2e4 g7g6 a1a8 but looked up as a1a8 g7g6
        // e2e4.
        root = root_move;
        g_store_key.moves[0] = root;
        g_lookup_key.moves[2] = root;
        g_store_key.moves[1] = reply;
        g_lookup_key.moves[1] = reply;
    }

    // Reads root, so enter_ply2 must have run first. The score is cleared because a move inside a
    // key carries 0 there, whatever its entry in the move list scores.
    SequenceKey store_key_of(const Position& pos, const char* ply2_move) const {
        Move move = legal_move(pos, ply2_move);
        move.score = 0;
        return make_key(root, reply, move);
    }

    SequenceKey lookup_key_of(const Position& pos, const char* ply2_move) const {
        Move move = legal_move(pos, ply2_move);
        move.score = 0;
        return make_key(move, reply, root);
    }

    int stored() const { return g_cache_low.count + g_cache_high.count; }

    Move root{};
    // Fills the middle of the keys and is never made on a board, so the same reply serves the
    // positions of both colours.
    Move reply = make_key_move(0x66, 0x65, 2);  // g7g6, say
};

TEST_F(SequenceCacheTest, FindsWhatWasInsertedAndTellsApartEveryField) {
    const Move a = make_key_move(0x11, 0x13, 3);
    const Move b = make_key_move(0x64, 0x44, 7);
    Move promoting = make_key_move(0x16, 0x17, 9);
    promoting.promotion = QUEEN;
    Move under_promoting = promoting;
    under_promoting.promotion = KNIGHT;
    Move capturing = make_key_move(0x22, 0x33, 4);
    capturing.captured_slot = 5;
    Move capturing_other = capturing;
    capturing_other.captured_slot = 6;

    // The first two keys differ only in the promotion piece, the next two only in the captured
    // slot, and the last two hold the same moves in another order. Scores 10 to 15 then tell which
    // entry a lookup returned.
    const SequenceKey keys[] = {
        make_key(a, b, promoting),        make_key(a, b, under_promoting), make_key(a, b, capturing),
        make_key(a, b, capturing_other),  make_key(a, a, b),               make_key(a, b, a),
    };
    std::int16_t score = 10;
    for (const SequenceKey& key : keys) cache_insert(g_cache_low, key, score++);
    score = 10;
    for (const SequenceKey& key : keys) {
        const CacheNode* node = cache_find(g_cache_low, key);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->score, score++);
    }
    EXPECT_EQ(cache_find(g_cache_low, make_key(b, b, b)), nullptr);
    EXPECT_EQ(cache_find(g_cache_high, keys[0]), nullptr) << "each tree holds its own entries";
}

TEST_F(SequenceCacheTest, AnEqualKeyGoesRightAndTheFirstOneIsFound) {
    const Move a = make_key_move(0x11, 0x13, 3);
    // The second insert neither overwrites the first score nor is dropped: it becomes the right
    // child, while a lookup stops at the root and returns 1.
    cache_insert(g_cache_low, make_key(a, a, a), 1);
    cache_insert(g_cache_low, make_key(a, a, a), 2);
    ASSERT_NE(g_cache_low.root, nullptr);
    EXPECT_EQ(g_cache_low.root->left, nullptr);
    ASSERT_NE(g_cache_low.root->right, nullptr);
    EXPECT_EQ(cache_find(g_cache_low, make_key(a, a, a))->score, 1);
}

TEST_F(SequenceCacheTest, StoreChoosesTheTreeByTheFileTheFirstMoveStartsFrom) {
    const Move other = make_key_move(0x11, 0x13, 3);
    // Files 3 and 4 lie on either side of the split, so moving the border by one file would put
    // both entries in one tree.
    cache_store(make_key(make_key_move(0x31, 0x33, 1), other, other), 5);  // d2: files a-d
    cache_store(make_key(make_key_move(0x41, 0x43, 1), other, other), 6);  // e2: files e-h
    EXPECT_EQ(g_cache_low.count, 1);
    EXPECT_EQ(g_cache_high.count, 1);
    EXPECT_EQ(cache_find(g_cache_low, make_key(make_key_move(0x31, 0x33, 1), other, other))->score, 5);
    EXPECT_EQ(cache_find(g_cache_high, make_key(make_key_move(0x41, 0x43, 1), other, other))->score, 6);
}

// Distinct keys in a scattered order, so that the unbalanced tree stays
// shallow: multiplying by an odd number permutes the 16-bit values.
SequenceKey numbered_key(Square first_from, int n) {
    // For n = 1 this is 0x9E37, giving from 0x37 and to 0x9E, which need not be on the board. The
    // values repeat from n = 65536 on, so the pool must stay smaller than that for the one extra
    // key to be new.
    const int scattered = (n * 40503) & 0xFFFF;
    const Move first = make_key_move(first_from, 0x00, 0);
    const Move second = make_key_move(static_cast<Square>(scattered & 0xFF), static_cast<Square>(scattered >> 8), 0);
    return make_key(first, second, first);
}

TEST_F(SequenceCacheTest, AFullPoolDropsFurtherEntriesOfItsTreeOnly) {
    for (int n = 0; n < CACHE_POOL_NODES; ++n) cache_store(numbered_key(0x00, n), 1);
    EXPECT_EQ(g_cache_low.count, CACHE_POOL_NODES);
    cache_store(numbered_key(0x00, CACHE_POOL_NODES), 2);
    EXPECT_EQ(g_cache_low.count, CACHE_POOL_NODES);
    EXPECT_EQ(cache_find(g_cache_low, numbered_key(0x00, CACHE_POOL_NODES)), nullptr);
    EXPECT_NE(cache_find(g_cache_low, numbered_key(0x00, 0)), nullptr) << "the full tree still answers";
    // 0x70 is on file h, so these go to the high tree, which must still take its full number after
    // the low one has turned an entry away.
    for (int n = 0; n < CACHE_POOL_NODES; ++n) cache_store(numbered_key(0x70, n), 3);
    EXPECT_EQ(g_cache_high.count, CACHE_POOL_NODES);
    EXPECT_EQ(cache_find(g_cache_high, numbered_key(0x70, CACHE_POOL_NODES - 1))->score, 3);
}

// What a searched ply-2 node leaves in the cache, with the root move played by
// a piece other than the rook (slot 5) from e2, so entries go into the high
// tree while the rook's lookups go to the low one.
struct MissCase {
    const char* name;
    const char* fen;
    const char* first_move;  // the mate, ordered first
    std::int16_t alpha;
    std::int16_t beta;
    std::int16_t result;
    int entries;               // stored in this search
    std::int16_t stored_score;  // for the first move's path, when stored
    // Set where the first move cuts off, so that exactly one node may be searched.
    bool only_first_move;
};

// White's mate scores 14955. Against beta 100 it cuts off and both the result and the entry are
// 100; against alpha 14960 it is too low, so alpha comes back and nothing is stored. In the wide
// window it raises alpha to 14955, which no later move exceeds, hence a single entry. Black
// mirrors this with -14955 and the bounds exchanged.
constexpr MissCase kMissCases[] = {
    {"white: new best inside the window is stored", kWhiteMatesInOne, "a1a8", -32000, 32000, kWhiteMateScore, 1,
     kWhiteMateScore, false},
    {"white: cut-off stores beta, not the searched score", kWhiteMatesInOne, "a1a8", -100, 100, 100, 1, 100, true},
    {"white: scores at most alpha are not stored", kWhiteMatesInOne, "a1a8", 14960, 15000, 14960, 0, 0, false},
    {"black: new best inside the window is stored", kBlackMatesInOne, "a8a1", -32000, 32000, kBlackMateScore, 1,
     kBlackMateScore, false},
    {"black: cut-off stores alpha, not the searched score", kBlackMatesInOne, "a8a1", -100, 100, -100, 1, -100, true},
    {"black: scores at least beta are not stored", kBlackMatesInOne, "a8a1", -15000, -14960, -14960, 0, 0, false},
};

TEST_F(SequenceCacheTest, MissesSearchAndStoreByTheWindow) {
    for (const MissCase& c : kMissCases) {
        SCOPED_TRACE(c.name);
        cache_empty();
        g_search_nodes = 0;
        // Slot 5 is neither the rook's nor the king's, so no move of the node bypasses the cache.
        // File e puts every stored path in the high tree.
        enter_ply2(make_key_move(0x41, 0x43, 5));
        const Position pos = position_from(c.fen);
        EXPECT_EQ(search_ply2(&pos, PLY2, c.alpha, c.beta), c.result);
        EXPECT_EQ(g_cache_high.count, c.entries);
        EXPECT_EQ(g_cache_low.count, 0);
        if (c.entries > 0) {
            const CacheNode* node = cache_find(g_cache_high, store_key_of(pos, c.first_move));
            ASSERT_NE(node, nullptr);
            EXPECT_EQ(node->score, c.stored_score);
        }
        if (c.only_first_move) {
            EXPECT_EQ(g_search_nodes, 1u);
        }
    }
}

TEST_F(SequenceCacheTest, TheRootPieceMovingAgainBypassesTheCache) {
    const Position pos = position_from(kWhiteMatesInOne);
    // The rook goes a3-a1 and then a1-a8; one piece's two moves cannot be played in the other
    // order.
    enter_ply2(make_key_move(0x02, 0x00, 0));  // the rook's slot 0 moved at the root
    cache_store(lookup_key_of(pos, "a1a8"), 500);
    // A cached 500 would also come back as 100, clipped to beta, so the result cannot tell a hit
    // from a search. The node count can, and so can the unclipped 14955 left in the move's entry.
    EXPECT_EQ(search_ply2(&pos, PLY2, -100, 100), 100);
    EXPECT_EQ(g_search_nodes, 1u) << "searched, although the lookup would have hit";
    EXPECT_EQ(stored(), 1) << "and nothing stored";
    ASSERT_TRUE(move_is(g_ply_moves[PLY2].entries[0], "a1a8"));
    EXPECT_EQ(g_ply_moves[PLY2].entries[0].score, kWhiteMateScore);
}

struct HitCase {
    const char* name;
    const char* fen;
    const char* first_move;
    std::int16_t cached;  // for the first move; every other move finds 0
    std::int16_t alpha;
    std::int16_t beta;
    std::int16_t result;
};

// With the window -100 to 100, a cached 50 raises alpha to 50 and the zeros of the other moves
// cannot improve on it. A cached -500 leaves alpha at -100, and the next move's 0 becomes the
// result.
constexpr HitCase kHitCases[] = {
    {"white: a cached score at beta cuts off", kWhiteMatesInOne, "a1a8", 100, -100, 100, 100},
    {"white: a cached score inside the window raises alpha", kWhiteMatesInOne, "a1a8", 50, -100, 100, 50},
    {"white: a cached score below alpha changes nothing", kWhiteMatesInOne, "a1a8", -500, -100, 100, 0},
    {"black: a cached score at alpha cuts off", kBlackMatesInOne, "a8a1", -100, -100, 100, -100},
    {"black: a cached score inside the window lowers beta", kBlackMatesInOne, "a8a1", -50, -100, 100, -50},
};

// Every move of the node finds its transposition: nothing is made or searched.
TEST_F(SequenceCacheTest, HitsTakeTheCachedScoreWithoutMakingTheMove) {
    for (const HitCase& c : kHitCases) {
        SCOPED_TRACE(c.name);
        cache_empty();
        g_search_nodes = 0;
        enter_ply2(make_key_move(0x41, 0x43, 5));
        const Position pos = position_from(c.fen);
        MoveList moves{};
        generate_legal_moves(pos, moves);
        // Each entry goes in under the lookup key, as if the line had been searched in the other
        // order. Rook paths start on file a and king paths on file g, so both trees fill and
        // stored() has to add them up.
        for (int i = 0; i < moves.count; ++i) {
            const std::string name = move_name(moves.entries[i]);
            cache_store(lookup_key_of(pos, name.c_str()), name == c.first_move ? c.cached : 0);
        }
        EXPECT_EQ(search_ply2(&pos, PLY2, c.alpha, c.beta), c.result);
        EXPECT_EQ(g_search_nodes, 0u);
        EXPECT_EQ(stored(), moves.count) << "hits store nothing";
        // A hit only moves the window; unlike a searched score, it is not written into the move
        // list.
        for (int i = 0; i < g_ply_moves[PLY2].count; ++i) EXPECT_EQ(g_ply_moves[PLY2].entries[i].score, 0);
    }
}

TEST_F(SequenceCacheTest, ARootSearchStartsWithAnEmptyCache) {
    // The path starts from h8, which is empty in the position searched below, so the search cannot
    // store this key itself and finding it afterwards would mean that it survived.
    const SequenceKey stale = make_key(make_key_move(0x77, 0x00, 15), reply, reply);
    cache_store(stale, 1);
    std::memset(g_history, 0, sizeof(GameHistory));
    *g_position = position_from(kWhiteMatesInOne);
    search_root();
    EXPECT_EQ(cache_find(g_cache_high, stale), nullptr);
}

}  // namespace
