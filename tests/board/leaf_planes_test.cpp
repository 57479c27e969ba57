#include "board/leaf_planes.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>

#include "board/attacks.h"
#include "board/fen_writer.h"
#include "board/make_move.h"
#include "eval/evaluate_light.h"
#include "test_support.h"

namespace {

Square king_of(const Position& pos, bool white) {
    return white ? pos.white_list[pos.white_king_slot] : pos.black_list[pos.black_king_slot];
}

bool is_castling(const Position& pos, const Move& move) {
    const int files = file_of(move.to) - file_of(move.from);
    return kind_of(piece_on(pos, move.from)) == KING && (files == 2 || files == -2);
}

bool is_quiet(const Position& pos, const Move& move) {
    return move.captured_slot == NO_CAPTURE && move.promotion == 0 && !is_castling(pos, move);
}

// Every answer the planes give about a leaf, against the leaf made and asked
// in full; the first wrong answer is kept for the report.
struct LeafAnswers {
    long wrong = 0;
    std::string first;
    void expect(bool right, const char* what, const Position& before, const Move& move) {
        if (right || wrong++ != 0) return;
        first = std::string(what) + " after " + move_name(move) + " in " + fen_text(before);
    }
};

void check_leaf(const Position& before, const Move& move, const Position& after, LeafAnswers& answers) {
    const PieceSets parent = read_piece_sets(before);
    const PieceSets leaf = sets_after_move(parent, before, move);
    const PieceSets made = read_piece_sets(after);
    answers.expect(std::memcmp(&leaf, &made, sizeof leaf) == 0, "planes", before, move);

    const bool white_at_leaf = white_to_move(after);
    const std::uint8_t leaf_side = white_at_leaf ? WHITE : BLACK;
    MoveList replies;
    generate_legal_moves(after, replies);
    const bool in_check = mover_in_check(after);
    const Square leaf_king = king_of(after, white_at_leaf);
    // Only a pawn's double push lets the leaf take en passant, which the
    // planes do not hold.
    const int kind = kind_of(piece_on(before, move.from));
    const int from = board_index(move.from), to = board_index(move.to);
    const bool en_passant_open = kind == PAWN && (to - from == 2 || from - to == 2);
    const bool has_move = in_check ? has_quick_evasion(leaf, leaf_side, leaf_king)
                                   : has_legal_move_but_en_passant(leaf, leaf_side, leaf_king);
    answers.expect(has_move == (replies.count > 0) || (en_passant_open && !has_move), "legal move", before, move);
    if (!in_check) {
        answers.expect(!has_quick_legal_move(leaf, leaf_side, leaf_king) || replies.count > 0, "quick move", before,
                       move);
    }
    const bool en_passant = kind == PAWN && move.captured_slot != NO_CAPTURE && piece_on(before, move.to) == 0;
    if (move.captured_slot != NO_CAPTURE && !en_passant) {
        const bool keeps_move = keeps_move_after_capture(parent, leaf_side, leaf_king, from, to);
        answers.expect(!keeps_move || in_check || replies.count > 0, "kept move after a capture", before, move);
    }
    if (!is_quiet(before, move)) return;
    const std::uint8_t mover = side_to_move(before);
    const PieceSets quiet = sets_after_quiet_move(parent, mover, kind, from, to);
    answers.expect(std::memcmp(&leaf, &quiet, sizeof leaf) == 0, "quiet planes", before, move);
    const CheckLines lines = check_lines(parent, mover, king_of(before, !white_to_move(before)));
    answers.expect(quiet_move_may_check(lines, kind, from, to) || !in_check, "check", before, move);
    const bool keeps_move = has_loose_piece_step(parent, leaf_side, king_of(before, white_at_leaf));
    answers.expect(!keeps_move || in_check || replies.count > 0, "kept move", before, move);
    const SquareSet pushes = loose_pawn_pushes(parent, leaf_side, king_of(before, white_at_leaf));
    const bool keeps_push = (pushes & ~(SquareSet{1} << to)) != 0;
    answers.expect(!keeps_push || in_check || replies.count > 0, "kept push", before, move);
    const bool keeps_step =
        quiet_move_keeps_king_step(parent, safe_king_steps(parent, leaf_side, leaf_king), mover, kind, from, to, leaf_king);
    answers.expect(!keeps_step || in_check || replies.count > 0, "kept king step", before, move);
    if (square_count(parent.of(mover, QUEEN)) <= 1) {
        answers.expect(!quiet_move_keeps_side_terms(mover, kind, from, to) ||
                           light_side_terms(leaf, mover) == light_side_terms(parent, mover),
                       "side terms", before, move);
    }
}

TEST(LeafPlanes, AnswersAgreeWithTheMadeLeafOverTheMoveTrees) {
    for (const MoveTreeCase& c : kMoveTreeCases) {
        SCOPED_TRACE(c.name);
        LeafAnswers answers;
        walk_move_tree(position_from(c.fen), kSanitized ? c.depth - 1 : c.depth,
                       [&](const Position& before, const Move& move, const Position& after) {
                           check_leaf(before, move, after, answers);
                       });
        EXPECT_EQ(answers.wrong, 0) << answers.first;
    }
}

// Positions for the evasions the trees above hold rarely: each is the
// position before a checking move, and the checks after it are answered or
// not in the ways the names say.
const char* const kEvasionCases[] = {
    "4k3/8/8/8/8/8/3PPP2/R3K3 b - - 0 1",            // back-rank checks
    "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1",          // back-rank mate
    "r7/k7/8/2b5/8/3nN3/7P/5RKR b - - 0 1",           // mate: only a pinned knight could block
    "4k3/8/8/3p4/4P3/8/8/4K2R b K - 0 1",             // a pawn that can take the checker
    "k7/8/1K6/8/8/8/8/7R w - - 0 1",                  // mate in the corner
    "rnb1kbnr/pppp1ppp/8/4p3/6P1/5P2/PPPPP2P/RNBQKBNR b KQkq - 0 1",  // fool's mate
    "4k3/8/8/8/1b6/8/3P4/4K3 b - - 0 1",              // a pawn push that blocks
    "4k3/8/q7/8/8/8/8/R3K2R b KQ - 0 1",              // the king takes or steps
};

// Positions one move from stalemate, where the opponent's last move is what
// the planes must not vouch for: a pawn's push onto the square the move lands
// on, a push of a pawn pinned on its king's diagonal, the king's last step,
// attacked from the moving piece's new square or along the line it leaves,
// and the last piece or pawn that moves, taken.
const char* const kStalemateCases[] = {
    "7k/5K2/6P1/p7/8/8/1N6/8 w - - 0 1",  // Nb2-a4 blocks the last push
    "5N1k/5Kp1/8/8/8/8/8/2B5 w - - 0 1",  // Bc1-b2 pins the last pawn
    "k7/2K5/8/8/8/8/8/1Q6 w - - 0 1",     // Qb1-b6 takes a7
    "k7/2K5/8/8/3N4/8/8/6B1 w - - 0 1",   // the knight leaves d4 and opens g1-a7
    "7k/5K2/6P1/n7/8/8/8/R7 w - - 0 1",   // Ra1xa5 takes the last piece that moves
    "7k/5K2/6P1/8/8/p7/8/R7 w - - 0 1",   // Ra1xa3 takes the last pawn that pushes
};

TEST(LeafPlanes, NoKeptMoveIsSeenWhereTheQuietMoveStalemates) {
    for (const char* fen : kStalemateCases) {
        SCOPED_TRACE(fen);
        LeafAnswers answers;
        int stalemates = 0;
        walk_move_tree(position_from(fen), 1, [&](const Position& before, const Move& move, const Position& after) {
            MoveList replies;
            generate_legal_moves(after, replies);
            stalemates += replies.count == 0 && !replies.in_check;
            check_leaf(before, move, after, answers);
        });
        EXPECT_GT(stalemates, 0);
        EXPECT_EQ(answers.wrong, 0) << answers.first;
    }
}

// Positions whose leaves leave a side nothing but the moves of a pinned
// piece along its pin, or not even those: a pawn pinned on its file pushes,
// one pinned on a diagonal takes the pinner, a rook slides along its pinned
// rank, and a pinned knight is stuck.
const char* const kPinCases[] = {
    "7k/5K2/5N1p/8/8/8/8/R7 w - - 0 1",   // Ra1-h1 leaves only h6-h5
    "7k/4N1p1/6K1/8/3B4/8/8/8 w - - 0 1",  // Bd4-f6 leaves only gxf6
    "kr6/2K5/1P6/8/8/8/8/7R w - - 0 1",    // Rh1-h8 leaves the rook its rank
    "k7/1nK4B/1P6/8/8/8/8/8 w - - 0 1",    // Bh7-e4 pins the knight: stalemate
};

// Every leaf two plies from each position, held to its made leaf.
template <std::size_t N>
void expect_leaves_agree(const char* const (&fens)[N]) {
    for (const char* fen : fens) {
        SCOPED_TRACE(fen);
        LeafAnswers answers;
        walk_move_tree(position_from(fen), 2, [&](const Position& before, const Move& move, const Position& after) {
            check_leaf(before, move, after, answers);
        });
        EXPECT_EQ(answers.wrong, 0) << answers.first;
    }
}

TEST(LeafPlanes, AnswersAgreeWithTheMadeLeafAroundChecks) { expect_leaves_agree(kEvasionCases); }

TEST(LeafPlanes, PinnedPiecesKeepOnlyTheMovesAlongTheirPins) { expect_leaves_agree(kPinCases); }

}  // namespace
