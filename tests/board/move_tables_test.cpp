/*
 * Checks the precomputed move tables, which hold for each piece table and square nine slots of
 * target squares, and the square arithmetic on which moves rest. Rows of expected text pin down
 * the content and order of chosen slots, while a sweep over all squares compares totals with
 * counts worked out by hand. The tests share one global set of tables, so those that read it first
 * make sure the engine is initialised. One test spoils the storage counter on purpose and rebuilds
 * the tables before it ends, leaving them full for whatever runs next.
 */
#include "board/move_tables.h"

#include <gtest/gtest.h>

#include <string>

#include "board/fen.h"
#include "test_support.h"

namespace {

// Reads exactly two characters, so the text must hold at least a file letter and a rank digit.
constexpr Square sq(const char* text) { return square_from_text(text[0], text[1]); }

// The targets of one slot as square names separated by blanks, nearest first.
std::string ray_text(int table, const char* square, int slot) {
    // Must come before the lookup below, which reads the global tables.
    ensure_engine_initialised();
    const Ray& ray = rays_at(table, sq(square))[slot];
    std::string text;
    for (int n = 0; n < ray.count; ++n) {
        if (!text.empty()) text += ' ';
        // The braces append two characters, file letter then rank digit: file 2, rank 0 gives
        // "c1".
        text += {static_cast<char>('a' + file_of(ray.targets[n])), static_cast<char>('1' + rank_of(ray.targets[n]))};
    }
    return text;
}

struct RayCase {
    const char* name;
    int table;
    const char* square;
    const char* slots[9];  // the targets of slots 0..8
};

// Slot 0 holds knight jumps; slots 1 to 8 are directions, starting down-left and turning
// clockwise: 2 left, 4 up, 6 right, 8 down. One pawn table serves both colours: White uses slots
// 3, 4 and 5, Black 1, 7 and 8. So d2 has a double step only upwards and d7 only downwards.
const RayCase kRayCases[] = {
    {"knight in the corner", KNIGHT_TABLE, "a1", {"b3 c2", "", "", "", "", "", "", "", ""}},
    {"knight on the edge", KNIGHT_TABLE, "g1", {"f3 h3 e2", "", "", "", "", "", "", "", ""}},
    {"knight in the centre", KNIGHT_TABLE, "d4", {"c2 c6 e2 e6 b3 b5 f3 f5", "", "", "", "", "", "", "", ""}},
    {"king on e1 with its castling steps", KING_TABLE, "e1", {"", "", "d1 c1", "d2", "e2", "f2", "f1 g1", "", ""}},
    {"king on e8 with its castling steps", KING_TABLE, "e8", {"", "d7", "d8 c8", "", "", "", "f8 g8", "f7", "e7"}},
    {"king on d1", KING_TABLE, "d1", {"", "", "c1", "c2", "d2", "e2", "e1", "", ""}},
    {"king in the corner", KING_TABLE, "h8", {"", "g7", "g8", "", "", "", "", "", "h7"}},
    {"pawn on d2", PAWN_TABLE, "d2", {"", "c1", "", "c3", "d3 d4", "e3", "", "e1", "d1"}},
    {"pawn on d7", PAWN_TABLE, "d7", {"", "c6", "", "c8", "d8", "e8", "", "e6", "d6 d5"}},
    {"pawn on d1", PAWN_TABLE, "d1", {"", "", "", "", "d2", "", "", "", ""}},
    {"pawn on d8", PAWN_TABLE, "d8", {"", "", "", "", "", "", "", "", "d7"}},
    {"pawn on the a-file", PAWN_TABLE, "a4", {"", "", "", "", "a5", "b5", "", "b3", "a3"}},
    {"pawn on the h-file", PAWN_TABLE, "h4", {"", "g3", "", "g5", "h5", "", "", "", "h3"}},
    {"queen in the corner",
     QUEEN_TABLE,
     "h8",
     {"", "g7 f6 e5 d4 c3 b2 a1", "g8 f8 e8 d8 c8 b8 a8", "", "", "", "", "", "h7 h6 h5 h4 h3 h2 h1"}},
    {"rook keeps the orthogonal slots",
     ROOK_TABLE,
     "b2",
     {"", "", "a2", "", "b3 b4 b5 b6 b7 b8", "", "c2 d2 e2 f2 g2 h2", "", "b1"}},
    {"bishop keeps the diagonal slots",
     BISHOP_TABLE,
     "b2",
     {"", "a1", "", "a3", "", "c3 d4 e5 f6 g7 h8", "", "c1", ""}},
};

// Comparing the joined text checks count, squares and order at once; an empty string demands an
// empty slot.
TEST(MoveTables, TargetsNearestFirst) {
    for (const RayCase& c : kRayCases) {
        SCOPED_TRACE(c.name);
        for (int slot = 0; slot < RAY_SLOTS; ++slot)
            EXPECT_EQ(ray_text(c.table, c.square, slot), c.slots[slot]) << slot;
    }
}

// Sum of the counts over every square: king 4 corners x3 + 24 edges x5 + 36 inner x8
// = 420, plus the four castling steps; knight 336; pawn 2 x 48 pushes from ranks 2-7
// + 2 x 8 from ranks 1 and 8 + 16 double pushes + 4 x 42 captures = 296; rook 64 x 14;
// bishop 560; queen = rook + bishop.
TEST(MoveTables, HoldEveryTargetOnce) {
    ensure_engine_initialised();
    // Indexed by table number: king, queen, rook, bishop, knight, pawn. The queen's 1456 is 896 +
    // 560.
    const int expected[MOVE_TABLE_COUNT] = {424, 1456, 896, 560, 336, 296};
    for (int table = 0; table < MOVE_TABLE_COUNT; ++table) {
        int total = 0;
        for (int file = 0; file < 8; ++file) {
            for (int rank = 0; rank < 8; ++rank) {
                for (int slot = 0; slot < RAY_SLOTS; ++slot) {
                    const Ray& ray = g_move_tables->rays[table][file][rank][slot];
                    // An empty slot must have a null pointer, and a filled one must not.
                    EXPECT_EQ(ray.targets == nullptr, ray.count == 0);
                    if (slot == 0) {
                        EXPECT_TRUE(table == KNIGHT_TABLE || ray.count == 0);  // jumps only for the knight
                    }
                    total += ray.count;
                }
            }
        }
        EXPECT_EQ(total, expected[table]) << "table " << table;
    }
    // The six totals add up to 3968, and the build must use the target storage exactly, with no
    // room left over.
    EXPECT_EQ(g_move_tables->targets_used, MOVE_TABLE_TARGETS);
}

TEST(MoveTables, ExhaustedStorageAndRebuild) {
    ensure_engine_initialised();
    MoveTables* tables = g_move_tables;
    // Leaves room for a single target. A queen on d4 needs 27, so its build must report failure.
    tables->targets_used = MOVE_TABLE_TARGETS - 1;
    EXPECT_FALSE(build_move_table(QUEEN_TABLE, 3, 3));
    EXPECT_TRUE(build_move_table(PAWN_TABLE, 0, 0));  // a1: one push target still fits
    // A full rebuild has to start counting from zero again; carrying on from the spoiled counter
    // would run out of room.
    EXPECT_TRUE(build_move_tables());
    EXPECT_EQ(g_move_tables, tables);  // built again in place, never reallocated
    EXPECT_EQ(g_move_tables->targets_used, MOVE_TABLE_TARGETS);
    EXPECT_EQ(ray_text(QUEEN_TABLE, "h8", 1), "g7 f6 e5 d4 c3 b2 a1");
}

struct OffsetCase {
    const char* from;
    int file_step;
    int rank_step;
    Square expected;
};

// A square keeps its file in the high hex digit and its rank in the low one, both from 0. From d4
// (0x33), one file and two ranks on give 0x45, e6; b1 plus seven files would be file 8, off the
// board.
const OffsetCase kOffsetCases[] = {
    {"h8", 1, 0, NO_SQUARE}, {"a1", 0, -1, NO_SQUARE}, {"a1", -1, 0, NO_SQUARE},
    {"e1", -2, 0, 0x20},     {"d4", 1, 2, 0x45},       {"b1", 7, 0, NO_SQUARE},
};

TEST(OffsetSquare, StaysOnTheBoard) {
    for (const OffsetCase& c : kOffsetCases) {
        EXPECT_EQ(offset_square(sq(c.from), c.file_step, c.rank_step), c.expected) << c.from;
    }
}

}  // namespace
