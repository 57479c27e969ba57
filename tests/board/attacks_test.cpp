/*
 * Checks the board's questions about kings and attacks: which pieces give check, whether a square
 * is attacked, which pieces are pinned, whether an en passant capture bares the king, and whether
 * a move gives check. Most tests run a table of hand-worked positions, each read from FEN and
 * traced by name, so a failure points at its row. Further tests compare two ways of getting the
 * same answer, over the positions of these tables or over whole move trees. Directions are slot
 * numbers from 1 to 8, and opposite directions lie four apart.
 */
#include "board/attacks.h"

#include <gtest/gtest.h>

#include <vector>

#include "board/fen.h"
#include "board/make_move.h"
#include "board/move_tables.h"
#include "board/movegen.h"
#include "test_support.h"

namespace {

// Reads exactly two characters, file then rank, so a null or shorter text must be kept away from
// it by the caller.
constexpr Square sq(const char* text) { return square_from_text(text[0], text[1]); }

// The king's square is looked up through the side's piece list, at the slot the Position keeps for
// that king.
Square mover_king(const Position& pos) {
    return white_to_move(pos) ? pos.white_list[pos.white_king_slot] : pos.black_list[pos.black_king_slot];
}

// The expected answer of find_checkers, field by field. With a count of 0 the direction and square
// fields are not looked at.
struct CheckCase {
    const char* name;
    const char* fen;
    int count;
    int first_dir;
    const char* first;
    int second_dir;
    const char* second;  // nullptr: no second checker recorded
};

// Directions are seen from the king: from e2 to e8 is 4, from d2 to b4 is 3, from e1 to h1 is 6
// and from h8 to g7 is 1. Knights and pawns are recorded with direction 0. With a rook on e8 and a
// knight on f3 the rook must come first, so the expected order is part of the test.
const CheckCase kCheckCases[] = {
    {"rook up the file", "4r2k/8/8/8/8/8/4K3/8 w - - 0 1", 1, 4, "e8", 0, nullptr},
    {"bishop on the diagonal", "7k/8/8/8/1b6/8/3K4/8 w - - 0 1", 1, 3, "b4", 0, nullptr},
    {"rook and knight", "4r2k/8/8/8/8/5n2/8/4K3 w - - 0 1", 2, 4, "e8", 0, "f3"},
    // Slot 4 (the file) is walked before slot 6 (the rank).
    {"two rooks", "4r2k/8/8/8/8/8/8/4K2r w - - 0 1", 2, 4, "e8", 6, "h1"},
    {"white pawn checks the black king", "8/8/8/3k4/4P3/8/8/K7 b - - 0 1", 1, 0, "e4", 0, nullptr},
    {"black pawn checks the white king", "7k/8/8/8/8/8/3p4/4K3 w - - 0 1", 1, 0, "d2", 0, nullptr},
    {"queen next to the king", "7k/6Q1/8/8/8/8/8/K7 b - - 0 1", 1, 1, "g7", 0, nullptr},
    {"a blocked rook gives no check", "4r2k/4n3/8/8/8/8/8/4K3 w - - 0 1", 0, 0, nullptr, 0, nullptr},
    {"a black pawn behind the king gives no check", "7k/8/8/8/8/4K3/3p4/8 w - - 0 1", 0, 0, nullptr, 0, nullptr},
};

TEST(FindCheckers, PacksTheCheckersInWalkOrder) {
    for (const CheckCase& c : kCheckCases) {
        SCOPED_TRACE(c.name);
        const Position pos = position_from(c.fen);
        const CheckInfo ci = find_checkers(pos, mover_king(pos));
        EXPECT_EQ(checker_count(ci), c.count);
        // Without a checker the whole packed value must be 0, which is what lets callers test it
        // against zero. Leaving here also keeps the null text in first away from sq.
        if (c.count == 0) {
            EXPECT_EQ(ci, 0u);
            continue;
        }
        EXPECT_EQ(first_dir(ci), c.first_dir);
        EXPECT_EQ(first_square(ci), sq(c.first));
        EXPECT_EQ(second_dir(ci), c.second_dir);
        // In a single check both second fields must read 0, not leftovers; the null test comes
        // first because sq would read through the pointer.
        EXPECT_EQ(second_square(ci), c.second == nullptr ? 0 : sq(c.second));
        // All packed fields must fit below bit 28; a stray higher bit would escape the field
        // readers above.
        EXPECT_EQ(ci >> 28, 0u);
    }
}

// Two knights cannot give check together in a game, so the reader refuses this
// position; put on the board by hand it shows that only the first knight is recorded.
TEST(FindCheckers, StopsAtTheFirstKnight) {
    Position pos = position_from("7k/8/8/8/8/3n4/8/4K3 w - - 0 1");
    // The second knight is written to the board array alone; the piece lists stay as the reader
    // built them.
    pos.board[board_index(sq("f3"))] = BLACK | KNIGHT;
    const CheckInfo ci = find_checkers(pos, sq("e1"));
    EXPECT_EQ(checker_count(ci), 1);
    EXPECT_EQ(first_dir(ci), 0);
    // Both knights are a jump away from e1, so this also fixes which of the two is met first: d3,
    // not f3.
    EXPECT_EQ(first_square(ci), sq("d3"));
}

// The attacking side is the one not to move, so the side letter in the FEN decides whose pieces
// count.
struct AttackCase {
    const char* name;
    const char* fen;
    const char* square;
    bool attacked;
};

// The answers hold for the board as it stands, with the king as a blocker. With the king on e2 and
// a rook on e8, e1 is not attacked, although the rook would reach it once the king had stepped
// back there.
const AttackCase kAttackCases[] = {
    {"rook attacks down its file", "4r2k/8/8/8/8/8/8/4K3 w - - 0 1", "e2", true},
    {"rook does not attack off its lines", "4r2k/8/8/8/8/8/8/4K3 w - - 0 1", "d1", false},
    {"the king itself blocks the file", "4r2k/8/8/8/8/8/4K3/8 w - - 0 1", "e1", false},
    {"black pawn attacks down-left", "7k/8/8/3p4/8/8/8/K7 w - - 0 1", "c4", true},
    {"black pawn attacks down-right", "7k/8/8/3p4/8/8/8/K7 w - - 0 1", "e4", true},
    {"black pawn does not attack ahead", "7k/8/8/3p4/8/8/8/K7 w - - 0 1", "d4", false},
    {"black pawn does not attack backwards", "7k/8/8/3p4/8/8/8/K7 w - - 0 1", "c6", false},
    {"white pawn attacks up-left", "7k/8/8/8/3P4/8/8/K7 b - - 0 1", "c5", true},
    {"white pawn does not attack backwards", "7k/8/8/8/3P4/8/8/K7 b - - 0 1", "e3", false},
    {"rook behind its own knight", "4r2k/4n3/8/8/8/8/8/K7 w - - 0 1", "e1", false},
    {"rook behind an enemy knight", "4r2k/4N3/8/8/8/8/8/K7 w - - 0 1", "e1", false},
    {"knight jump", "7k/8/8/8/8/3n4/8/K7 w - - 0 1", "e1", true},
    {"knight does not attack along a line", "7k/8/8/8/8/8/3n4/K7 w - - 0 1", "d1", false},
    {"bishop far along its diagonal", "b6k/8/8/8/8/8/8/7K w - - 0 1", "g2", true},
    {"bishop does not attack along a file", "b6k/8/8/8/8/8/8/7K w - - 0 1", "a2", false},
    {"queen along a rank", "7k/8/8/8/q7/8/8/7K w - - 0 1", "h4", true},
    {"king next to the square", "8/8/8/8/8/8/1k6/7K w - - 0 1", "a1", true},
    {"king two squares away", "8/8/8/8/8/8/1k6/7K w - - 0 1", "d2", false},
    {"own pieces do not attack", "7k/8/8/8/8/8/8/R6K w - - 0 1", "a5", false},
};

TEST(SquareAttacked, FollowsTheAttackRule) {
    for (const AttackCase& c : kAttackCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(square_attacked(position_from(c.fen), sq(c.square)), c.attacked);
    }
}

// A pinned piece may still move both ways along the line to its king, so a pin leaves a pair of
// opposite slots open, such as 4 and 8 on a file.
struct PinCase {
    const char* name;
    const char* fen;
    const char* square;
    int free_slots[2];  // the two slots left open by a pin; {0, 0} when not pinned
};

// In the first row the king on e1, the pawn on f2 and the bishop on g3 share a diagonal, which
// leaves slots 1 and 5. A second piece between king and rook, or a slider that does not move along
// that line, means no pin.
const PinCase kPinCases[] = {
    {"pawn pinned on a diagonal", "7k/8/8/8/8/6b1/5P2/4K3 w - - 0 1", "f2", {1, 5}},
    {"rook pinned on a file", "7k/4r3/8/8/8/8/4R3/4K3 w - - 0 1", "e2", {4, 8}},
    {"knight pinned on a rank", "7k/8/8/8/8/8/8/r2NK3 w - - 0 1", "d1", {2, 6}},
    {"bishop does not pin along a rank", "7k/8/8/8/8/8/8/b2NK3 w - - 0 1", "d1", {0, 0}},
    {"no line from the king", "7k/8/8/8/8/8/2N5/4K3 w - - 0 1", "c2", {0, 0}},
    {"two pieces on the line", "7k/4r3/8/8/4N3/8/4R3/4K3 w - - 0 1", "e2", {0, 0}},
    {"an enemy piece in front", "7k/4r3/8/8/8/8/4n3/4K3 w - - 0 1", "e2", {0, 0}},
    {"black pinned to its king", "4k3/4n3/8/8/8/8/8/4R2K b - - 0 1", "e7", {4, 8}},
};

TEST(FindPin, ForbidsEverySlotOffThePinLine) {
    for (const PinCase& c : kPinCases) {
        SCOPED_TRACE(c.name);
        // The flags start at zero because find_pin adds to what it is given.
        ForbiddenSlots forbidden = {};
        find_pin(position_from(c.fen), sq(c.square), forbidden);
        // Slot 0 belongs to no pin line, so a 0 in the first place can stand for "not pinned".
        const bool pinned = c.free_slots[0] != 0;
        for (int slot = 0; slot < 9; ++slot) {
            // An unpinned piece must keep all nine slots free; a pinned one loses everything but
            // its pair, slot 0 included.
            const bool free = !pinned || slot == c.free_slots[0] || slot == c.free_slots[1];
            EXPECT_EQ(forbidden[slot] != 0, !free) << "slot " << slot;
        }
    }
}

TEST(FindPin, NeverClearsAFlag) {
    ForbiddenSlots forbidden = {0, 0, 0, 0, 1, 0, 0, 0, 1};
    find_pin(position_from("7k/8/8/8/8/6b1/5P2/4K3 w - - 0 1"), sq("f2"), forbidden);
    EXPECT_NE(forbidden[4], 0);  // pushes were already forbidden and stay so
    EXPECT_NE(forbidden[8], 0);
    EXPECT_EQ(forbidden[1], 0);
    EXPECT_EQ(forbidden[5], 0);
    // The same array goes in again, now for a piece with no line to its king: finding no pin must
    // not wipe the flags already there.
    find_pin(position_from("7k/8/8/8/8/8/2N5/4K3 w - - 0 1"), sq("c2"), forbidden);
    EXPECT_NE(forbidden[4], 0);
}

// The pawn field names the capturing pawn's square; the pawn to be taken follows from the en
// passant square in the FEN.
struct ExposeCase {
    const char* name;
    const char* fen;
    const char* pawn;
    bool exposes;
};

// En passant empties two squares of one rank at once. With the king on a5, pawns on d5 and e5 and
// a rook on h5, each pawn shields the king behind the other, so neither is pinned alone; after d5
// takes on e6 both are gone and the rook sees a5.
const ExposeCase kExposeCases[] = {
    {"rook behind both pawns", "7k/8/8/K2Pp2r/8/8/8/8 w - e6 0 1", "d5", true},
    {"nothing behind", "7k/8/8/K2Pp3/8/8/8/8 w - e6 0 1", "d5", false},
    {"own rook behind", "6k1/8/8/K2Pp2R/8/8/8/8 w - e6 0 1", "d5", false},
    {"enemy knight between pawns and rook", "7k/8/8/K2Pp1nr/8/8/8/8 w - e6 0 1", "d5", false},
    {"own knight between king and pawns", "7k/8/8/KN1Pp2r/8/8/8/8 w - e6 0 1", "d5", false},
    {"queen on the king's left", "7k/8/8/q3pP1K/8/8/8/8 w - e6 0 1", "f5", true},
    {"black captures toward a white queen", "7K/8/8/8/k2pP2Q/8/8/8 b - e3 0 1", "d4", true},
    {"black queen is not an enemy of Black", "K7/8/8/8/k2pP2q/8/8/8 b - e3 0 1", "d4", false},
    {"king on another rank", "7k/8/8/3Pp2r/8/8/8/K7 w - e6 0 1", "d5", false},
};

TEST(EpExposesKing, LooksOnlyAlongTheRankOfBothPawns) {
    for (const ExposeCase& c : kExposeCases) {
        SCOPED_TRACE(c.name);
        const Position pos = position_from(c.fen);
        // A row makes sense only if the reader kept the en passant square; the assertion ends the
        // test at once if it did not.
        ASSERT_NE(pos.ep_square, NO_SQUARE);
        EXPECT_EQ(ep_exposes_king(pos, sq(c.pawn)), c.exposes);
    }
}

// The one-pass answer must agree with the two questions it stands in for, piece by
// piece, on every position above.
TEST(FindKingExposure, AgreesWithFindCheckersAndFindPin) {
    std::vector<const char*> fens;
    for (const CheckCase& c : kCheckCases) fens.push_back(c.fen);
    for (const PinCase& c : kPinCases) fens.push_back(c.fen);
    for (const ExposeCase& c : kExposeCases) fens.push_back(c.fen);
    fens.push_back("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
    fens.push_back("4k3/4r3/8/8/1b6/8/3PR3/4K3 w - - 0 1");  // two pins at once
    for (const char* fen : fens) {
        SCOPED_TRACE(fen);
        const Position pos = position_from(fen);
        KingExposure exposure;
        find_king_exposure(pos, mover_king(pos), exposure);
        EXPECT_EQ(exposure.in_check, find_checkers(pos, mover_king(pos)) != 0);
        const Square* own = white_to_move(pos) ? pos.white_list : pos.black_list;
        for (int i = 0; i < 16; ++i) {
            // Empty list entries carry NO_SQUARE and must be skipped before they are used as a
            // square; the king cannot be pinned to itself.
            if (own[i] == NO_SQUARE || own[i] == mover_king(pos)) continue;
            ForbiddenSlots forbidden = {};
            find_pin(pos, own[i], forbidden);
            const int index = board_index(own[i]);
            // The pinned set has one bit for each board index, not for each Square value, hence
            // the conversion above.
            const bool pinned = (exposure.pinned >> index & 1) != 0;
            // A pin always forbids slot 0, as the pin table above demands, so that one flag tells
            // whether find_pin found a pin.
            ASSERT_EQ(pinned, forbidden[0] != 0) << "slot " << i;
            if (pinned) {
                // The recorded slot may point either way along the pin line, so it and its
                // opposite must both be open, for instance 1 and 5.
                EXPECT_EQ(forbidden[exposure.pin_slot[index]], 0);
                EXPECT_EQ(forbidden[opposite_slot(exposure.pin_slot[index])], 0);
            }
        }
    }
}

// gives_check looks only where the move changed the board; it must give the
// answer of the whole board for every move.
struct GivesCheckCase {
    const char* name;
    const char* fen;
    const char* move;
    bool check;
};

// In the third row the black king on h1 is shielded from the a1 rook by the king on e1; castling
// puts the rook on d1 and clears e1. In the en passant row, taking the pawn on d5 opens the line
// from g2 to a8, though the capturing pawn never stood on it.
const GivesCheckCase kGivesCheckCases[] = {
    {"short castling, the rook checks on f1", "5k2/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", true},
    {"long castling, the rook checks on d1", "3k4/8/8/8/8/8/8/R3K3 w Q - 0 1", "e1c1", true},
    {"long castling, the rook checks through e1", "8/8/8/8/8/8/8/R3K2k w Q - 0 1", "e1c1", true},
    {"short castling, no check", "4k3/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", false},
    {"en passant opens the diagonal behind the taken pawn", "k7/8/8/3pP3/8/8/6B1/4K3 w - d6 0 2", "e5d6", true},
    {"knight steps off the rook's file", "4k3/8/8/8/4N3/8/8/4R1K1 w - - 0 1", "e4c5", true},
    {"rook leaves the file behind its own knight", "4k3/8/8/8/4N3/8/8/4R1K1 w - - 0 1", "e1d1", false},
    {"promotion to a knight checks", "8/4P3/3k4/8/8/8/8/K7 w - - 0 1", "e7e8n", true},
    {"promotion to a knight misses", "8/4P3/8/3k4/8/8/8/K7 w - - 0 1", "e7e8n", false},
    {"promotion to a queen checks on the diagonal", "8/4P3/8/7k/8/8/8/K7 w - - 0 1", "e7e8q", true},
    {"white pawn push checks", "8/8/3k4/8/4P3/8/8/K7 w - - 0 1", "e4e5", true},
    {"black pawn push checks", "k7/8/8/8/8/3p4/8/4K3 b - - 0 1", "d3d2", true},
};

TEST(GivesCheck, DirectDiscoveredCastlingAndEnPassant) {
    for (const GivesCheckCase& c : kGivesCheckCases) {
        SCOPED_TRACE(c.name);
        const Position before = position_from(c.fen);
        const Move move = legal_move(before, c.move);
        // Both Positions and the move come from the same text, because gives_check needs the three
        // to belong together.
        const Position after = after_move(before, c.move);
        EXPECT_EQ(gives_check(before, move, after), c.check);
        // The full look at the board is held to the table as well, so a wrong expectation shows up
        // apart from a wrong shortcut.
        EXPECT_EQ(mover_in_check(after), c.check);
    }
}

TEST(GivesCheck, AgreesWithTheWholeBoardOverMoveTrees) {
    for (const MoveTreeCase& c : kMoveTreeCases) {
        SCOPED_TRACE(c.name);
        long checks = 0;
        // Disagreements are counted and asserted once after the walk, so a broken rule gives one
        // number for the tree, not a message for every move.
        long disagreements = 0;
        walk_move_tree(position_from(c.fen), c.depth, [&](const Position& before, const Move& move, const Position& after) {
            const bool expected = mover_in_check(after);
            checks += expected;
            disagreements += gives_check(before, move, after) != expected;
        });
        EXPECT_EQ(disagreements, 0);
        // A tree without a single check would let a function that always says no pass, so each
        // tree must contain some.
        EXPECT_GT(checks, 0);
    }
}

// square_attacked reads square sets; over every square of every position of
// the move trees it answers as the walk along the lines does.
TEST(SquareAttacked, AgreesWithTheWalkOverTheMoveTrees) {
    for (const MoveTreeCase& c : kMoveTreeCases) {
        SCOPED_TRACE(c.name);
        long disagreements = 0;
        // The depth is set here, not taken from the case, since each position reached costs 64
        // squares asked twice; sanitized builds go one ply less deep.
        walk_move_tree(position_from(c.fen), kSanitized ? 2 : 3, [&](const Position&, const Move&, const Position& after) {
            for (int file = 0; file < 8; ++file) {
                for (int rank = 0; rank < 8; ++rank) {
                    const Square s = make_square(file, rank);
                    disagreements += square_attacked(after, s) != square_attacked_plain(after, s);
                }
            }
        });
        EXPECT_EQ(disagreements, 0);
    }
}

}  // namespace
