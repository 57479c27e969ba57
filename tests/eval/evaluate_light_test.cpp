#include "eval/evaluate_light.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "board/attacks.h"
#include "board/fen.h"
#include "eval/score.h"
#include "eval_cases.h"
#include "test_support.h"

namespace {

// The one-argument evaluate_light, which works out for itself whether the side to move
// is in check.
constexpr Evaluation EVALUATE = static_cast<Evaluation>(evaluate_light);

TEST(EvaluateLight, MateAndStalemateOfTheSideToMove) { expect_no_move_scores(EVALUATE); }

// Each table entry is read on a square whose vertical mirror (and whose
// file-for-rank swap) holds a different value, so a table turned the wrong way
// shows. The counts only matter for the early queen.
constexpr EvalCase kMaterialAndTableCases[] = {
    // Pawns 8 * 11 - 2 * 11 = 66, knights 3 + 3, bishops 16 + 16: 104 a side.
    {"start position, White to move", START_FEN, 16, 16, 11},
    {"start position, Black to move", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1", 16, 16, -11},
    {"White knight b6", "4k3/8/1N6/8/8/8/8/4K3 w - - 0 1", 16, 16, 300 + 17 + 11},
    {"Black knight b6 reads White's b3", "4k3/8/1n6/8/8/8/8/4K3 w - - 0 1", 16, 16, -(300 + 9) + 11},
    {"White bishop d6", "4k3/8/3B4/8/8/8/8/4K3 w - - 0 1", 16, 16, 300 + 22 + 13 + 11},
    {"Black bishop d6 reads White's d3", "4k3/8/3b4/8/8/8/8/4K3 w - - 0 1", 16, 16, -(300 + 19 + 13) + 11},
    {"equal numbers of bishops", "4k3/8/3b4/8/8/3B4/8/4K3 w - - 0 1", 16, 16, (300 + 19) - (300 + 19) + 11},
    {"White pawn e6", "4k3/8/4P3/8/8/8/8/4K3 w - - 0 1", 16, 16, 100 + 26 + 11},
    {"Black pawn e3 reads White's e6", "4k3/8/8/8/8/4p3/8/4K3 w - - 0 1", 16, 16, -(100 + 26) + 11},
    {"rooks and queens have no table", "4k3/8/8/8/8/8/8/R2QK3 w - - 0 1", 16, 16, 450 + 900 + 11},
};

TEST(EvaluateLight, MaterialAndSquareTables) { expect_scores(EVALUATE, kMaterialAndTableCases); }

// Shelter: 8 for each of the four tests of a castled king. Pawn table values:
// a2 b2 c2 f2 g2 h2 11, b3 c3 g3 11, h3 0.
constexpr EvalCase kShelterCases[] = {
    {"White king g1 beside its rook on h1", "4k3/8/8/8/8/8/5PPP/6KR w - - 0 1", 16, 16, 450 + 300 + 33 + 11},
    // g2 and h2 in front, no Black pawn on the g- or h-file.
    {"White king g1 with its rook gone to a1", "4k3/8/8/8/8/8/5PPP/R5K1 w - - 0 1", 16, 16,
     450 + 300 + 33 + 8 + 8 + 11},
    // Black pawns on the h- and g-files, own pawns on g2 and h3.
    {"White king g1 with the full shelter", "4k3/6pp/8/8/8/7P/6P1/6K1 w - - 0 1", 16, 16,
     (200 + 11 + 0 + 32) - (200 + 11 + 11) + 11},
    {"White king h1 behind a pawn on g3", "4k3/8/8/8/8/6P1/8/7K w - - 0 1", 16, 16, 100 + 11 + 8 + 11},
    // Black b-pawn 8; a2 with a c-file pawn 8; no b2 or b3 pawn.
    {"White king b1, pawns a2 and c3", "4k3/1p6/8/8/8/2P5/P7/1K6 w - - 0 1", 16, 16,
     (200 + 11 + 11 + 16) - (100 + 11) + 11},
    {"White king b1, pawns a2, b3 and c3", "4k3/1p6/8/8/8/1PP5/P7/1K6 w - - 0 1", 16, 16,
     (300 + 11 + 11 + 11 + 24) - (100 + 11) + 11},
    {"White king b1, pawn a2 without a c-pawn", "4k3/8/8/8/8/8/P7/1K6 w - - 0 1", 16, 16, 100 + 11 + 11},
    // Black pawns on both the a- and the c-file 8; own pawn b2 8.
    {"White king c1, Black a- and c-pawns", "4k3/p1p5/8/8/8/8/1P6/2K5 w - - 0 1", 16, 16,
     (100 + 11 + 16) - (200 + 11 + 11) + 11},
    // A Black a-pawn without a c-pawn opens nothing; own pawn b2 8.
    {"White king c1, a Black a-pawn only", "4k3/p7/8/8/8/8/1P6/2K5 w - - 0 1", 16, 16,
     (100 + 11 + 8) - (100 + 11) + 11},
    {"White king c1 beside its rook on a1", "4k3/p1p5/8/8/8/8/1P6/R1K5 w - - 0 1", 16, 16,
     (450 + 100 + 11) - (200 + 11 + 11) + 11},
    {"White king c1 beside its rook on b1", "4k3/p1p5/8/8/8/8/1P6/1RK5 w - - 0 1", 16, 16,
     (450 + 100 + 11) - (200 + 11 + 11) + 11},
    // White pawns on the h- and g-files, own pawns on g7 (White's g2) and h6 (h3).
    {"Black king g8 with the full shelter", "6k1/6p1/7p/8/8/8/6PP/4K3 b - - 0 1", 16, 16,
     (200 + 11 + 11) - (200 + 11 + 0 + 32) - 11},
    {"Black king g8 beside its rook on h8", "6kr/6p1/7p/8/8/8/6PP/4K3 b - - 0 1", 16, 16,
     (200 + 11 + 11) - (450 + 200 + 11 + 0) - 11},
    // White pawns on the a- and c-files 8; own b6 8; own a7 with a c-pawn 8.
    {"Black king b8 with a7, b6 and c7", "1k6/p1p5/1p6/8/8/8/P1P5/4K3 b - - 0 1", 16, 16,
     (200 + 11 + 11) - (300 + 11 + 11 + 11 + 24) - 11},
    {"Black king b8 beside its rook on a8", "rk6/p1p5/1p6/8/8/8/P1P5/4K3 b - - 0 1", 16, 16,
     (200 + 11 + 11) - (450 + 300 + 11 + 11 + 11) - 11},
};

TEST(EvaluateLight, KingShelter) { expect_scores(EVALUATE, kShelterCases); }

// The early-queen penalty is 3 + the opponent's piece count, once per side.
constexpr EvalCase kEarlyQueenCases[] = {
    {"White queen d4 against 16 pieces", "4k3/8/8/8/3Q4/8/8/4K3 w - - 0 1", 16, 16, 900 - (3 + 16) + 11},
    {"White queen d4 against 5 pieces", "4k3/8/8/8/3Q4/8/8/4K3 w - - 0 1", 16, 5, 900 - (3 + 5) + 11},
    {"White queen d3 stays home", "4k3/8/8/8/8/3Q4/8/4K3 w - - 0 1", 16, 16, 900 + 11},
    {"Black queen d5 against 16 pieces", "4k3/8/8/3q4/8/8/8/4K3 w - - 0 1", 16, 16, -(900 - (3 + 16)) + 11},
    {"Black queen d6 stays home", "4k3/8/3q4/8/8/8/8/4K3 w - - 0 1", 16, 16, -900 + 11},
    // d5 is read before d2: only d2, found last, decides.
    {"White queens d5 and d2", "4k3/8/8/3Q4/8/8/3Q4/4K3 w - - 0 1", 16, 16, 1800 + 11},
    {"White queens b4 and g4 pay once", "4k3/8/8/8/1Q4Q1/8/8/4K3 w - - 0 1", 16, 16, 1800 - (3 + 16) + 11},
    // d7 is read before d4: d4, found last, decides.
    {"Black queens d7 and d4", "4k3/3q4/8/8/3q4/8/8/4K3 w - - 0 1", 16, 16, -(1800 - (3 + 16)) + 11},
};

TEST(EvaluateLight, EarlyQueen) { expect_scores(EVALUATE, kEarlyQueenCases); }

// What the light evaluation adds to a board's sums and its side-to-move
// term, White's terms less Black's.
int light_terms(const Position& pos, int white_pieces, int black_pieces) {
    const LightScan scan = scan_light(pos);
    const int side_to_move = white_to_move(pos) ? SIDE_TO_MOVE_BONUS : -SIDE_TO_MOVE_BONUS;
    return evaluate_with(EVALUATE, pos, 7, white_pieces, black_pieces) - (scan.score[0] - scan.score[1]) - side_to_move;
}

// Each side's best: its two bishops against none, its king on g1 (g8) behind
// g- and h-pawns with both files closed by the enemy's pawns, the other king
// at home, and the enemy's queen out early against sixteen pieces.
constexpr EvalCase kTermsRangeCases[] = {
    {"White's terms at their best", "4k3/6pp/8/8/3q4/8/6PP/2B2BK1 w - - 0 1", 16, 16, LIGHT_TERMS_RANGE},
    {"Black's terms at their best", "2b2bk1/6pp/8/3Q4/8/8/6PP/4K3 b - - 0 1", 16, 16, -LIGHT_TERMS_RANGE},
};

// The search tells a capture's leaf from its sums where they stand farther
// from its window than the terms reach: on the boards of the trees, with the
// counts their lists hold, the terms stay within the range, and the boards
// built for it meet it exactly, so a range made tighter by a little fails.
TEST(EvaluateLight, TheTermsStayWithinTheirRangeOfTheSums) {
    for (const EvalCase& c : kTermsRangeCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(light_terms(position_from(c.fen), c.white_pieces, c.black_pieces), c.expected);
    }
    for (const MoveTreeCase& c : kMoveTreeCases) {
        SCOPED_TRACE(c.name);
        int widest = 0;
        walk_move_tree(position_from(c.fen), kSanitized ? 2 : 3, [&](const Position&, const Move&, const Position& after) {
            MoveList replies;
            generate_legal_moves(after, replies);
            if (replies.count == 0) return;
            const LightScan scan = scan_light(after);
            widest = std::max(widest, std::abs(light_terms(after, scan.pieces[0], scan.pieces[1])));
        });
        EXPECT_LE(widest, LIGHT_TERMS_RANGE);
    }
}

void put_piece(Position& pos, Square s, Piece piece) {
    Square* list = colour_of(piece) == WHITE ? pos.white_list : pos.black_list;
    int slot = 0;
    while (list[slot] != NO_SQUARE) ++slot;
    list[slot] = s;
    pos.board[board_index(s)] = piece;
}

TEST(EvaluateLight, PositionsTheFenReaderRefuses) {
    // Pawns on their last rank read the 0 of their table's back row.
    Position pos = position_from("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    put_piece(pos, make_square(0, 7), WHITE | PAWN);
    put_piece(pos, make_square(7, 0), BLACK | PAWN);
    EXPECT_EQ(evaluate_with(EVALUATE, pos, 7, 2, 2), 100 - 100 + 11);

    // Without a Black king its square stays at the cleared a1, no shelter square.
    pos = position_from("4k3/8/8/8/8/8/8/R3K3 w - - 0 1");
    pos.board[board_index(make_square(4, 7))] = 0;
    pos.black_list[pos.black_king_slot] = NO_SQUARE;
    EXPECT_EQ(evaluate_with(EVALUATE, pos, 7, 2, 1), 450 + 11);
}

// The leaf's scan is its parent's updated by the move; it must be the scan of
// the position the move made, whatever kind of move that was.
::testing::AssertionResult same_scan(const LightScan& a, const LightScan& b) {
    for (int side = 0; side < 2; ++side) {
        if (a.score[side] != b.score[side] || a.pieces[side] != b.pieces[side] ||
            a.bishop_count[side] != b.bishop_count[side] || a.queen_count[side] != b.queen_count[side] ||
            a.queen_slots[side] != b.queen_slots[side] || a.king_slots[side] != b.king_slots[side] ||
            a.pawns[side] != b.pawns[side]) {
            return ::testing::AssertionFailure() << "side " << side << " differs";
        }
    }
    return ::testing::AssertionSuccess();
}

TEST(LightScan, UpdatedByEachMoveOfTheTreesItEqualsAFreshScan) {
    for (const MoveTreeCase& c : kMoveTreeCases) {
        SCOPED_TRACE(c.name);
        long disagreements = 0;
        walk_move_tree(position_from(c.fen), c.depth, [&](const Position& before, const Move&, const Position& after) {
            disagreements += !same_scan(rescan_light(scan_light(before), before, after), scan_light(after));
        });
        EXPECT_EQ(disagreements, 0);
    }
}

TEST(LightScan, TheScoreFromAScanIsTheScoreOfTheBoard) {
    g_search_depth = 7;
    for (const MoveTreeCase& c : kMoveTreeCases) {
        SCOPED_TRACE(c.name);
        long disagreements = 0;
        walk_move_tree(position_from(c.fen), 2, [&](const Position& before, const Move& move, const Position& after) {
            g_white_pieces = 16;
            g_black_pieces = 16;
            const LightScan scan = rescan_light(scan_light(before), before, after);
            disagreements += evaluate_light(after, scan, gives_check(before, move, after)) != evaluate_light(after);
        });
        EXPECT_EQ(disagreements, 0);
    }
}

// The search passes over a quiet leaf whose worth cannot reach its window,
// judged by the parent's score and the most the moving piece can gain. Over
// every quiet move of the trees and of boards built for the bound, at the
// counts of a crowded board and of a thinner one, no move gains its side more
// than its piece's bound; and for every kind some piece meets its bound
// exactly, so a bound made tighter by a little fails here. No bound passes
// the limit the search takes for all of them at once.
TEST(EvaluateLight, NoQuietMoveGainsMoreThanItsPieceBound) {
    std::vector<MoveTreeCase> trees(std::begin(kMoveTreeCases), std::end(kMoveTreeCases));
    trees.insert(trees.end(), std::begin(kQuietBoundTrees), std::end(kQuietBoundTrees));
    const std::vector<QuietGroup> groups = quiet_groups(trees, kSanitized ? 1 : 2);
    constexpr int kCounts[][2] = {{16, 16}, {13, 12}};
    BoundTally tally;
    for (const auto& counts : kCounts) {
        g_white_pieces = counts[0];
        g_black_pieces = counts[1];
        for (const QuietGroup& group : groups) {
            std::int16_t sums[2];
            light_sums(group.before, sums);
            const std::optional<std::int16_t> was = evaluate_light_sets(group.before, sums, true);
            if (!was) continue;
            const int sign = group.mover == WHITE ? 1 : -1;
            int best = -SCORE_INFINITY;
            for (const PieceSets& after : group.after) {
                light_sums(after, sums);
                best = std::max(best, sign * (*evaluate_light_sets(after, sums, true) - *was));
            }
            const int bound = light_quiet_gain(group.mover, group.kind, group.from, group.targets);
            EXPECT_LE(bound, LIGHT_QUIET_GAIN_LIMIT);
            tally.add(group, best, bound);
        }
    }
    tally.expect_sound_and_met();
}

// The search asks whether a piece's gain fits in the room left below its
// window, which for pawns, knights and bishops is read off a table of the
// squares above a bonus: for every piece of the trees and every room up to
// the limit, the answer is the gain's.
TEST(EvaluateLight, TheGainFitsWhereThePieceBoundDoes) {
    std::vector<MoveTreeCase> trees(std::begin(kMoveTreeCases), std::end(kMoveTreeCases));
    trees.insert(trees.end(), std::begin(kQuietBoundTrees), std::end(kQuietBoundTrees));
    g_white_pieces = 16;
    g_black_pieces = 16;
    long disagreements = 0;
    for (const QuietGroup& group : quiet_groups(trees, 1)) {
        const int gain = light_quiet_gain(group.mover, group.kind, group.from, group.targets);
        for (int room = -3; room <= LIGHT_QUIET_GAIN_LIMIT; ++room) {
            disagreements +=
                light_quiet_gain_fits(group.mover, group.kind, group.from, group.targets, room) != (gain <= room);
        }
    }
    EXPECT_EQ(disagreements, 0);
}

// Boards for the captures: castled kings whose shield pawns and corner rooks
// can be taken or take, queens out early that take or are taken, and bishop
// pairs that a capture breaks, from both sides.
constexpr MoveTreeCase kCaptureTrees[] = {
    {"short castles under fire", "r4rk1/pp3p1p/2n3pB/q2pp3/3P4/2P2NP1/PP2QP1P/R4RK1 w - - 0 1", 2},
    {"long castles under fire", "2kr3r/pbp2ppp/1pn1pn2/3q4/3P1B2/1QP1PN2/PP1N1PPP/2KR3R b - - 0 1", 2},
    {"queens out early among pawns", "rnb1kbnr/ppp2ppp/8/3pq3/3QP3/8/PPP2PPP/RNB1KBNR w KQkq - 0 1", 2},
    {"bishop pairs in an open centre", "r2qk2r/ppp2ppp/2nb1n2/3bp3/3BP3/2NB1N2/PPP2PPP/R2QK2R w KQkq - 0 1", 2},
    {"rook in the long corner", "1rk5/ppp5/N7/8/8/8/PPP5/1K6 w - - 0 1", 2},
    {"rook in the short corner", "6kr/5p1p/6N1/6p1/8/8/5PPP/6K1 w - - 0 1", 2},
    {"white rook in the short corner", "6k1/5ppp/8/8/8/6n1/5P1P/6KR b - - 0 1", 2},
    {"corner rook that takes", "6k1/5pp1/8/7n/8/8/5PP1/6KR w - - 0 1", 2},
};

// The search passes over a capture's leaf on a crowded board by the parent's
// terms and what the capture changes of them. Over every capture of the trees
// that promotes to nothing and is not en passant, the change told from the
// parent's planes is the change of the two boards' evaluations less their
// sums, each board read with its own piece counts.
TEST(EvaluateLight, ACaptureChangesTheTermsAsItsTwoBoardsTell) {
    ensure_engine_initialised();
    std::vector<MoveTreeCase> trees(std::begin(kMoveTreeCases), std::end(kMoveTreeCases));
    trees.insert(trees.end(), std::begin(kQuietBoundTrees), std::end(kQuietBoundTrees));
    trees.insert(trees.end(), std::begin(kCaptureTrees), std::end(kCaptureTrees));
    // The terms of a board with its own counts, less the sums.
    const auto terms = [](const PieceSets& sets) -> std::optional<int> {
        g_white_pieces = square_count(sets.white);
        g_black_pieces = square_count(sets.black);
        std::int16_t sums[2];
        light_sums(sets, sums);
        const std::optional<std::int16_t> score = evaluate_light_sets(sets, sums, true);
        if (!score) return std::nullopt;
        return *score - sums[0] + sums[1];
    };
    long captures = 0, changed = 0, wrong = 0;
    const auto visit = [&](const Position& before, const Move& move, const Position&) {
        const Square* enemy_list = white_to_move(before) ? before.black_list : before.white_list;
        if (move.captured_slot == NO_CAPTURE || move.promotion != 0 || enemy_list[move.captured_slot] != move.to) return;
        const PieceSets sets = read_piece_sets(before);
        const std::optional<int> was = terms(sets);
        const std::optional<int> now = terms(sets_after_move(sets, before, move));
        if (!was || !now) return;
        const int sign = white_to_move(before) ? 1 : -1;
        const int change = light_capture_change(sets, side_to_move(before), kind_of(piece_on(before, move.from)),
                                                board_index(move.from), board_index(move.to),
                                                kind_of(piece_on(before, move.to)));
        ++captures;
        changed += *now != *was;
        if (change != sign * (*now - *was) && ++wrong == 1) {
            ADD_FAILURE() << "a capture from board index " << board_index(move.from) << " to " << board_index(move.to)
                          << " changes the terms by " << sign * (*now - *was) << ", not by " << change;
        }
    };
    for (const MoveTreeCase& tree : trees) walk_move_tree(position_from(tree.fen), kSanitized ? 2 : 3, visit);
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(changed, captures / 20) << captures << " captures";
}

}  // namespace
