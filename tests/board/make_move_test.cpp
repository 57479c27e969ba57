/*
 * Checks that make_move updates a Position in place and keeps its parts in step: the board, the
 * piece lists with their king slots, the castling rights, the en-passant square, the side to move
 * and the half-move clock. Single cases set up a FEN, look the move up among the legal ones, play
 * it and compare the fields. The last test instead plays whole move trees and checks after each
 * move that lists and board still agree. Slot numbers in the expectations follow the order in
 * which the FEN is read, from a8 to h1.
 */
#include "board/make_move.h"

#include <gtest/gtest.h>

#include <string>

#include "board/fen.h"
#include "test_support.h"

namespace {

constexpr Square sq(const char* text) { return square_from_text(text[0], text[1]); }

// The move text is looked up in the position as it stands before the move, since make_move
// overwrites that same object.
Position after(const char* fen, const char* move) {
    Position pos = position_from(fen);
    make_move(legal_move(pos, move), pos);
    return pos;
}

// Returns the lowest slot that holds the square, or -1. The consistency check relies on the lowest
// one being returned to find a square listed twice.
int slot_of(const Square* list, Square s) {
    for (int i = 0; i < 16; ++i) {
        if (list[i] == s) return i;
    }
    return -1;
}

TEST(MakeMove, DoublePushesSetTheSquarePassedOver) {
    Position pos = after(START_FEN, "e2e4");
    EXPECT_EQ(pos.ep_square, sq("e3"));
    EXPECT_EQ(side_to_move(pos), BLACK);
    EXPECT_EQ(pos.halfmove_clock, 0);
    EXPECT_EQ(pos.white_list[4], sq("e4"));  // the slot that held e2
    EXPECT_EQ(piece_on(pos, sq("e4")), WHITE | PAWN);
    EXPECT_EQ(piece_on(pos, sq("e2")), 0);
    make_move(legal_move(pos, "e7e5"), pos);
    EXPECT_EQ(pos.ep_square, sq("e6"));
    EXPECT_EQ(side_to_move(pos), WHITE);
    // Neither pawn push touches a king or a rook, so all four castling rights are still there.
    EXPECT_EQ(pos.state & 15, 15);
}

TEST(MakeMove, QuietKnightMove) {
    const Position pos = after(START_FEN, "g1f3");
    EXPECT_EQ(pos.halfmove_clock, 1);
    EXPECT_EQ(pos.ep_square, NO_SQUARE);
    EXPECT_EQ(pos.state, BLACK | 15);
    // The eight pawns hold slots 0 to 7 and a1 to f1 hold 8 to 13, so the g1 knight is slot 14 and
    // keeps it when it moves.
    EXPECT_EQ(pos.white_list[14], sq("f3"));
}

// The starting FEN has e3 set, so this fails if a move leaves the old square standing and lets a
// later pawn capture en passant too late.
TEST(MakeMove, SinglePushClearsTheEnPassantSquare) {
    const Position pos = after("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", "a7a6");
    EXPECT_EQ(pos.ep_square, NO_SQUARE);
}

TEST(MakeMove, EnPassantRemovesThePawnBeside) {
    // Black list: e8 king 0, d5 pawn 1.
    const Position pos = after("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6");
    EXPECT_EQ(piece_on(pos, sq("d5")), 0);
    // The victim stands on d5, not on the target square d6, so its slot must be found from the
    // pawn's own square. The slot is emptied and the list is not closed up.
    EXPECT_EQ(pos.black_list[1], NO_SQUARE);
    EXPECT_EQ(piece_on(pos, sq("d6")), WHITE | PAWN);
    EXPECT_EQ(piece_on(pos, sq("e5")), 0);
    EXPECT_EQ(pos.white_list[0], sq("d6"));
    EXPECT_EQ(pos.ep_square, NO_SQUARE);
}

struct CastlingCase {
    const char* move;
    const char* king_to;
    const char* rook_from;
    const char* rook_to;
    // Castling uses up both rights of the side that castles, whichever wing it chose, and leaves
    // the opponent's two alone.
    std::uint8_t rights_left;
};

const CastlingCase kCastlingCases[] = {
    {"e1g1", "g1", "h1", "f1", CASTLE_BK | CASTLE_BQ},
    {"e1c1", "c1", "a1", "d1", CASTLE_BK | CASTLE_BQ},
    {"e8g8", "g8", "h8", "f8", CASTLE_WK | CASTLE_WQ},
    {"e8c8", "c8", "a8", "d8", CASTLE_WK | CASTLE_WQ},
};

TEST(MakeMove, CastlingMovesTheRookToo) {
    for (const CastlingCase& c : kCastlingCases) {
        SCOPED_TRACE(c.move);
        // The second character of the move is the rank the king starts from: 1 for White, 8 for
        // Black.
        const bool white = c.move[1] == '1';
        const std::string fen = std::string("r3k2r/8/8/8/8/8/8/R3K2R ") + (white ? "w" : "b") + " KQkq - 0 1";
        const Position before = position_from(fen.c_str());
        const Square* list_before = white ? before.white_list : before.black_list;
        // Found before the move, because the rook must keep its slot. In White's list a1, e1 and
        // h1 are slots 0, 1 and 2, so after e1g1 slot 2 must hold f1.
        const int rook_slot = slot_of(list_before, sq(c.rook_from));
        const Position pos = after(fen.c_str(), c.move);
        const Square* list = white ? pos.white_list : pos.black_list;
        const int king_slot = white ? pos.white_king_slot : pos.black_king_slot;
        EXPECT_EQ(list[king_slot], sq(c.king_to));
        EXPECT_EQ(list[rook_slot], sq(c.rook_to));
        EXPECT_EQ(kind_of(piece_on(pos, sq(c.king_to))), KING);
        EXPECT_EQ(kind_of(piece_on(pos, sq(c.rook_to))), ROOK);
        EXPECT_EQ(piece_on(pos, sq(c.rook_from)), 0);
        EXPECT_EQ(piece_on(pos, white ? sq("e1") : sq("e8")), 0);
        EXPECT_EQ(pos.state & 15, c.rights_left);
    }
}

// The right alone makes e1g1 available here, with h1 empty. No rook may then appear on f1, and the
// right is still used up.
TEST(MakeMove, CastlingWithoutTheRookMovesTheKingAlone) {
    const Position pos = after("4k3/8/8/8/8/8/8/4K3 w K - 0 1", "e1g1");
    EXPECT_EQ(piece_on(pos, sq("g1")), WHITE | KING);
    EXPECT_EQ(piece_on(pos, sq("f1")), 0);
    EXPECT_EQ(pos.white_list[0], sq("g1"));
    EXPECT_EQ(pos.state & 15, 0);
}

TEST(MakeMove, PromotionKeepsTheSlotAndTakesTheRanksColour) {
    const Position white = after("k7/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8n");
    // The literal pins the stored piece code itself, colour and kind together, and so does the one
    // for the black queen below.
    EXPECT_EQ(piece_on(white, sq("e8")), 0x15);
    EXPECT_EQ(white.white_list[0], sq("e8"));
    EXPECT_EQ(piece_on(white, sq("e7")), 0);
    const Position black = after("4k3/8/8/8/8/8/3p4/K7 b - - 0 1", "d2d1q");
    EXPECT_EQ(piece_on(black, sq("d1")), 0x22);
    // The king on e8 is read first and has slot 0, so the pawn from d2 is slot 1 and the new queen
    // stays there.
    EXPECT_EQ(black.black_list[1], sq("d1"));
}

TEST(MakeMove, PromotionByCapture) {
    // Black list: a8 rook 0, e8 king 1.
    const Position pos = after("r3k3/1P6/8/8/8/8/8/4K3 w q - 3 1", "b7a8q");
    EXPECT_EQ(piece_on(pos, sq("a8")), WHITE | QUEEN);
    EXPECT_EQ(pos.black_list[0], NO_SQUARE);
    EXPECT_EQ(pos.state & 15, 0);  // the a8 rook is gone, and with it Black's queen-side right
    EXPECT_EQ(pos.halfmove_clock, 0);
}

struct RightsCase {
    const char* name;
    const char* fen;
    const char* move;
    std::uint8_t rights_left;
};

// A right goes when a king leaves its home square, a rook leaves its corner or a rook is taken
// there. Both piece and square matter: a bishop taking a rook on h8 leaves Black CASTLE_BQ, but
// taking a knight there leaves both rights. A rook moving from a2 or a king from d2 changes
// nothing, even where the rights do not fit the position.
const RightsCase kRightsCases[] = {
    {"rook taken on h8", "r3k2r/8/8/8/8/8/1B6/4K3 w kq - 0 1", "b2h8", CASTLE_BQ},
    {"knight taken on h8", "r3k2n/8/8/8/8/8/1B6/4K3 w kq - 0 1", "b2h8", CASTLE_BK | CASTLE_BQ},
    {"rook taken on a1", "4k3/8/8/8/8/8/1b6/R3K2R b KQ - 0 1", "b2a1", CASTLE_WK},
    {"rook leaves a1", "4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "a1a2", CASTLE_WK},
    {"rook leaves h1", "4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "h1h2", CASTLE_WQ},
    {"rook leaves h8", "r3k2r/8/8/8/8/8/8/4K3 b kq - 0 1", "h8h7", CASTLE_BQ},
    {"rook from a non-corner square", "4k3/8/8/8/8/8/R7/R3K3 w Q - 0 1", "a2b2", CASTLE_WQ},
    {"king leaves e1", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1e2", CASTLE_BK | CASTLE_BQ},
    {"king leaves e8", "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8d8", CASTLE_WK | CASTLE_WQ},
    {"king from another square", "4k3/8/8/8/8/8/3K4/R6R w KQ - 0 1", "d2d3", CASTLE_WK | CASTLE_WQ},
};

TEST(MakeMove, CastlingRights) {
    for (const RightsCase& c : kRightsCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(after(c.fen, c.move).state & 15, c.rights_left);
    }
}

struct ClockCase {
    const char* name;
    const char* move;
    int clock;
};

// From "4k3/8/5n2/8/8/8/1B6/K7 w - - 10 1".
const ClockCase kClockCases[] = {
    {"bishop takes", "b2f6", 0},
    {"quiet bishop move", "b2c3", 11},
    {"quiet king move", "a1a2", 11},
};

TEST(MakeMove, HalfmoveClock) {
    for (const ClockCase& c : kClockCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(after("4k3/8/5n2/8/8/8/1B6/K7 w - - 10 1", c.move).halfmove_clock, c.clock);
    }
    Position pos = position_from("4k3/8/5n2/8/8/8/1B6/K7 w - - 10 1");
    // Set by hand because a FEN clock is read to two digits at most. The quiet king move then adds
    // one to 255.
    pos.halfmove_clock = 255;
    make_move(legal_move(pos, "a1a2"), pos);
    EXPECT_EQ(pos.halfmove_clock, 0);  // eight bits, wrapping
}

// Every piece on the board has exactly one slot in its colour's list and every
// occupied slot holds a square with a piece of that colour; the king slots hold kings.
void expect_consistent(const Position& pos) {
    int listed = 0;
    for (int colour = 0; colour < 2; ++colour) {
        const Square* list = colour == 0 ? pos.white_list : pos.black_list;
        const std::uint8_t side = colour == 0 ? WHITE : BLACK;
        for (int i = 0; i < 16; ++i) {
            if (list[i] == NO_SQUARE) continue;
            ++listed;
            ASSERT_EQ(colour_of(piece_on(pos, list[i])), side) << "slot " << i;
            // If two slots hold the same square, the search stops at the lower one and the higher
            // slot fails here.
            ASSERT_EQ(slot_of(list, list[i]), i);
        }
    }
    int on_board = 0;
    for (const Piece p : pos.board) on_board += p != 0;
    // The loop above shows that listed squares hold pieces; equal counts show that no piece on the
    // board lacks a slot.
    ASSERT_EQ(listed, on_board);
    ASSERT_EQ(piece_on(pos, pos.white_list[pos.white_king_slot]), WHITE | KING);
    ASSERT_EQ(piece_on(pos, pos.black_list[pos.black_king_slot]), BLACK | KING);
}

void walk(const Position& pos, int depth) {
    expect_consistent(pos);
    // A failed ASSERT only returns from expect_consistent, so the walk has to look for the failure
    // itself or it would go on down a broken position.
    if (depth == 0 || ::testing::Test::HasFatalFailure()) return;
    MoveList list;
    generate_legal_moves(pos, list);
    for (int i = 0; i < list.count; ++i) {
        // Each move is played on a fresh copy, as make_move changes its argument and the next move
        // needs the parent unchanged.
        Position child = pos;
        make_move(list.entries[i], child);
        EXPECT_EQ(side_to_move(child), opponent_of(side_to_move(pos)));
        walk(child, depth - 1);
    }
}

// Positions rich in castling, en passant and promotions, walked three plies deep.
TEST(MakeMove, KeepsListsAndBoardInStep) {
    walk(position_from("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"), 3);
    // Black's pawn on b2 can take the rook on a1 and promote, a capture, a promotion and a corner
    // square in one move.
    walk(position_from("r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1"), 3);
    walk(position_from("8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1"), 3);
}

}  // namespace
