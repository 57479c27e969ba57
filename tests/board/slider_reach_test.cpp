#include "board/slider_reach.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

#include "test_support.h"

namespace {

constexpr int index_of(const char* text) { return (text[0] - 'a') * 8 + (text[1] - '1'); }

// Squares written as names separated by blanks.
SquareSet squares(const char* names) {
    SquareSet set = 0;
    for (const char* s = names; s[0] != '\0'; s += s[2] == ' ' ? 3 : 2) set |= SquareSet{1} << index_of(s);
    return set;
}

struct ReachCase {
    const char* name;
    const char* from;
    const char* occupied;
    const char* straight;
    const char* diagonal;
};

// The walk itself, held to reaches worked out by hand: the first piece on a
// line is reached and stops it, the board's edge stops it too.
const ReachCase kReachCases[] = {
    {"empty board from a corner", "a1", "",
     "a2 a3 a4 a5 a6 a7 a8 b1 c1 d1 e1 f1 g1 h1", "b2 c3 d4 e5 f6 g7 h8"},
    {"blockers next to the square", "d4", "d5 d3 c4 e4 c5 e5 c3 e3", "d5 d3 c4 e4", "c5 e5 c3 e3"},
    {"blockers further out", "e4", "e7 b4 g6 c2 h1", "e5 e6 e7 e3 e2 e1 d4 c4 b4 f4 g4 h4",
     "f5 g6 d5 c6 b7 a8 f3 g2 h1 d3 c2"},
    {"on the edge with a piece on the last square", "h5", "h8 a5", "h6 h7 h8 h4 h3 h2 h1 g5 f5 e5 d5 c5 b5 a5",
     "g6 f7 e8 g4 f3 e2 d1"},
};

TEST(SliderReach, TheWalkFollowsEachLineToTheFirstPiece) {
    for (const ReachCase& c : kReachCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(walked_reach(index_of(c.from), squares(c.occupied), false), squares(c.straight));
        EXPECT_EQ(walked_reach(index_of(c.from), squares(c.occupied), true), squares(c.diagonal));
    }
}

// The tables answer as the walk does for every pattern of blockers on every
// square, with pieces beside the lines and on their last squares thrown in,
// which the tables must leave out of the index.
TEST(SliderReach, TheTablesAnswerAsTheWalkForEveryPatternOfBlockers) {
    ensure_engine_initialised();
    std::uint64_t noise = 0x2545F4914F6CDD1D;
    long wrong = 0;
    for (int from = 0; from < 64; ++from) {
        for (const bool diagonal : {false, true}) {
            const SliderSquare& square = diagonal ? g_slider_tables->bishop[from] : g_slider_tables->rook[from];
            SquareSet pattern = 0;
            do {
                noise ^= noise << 13;
                noise ^= noise >> 7;
                noise ^= noise << 17;
                const SquareSet occupied = pattern | (noise & ~square.blockers);
                const SquareSet reach = diagonal ? diagonal_reach(from, occupied) : straight_reach(from, occupied);
                wrong += reach != walked_reach(from, occupied, diagonal);
                pattern = (pattern - square.blockers) & square.blockers;
            } while (pattern != 0);
            EXPECT_EQ(std::popcount(square.blockers), 64 - square.shift);
        }
        EXPECT_EQ(queen_reach(from, 0), walked_reach(from, 0, false) | walked_reach(from, 0, true));
    }
    EXPECT_EQ(wrong, 0);
}

}  // namespace
