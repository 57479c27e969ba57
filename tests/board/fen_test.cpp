/*
 * Checks how parse_fen turns FEN text into a Position: which texts it takes, that a refusal leaves
 * the target as it was, and what lands in the board, the two piece lists, the state, the
 * en-passant square and the half-move clock. Tables of cases drive several of the tests, and
 * SCOPED_TRACE names the row that failed. The tests of parsed content go through one helper that
 * fills a Position with junk, parses into it and returns it by value. Parsing needs the global
 * move tables, so the engine must be initialised before the first call.
 */
#include "board/fen.h"

#include <gtest/gtest.h>

#include <cstring>

#include "board/move_tables.h"
#include "board/movegen.h"
#include "test_support.h"

namespace {

// Reads exactly two characters and needs no terminator after them, so a pointer into a longer
// string such as "a8b8c8" works as well.
constexpr Square sq(const char* text) { return square_from_text(text[0], text[1]); }

struct FenCase {
    const char* name;
    const char* fen;
    // Tells whether the parser takes the text, which is looser than being well-formed FEN: some
    // accepted rows stop early or use another character for a blank.
    bool accepted;
};

// Accepted rows mark how far the parser bends. Text may end after the side letter but not inside
// the castling field, and a rank of nine squares followed by one of seven still fills the board.
// Check depends on the side to move: a white rook on e1 facing the king on e8 passes with Black to
// move and fails with White to move. A rook and a knight may check together, since one knight move
// can uncover the rook, but no single move creates two knight checks. Seventeen white pieces would
// overflow a list of sixteen slots.
const FenCase kFenCases[] = {
    {"start position", START_FEN, true},
    {"after 1. e4", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", true},
    {"ends after the side letter", "4k3/8/8/8/8/8/8/4K3 w", true},
    {"ends with the blank after the castling field", "4k3/8/8/8/8/8/8/4K3 w - ", true},
    {"ends after the en-passant letter", "4k3/8/8/8/8/8/8/4K3 w - e", true},
    {"upper-case side letters", "4k3/8/8/8/8/8/8/4K3 B - - 0 1", true},
    {"any character passes for the blank before castling", "4k3/8/8/8/8/8/8/4K3 w\tKQ - 0 1", true},
    {"an overlong rank wraps onto the next", "4k4/7/8/8/8/8/8/4K3 w - - 0 1", true},
    {"the side to move may be in check", "4k3/8/8/8/8/8/8/4R1K1 b - - 0 1", true},
    {"rook and knight give double check", "4r2k/8/8/8/8/5n2/8/4K3 w - - 0 1", true},
    {"null text", nullptr, false},
    {"empty text", "", false},
    {"nine ranks", "4k3/8/8/8/8/8/8/4K3/8 w - - 0 1", false},
    {"digit 0 in the board", "4k3/8/8/8/8/8/08/4K3 w - - 0 1", false},
    {"digit 9 in the board", "4k3/9/8/8/8/8/8/4K3 w - - 0 1", false},
    {"unknown piece letter", "4k3/8/8/8/8/8/8/4X3 w - - 0 1", false},
    {"tab in the board", "4k3/8/8/8/8/8/8/4K3\tw - - 0 1", false},
    {"no blank after the board", "4k3/8/8/8/8/8/8/4K3", false},
    {"nothing after the blank after the board", "4k3/8/8/8/8/8/8/4K3 ", false},
    {"unknown side letter", "4k3/8/8/8/8/8/8/4K3 x - - 0 1", false},
    {"two blanks before the side letter", "4k3/8/8/8/8/8/8/4K3  w - - 0 1", false},
    {"ends inside the castling field", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq", false},
    {"ends on the blank after the side letter", "4k3/8/8/8/8/8/8/4K3 w ", false},
    {"en-passant square on rank 4", "8/8/8/8/4P3/8/8/k6K b - e4 0 1", false},
    {"en-passant digit off the board", "4k3/8/8/8/8/8/8/4K3 w - e9 0 1", false},
    {"seventeen white pieces", "4k3/8/8/8/8/P7/PPPPPPPP/RNBQKBNR w - - 0 1", false},
    // Positions no game can reach, which would break the engine.
    {"no white king", "4k3/8/8/8/8/8/8/8 w - - 0 1", false},
    {"no black king", "8/8/8/8/8/8/8/4K3 w - - 0 1", false},
    {"two white kings", "4k3/8/8/8/8/8/8/3KK3 w - - 0 1", false},
    {"two black kings", "3kk3/8/8/8/8/8/8/4K3 b - - 0 1", false},
    {"the side not to move in check", "4k3/8/8/8/8/8/8/4R1K1 w - - 0 1", false},
    {"kings side by side", "8/8/8/8/8/8/8/3kK3 w - - 0 1", false},
    {"white pawn on rank 8", "P3k3/8/8/8/8/8/8/4K3 w - - 0 1", false},
    {"white pawn on rank 1", "4k3/8/8/8/8/8/8/P3K3 w - - 0 1", false},
    {"black pawn on rank 1", "4k3/8/8/8/8/8/8/p3K3 w - - 0 1", false},
    {"black pawn on rank 8", "p3k3/8/8/8/8/8/8/4K3 w - - 0 1", false},
    {"two pieces on one square", "k7K/8/8/8/8/8/8/8 w - - 0 1", false},
    {"two knights give check", "4k3/8/8/8/8/3n1n2/8/4K3 w - - 0 1", false},
    {"three pieces give check", "4r2k/8/8/8/8/8/8/r3K2r w - - 0 1", false},
};

TEST(ParseFen, AcceptsAndRejects) {
    // Must come first: without the move tables parse_fen refuses even the start position, and the
    // accepted rows would fail.
    ensure_engine_initialised();
    for (const FenCase& c : kFenCases) {
        SCOPED_TRACE(c.name);
        Position pos = {};
        EXPECT_EQ(parse_fen(c.fen, &pos), c.accepted);
    }
}

TEST(ParseFen, RejectedTextLeavesTheTargetUntouched) {
    ensure_engine_initialised();
    for (const FenCase& c : kFenCases) {
        if (c.accepted) continue;
        SCOPED_TRACE(c.name);
        Position pos;
        // A non-zero pattern shows up a parser that clears the target before it has finished
        // checking the text; a zeroed Position would hide that.
        std::memset(&pos, 0xAB, sizeof pos);
        Position before = pos;
        // Fatal on purpose, because comparing the bytes means nothing once the text has been
        // accepted.
        ASSERT_FALSE(parse_fen(c.fen, &pos));
        EXPECT_EQ(std::memcmp(&pos, &before, sizeof pos), 0);
    }
}

TEST(ParseFen, RefusesWithoutATargetOrTables) {
    ensure_engine_initialised();
    EXPECT_FALSE(parse_fen(START_FEN, nullptr));
    MoveTables* tables = g_move_tables;
    // The tables are a global shared with the other tests in this process. The result is held in a
    // variable so that the pointer is put back before anything is asserted.
    g_move_tables = nullptr;
    Position pos = {};
    const bool accepted = parse_fen(START_FEN, &pos);
    g_move_tables = tables;
    EXPECT_FALSE(accepted);
}

Position parsed(const char* fen) {
    ensure_engine_initialised();
    Position pos;
    std::memset(&pos, 0xAB, sizeof pos);  // every byte must be written
    // ASSERT_TRUE cannot be used in a function that returns a value, so a failed parse is reported
    // and the caller goes on with a Position full of 0xAB.
    EXPECT_TRUE(parse_fen(fen, &pos)) << fen;
    return pos;
}

// FEN runs from a8 to h1, and a piece takes the next free slot of its colour's list as it is read.
// Black's back rank therefore fills slots 0 to 7 and its pawns 8 to 15, while White's pawns on
// rank 2 come before its back rank.
TEST(ParseFen, StartPositionLayout) {
    const Position pos = parsed(START_FEN);
    const char* black_back = "a8b8c8d8e8f8g8h8";
    const char* black_pawns = "a7b7c7d7e7f7g7h7";
    const char* white_pawns = "a2b2c2d2e2f2g2h2";
    const char* white_back = "a1b1c1d1e1f1g1h1";
    for (int i = 0; i < 8; ++i) {
        // Two characters make a square, so i = 4 points at "e8".
        EXPECT_EQ(pos.black_list[i], sq(black_back + 2 * i));
        EXPECT_EQ(pos.black_list[8 + i], sq(black_pawns + 2 * i));
        EXPECT_EQ(pos.white_list[i], sq(white_pawns + 2 * i));
        EXPECT_EQ(pos.white_list[8 + i], sq(white_back + 2 * i));
    }
    EXPECT_EQ(pos.black_king_slot, 4);
    // White's eight pawns are read first, then a1 to d1 take slots 8 to 11, which leaves 12 for
    // the king on e1.
    EXPECT_EQ(pos.white_king_slot, 12);
    // The state holds the side to move together with the castling rights in its low four bits; 15
    // means that all four rights stand.
    EXPECT_EQ(pos.state, WHITE | 15);
    EXPECT_EQ(pos.ep_square, NO_SQUARE);
    EXPECT_EQ(pos.halfmove_clock, 0);
    EXPECT_EQ(piece_on(pos, sq("d1")), WHITE | QUEEN);
    EXPECT_EQ(piece_on(pos, sq("g8")), BLACK | KNIGHT);
    EXPECT_EQ(piece_on(pos, sq("e4")), 0);
}

TEST(ParseFen, SlotsFollowReadingOrder) {
    // Rank 4 is read before rank 2, so the e4 pawn takes white slot 0.
    const Position pos = parsed("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1");
    const char* expected = "e4a2b2c2d2f2g2h2";
    for (int i = 0; i < 8; ++i) EXPECT_EQ(pos.white_list[i], sq(expected + 2 * i));
    // The file sits in the high four bits and the rank in the low four, both counted from zero: e
    // is 4 and rank 3 is 2, giving 0x42.
    EXPECT_EQ(pos.ep_square, 0x42);
    EXPECT_EQ(side_to_move(pos), BLACK);
}

TEST(ParseFen, EmptySlotsAndMissingFields) {
    const Position pos = parsed("4k3/8/8/8/8/8/8/4K3 w");
    EXPECT_EQ(pos.white_list[0], sq("e1"));
    EXPECT_EQ(pos.black_list[0], sq("e8"));
    // Each king took slot 0 of its list. The other slots need a marker of their own, because a
    // plain zero is the square a1.
    for (int i = 1; i < 16; ++i) {
        EXPECT_EQ(pos.white_list[i], NO_SQUARE);
        EXPECT_EQ(pos.black_list[i], NO_SQUARE);
    }
    EXPECT_EQ(pos.state, WHITE);
    EXPECT_EQ(pos.ep_square, NO_SQUARE);
    EXPECT_EQ(pos.halfmove_clock, 0);
    for (int i = 0; i < 64; ++i) {
        if (i == board_index(sq("e1")) || i == board_index(sq("e8"))) continue;
        EXPECT_EQ(pos.board[i], 0) << "board index " << i;
    }
}

struct ClockCase {
    const char* tail;  // after "4k3/8/8/8/8/8/8/4K3 w - "
    int clock;
};

// A digit counts only when another character follows it: "- 9x" gives 9 but "- 7" gives 0. Text
// that is no number also gives 0 and does not get the FEN refused.
const ClockCase kClockCases[] = {
    {"- 0 1", 0}, {"- 7 1", 7}, {"- 42 1", 42}, {"- 123 1", 12},  // only two digits are read
    {"- 7", 0},                                                   // a one-digit clock that ends the text is not read
    {"- 42", 42}, {"- x 1", 0}, {"- 9x", 9},    {"-", 0},
};

TEST(ParseFen, HalfmoveClock) {
    for (const ClockCase& c : kClockCases) {
        SCOPED_TRACE(c.tail);
        const std::string fen = std::string("4k3/8/8/8/8/8/8/4K3 w - ") + c.tail;
        EXPECT_EQ(parsed(fen.c_str()).halfmove_clock, c.clock);
    }
}

struct CastlingCase {
    const char* field;
    std::uint8_t rights;
};

// Order does not matter, and characters that name no right are skipped, as the dash and the x in
// "K-Qxkq" are.
const CastlingCase kCastlingCases[] = {
    {"KQkq", 15}, {"qkQK", 15}, {"K-Qxkq", 15}, {"-", 0}, {"Kq", CASTLE_WK | CASTLE_BQ}, {"kQ", CASTLE_BK | CASTLE_WQ},
};

TEST(ParseFen, CastlingRightsInAnyOrder) {
    for (const CastlingCase& c : kCastlingCases) {
        SCOPED_TRACE(c.field);
        const std::string fen = std::string("r3k2r/8/8/8/8/8/8/R3K2R b ") + c.field + " - 0 1";
        const Position pos = parsed(fen.c_str());
        // The mask takes the side to move out of the state before the rights are compared.
        EXPECT_EQ(pos.state & 15, c.rights);
        EXPECT_EQ(side_to_move(pos), BLACK);
    }
}

TEST(ParseFen, UpperCaseSideLetters) {
    EXPECT_EQ(side_to_move(parsed("4k3/8/8/8/8/8/8/4K3 W - - 0 1")), WHITE);
    EXPECT_EQ(side_to_move(parsed("4k3/8/8/8/8/8/8/4K3 B - - 0 1")), BLACK);
}

struct EnPassantCase {
    const char* name;
    const char* fen;
    // NO_SQUARE here means that the FEN is accepted and its en-passant square dropped, unlike a
    // square on rank 4, for which the whole text is refused.
    Square ep_square;
};

const EnPassantCase kEnPassantCases[] = {
    {"just pushed", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", 0x42},
    {"black just pushed", "4k3/8/8/3Pp3/8/8/8/4K3 w - e6 0 1", 0x45},
    {"kept with no pawn to take", "4k3/8/8/4p3/8/8/8/4K3 w - e6 0 1", 0x45},
    {"wrong rank for the side to move", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e3 0 1", NO_SQUARE},
    {"no pawn behind the square", "4k3/8/8/8/8/8/8/4K3 b - e3 0 1", NO_SQUARE},
    {"the mover's own pawn behind", "4k3/8/8/8/4p3/8/8/4K3 b - e3 0 1", NO_SQUARE},
    {"the square itself occupied", "4k3/8/8/8/3pP3/4N3/8/4K3 b - e3 0 1", NO_SQUARE},
    {"the starting square occupied", "4k3/8/8/8/3pP3/8/4P3/4K3 b - e3 0 1", NO_SQUARE},
    {"upper-case file letter read as its file", "4k3/8/8/3Pp3/8/8/8/4K3 w - E6 0 1", 0x45},
    {"letter beyond h", "4k3/8/8/3Pp3/8/8/8/4K3 w - i6 0 1", NO_SQUARE},
    // Before the push the white pawn on e2 would have attacked the black king on d3.
    {"the side to move was in check before the push", "8/8/8/8/3pP3/3k4/8/4K3 b - e3 0 1", NO_SQUARE},
    // Before the push the a8 bishop would have given check through d5.
    {"a diagonal through the pushed pawn", "b7/8/8/3pP3/8/5K2/8/7k w - d6 0 1", NO_SQUARE},
};

// The square stays only if the push could just have happened: its rank fits the side to move, the
// opponent's pawn stands in front of it, the square and the pawn's starting square are empty, and
// the side to move was not in check with the pawn put back. No pawn needs to be able to capture.
TEST(ParseFen, EnPassantSquareOnlyAfterAPossibleDoublePush) {
    for (const EnPassantCase& c : kEnPassantCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parsed(c.fen).ep_square, c.ep_square);
    }
}

// Left in, the bishop's square would let e5 take on d6 and leave the king in check.
TEST(ParseFen, DroppedSquareOffersNoIllegalCapture) {
    MoveList list;
    generate_legal_moves(parsed("b7/8/8/3pP3/8/5K2/8/7k w - d6 0 1"), list);
    // White has just a king on f3 and a pawn on e5, so a move to d6 could only be the en-passant
    // capture.
    for (int i = 0; i < list.count; ++i) EXPECT_NE(list.entries[i].to, sq("d6"));
}

TEST(SquareFromText, PacksFileAndRank) {
    EXPECT_EQ(square_from_text('a', '1'), 0x00);
    EXPECT_EQ(square_from_text('e', '3'), 0x42);
    EXPECT_EQ(square_from_text('h', '8'), 0x77);
    EXPECT_EQ(square_from_text('E', '6'), 0x45);  // only the low bits of the letter count
    // The mask 0x88 finds squares off the board: i is file 8 and sets 0x80, and the digit 9 is
    // rank index 8 and sets 0x08.
    EXPECT_NE(square_from_text('i', '1') & 0x88, 0);
    EXPECT_NE(square_from_text('a', '9') & 0x88, 0);
}

}  // namespace
