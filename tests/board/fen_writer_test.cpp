// FEN text written back from a Position: the fields a reader needs, and the
// reader takes it back to the same position.
#include "board/fen_writer.h"

#include <gtest/gtest.h>

#include <cstring>

#include "board/fen.h"
#include "test_support.h"

namespace {

struct WriteCase {
    const char* name;
    const char* fen;
    const char* written;  // the engine keeps no move number: the last field is always 1
};

constexpr WriteCase kWriteCases[] = {
    {"start position", START_FEN, START_FEN},
    {"castling rights in part, Black to move", "r3k2r/8/8/8/8/8/8/R3K2R b Kq - 3 20",
     "r3k2r/8/8/8/8/8/8/R3K2R b Kq - 3 1"},
    {"no castling, a half-move clock", "8/8/8/8/8/8/8/K6k w - - 37 80", "8/8/8/8/8/8/8/K6k w - - 37 1"},
    {"en-passant square", "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
     "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 1"},
    {"gaps of every length", "4k2n/Q7/8/8/8/8/6p1/4K2B w - - 0 1", "4k2n/Q7/8/8/8/8/6p1/4K2B w - - 0 1"},
};

TEST(FenWriter, WritesEveryField) {
    for (const WriteCase& c : kWriteCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fen_text(position_from(c.fen)), c.written);
    }
}

// Every position of the move trees, written and read back, has the same board,
// side, castling rights and en-passant square.
TEST(FenWriter, ReadsBackToTheSamePosition) {
    for (const MoveTreeCase& c : kMoveTreeCases) {
        SCOPED_TRACE(c.name);
        walk_move_tree(position_from(c.fen), kSanitized ? 2 : 3, [](const Position&, const Move&, const Position& after) {
            Position read = {};
            const std::string text = fen_text(after);
            ASSERT_TRUE(parse_fen(text.c_str(), &read)) << text;
            EXPECT_EQ(std::memcmp(read.board, after.board, sizeof read.board), 0) << text;
            EXPECT_EQ(read.state, after.state) << text;
            EXPECT_EQ(read.ep_square, after.ep_square) << text;
        });
    }
}

}  // namespace
