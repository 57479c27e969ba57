#include "eval/evaluate_full.h"

#include <algorithm>
#include <bit>
#include <vector>

#include <gtest/gtest.h>

#include "board/attacks.h"

#include "board/fen.h"
#include "board/piece_sets.h"
#include "eval/score.h"
#include "eval_cases.h"
#include "test_support.h"

namespace {

// The one-argument evaluate_full, which works out for itself whether the side to move
// is in check.
constexpr Evaluation EVALUATE = static_cast<Evaluation>(evaluate_full);

TEST(EvaluateFull, MateAndStalemateOfTheSideToMove) { expect_no_move_scores(EVALUATE); }

// With n <= 3 the short cut returns W - B + side, plus the king terms for a
// queen or rook against a bare king. cd: centre distance, dist: king distance.
constexpr EvalCase kShortCutCases[] = {
    {"bare kings, White to move", "8/8/8/4k3/8/8/8/4K3 w - - 0 1", 1, 1, 0 + 11},
    {"bare kings, Black to move", "8/8/8/4k3/8/8/8/4K3 b - - 0 1", 1, 1, 0 - 11},
    {"king and knight, White to move", "8/8/8/4k3/8/8/8/3NK3 w - - 0 1", 2, 1, 300 + 11},
    {"king and knight, Black to move", "8/8/8/4k3/8/8/8/3NK3 b - - 0 1", 2, 1, 300 - 11},
    // The bishop-count bonus comes before the short cut.
    {"king and bishop", "8/8/8/4k3/8/8/8/2B1K3 w - - 0 1", 2, 1, 300 + 21 + 11},
    {"Black king and bishop", "8/8/8/4k3/8/8/8/2b1K3 b - - 0 1", 1, 2, -(300 + 21) - 11},
    // W = 100 is below 200, so the file loop runs: pawn e4 (r = 3) passed with
    // both neighbours free, 6 + 7 + 34; race 4 * (|a - e| + (7 - 7)) - 4 * |e - e|.
    {"king and pawn takes no short cut", "k7/8/8/8/4P3/8/8/4K3 w - - 0 1", 2, 1, 100 + (6 + 7 + 34) + 4 * 4 + 11},
    // Black king a8: cd 3 + 3 = 6; White king a6: dist 0 + 2 = 2.
    {"king and queen, Black king in the corner, White to move", "k7/8/K7/8/8/8/4Q3/8 w - - 0 1", 2, 1,
     900 + 21 * 6 - 18 * 2 + 11},
    {"king and queen, Black king in the corner, Black to move", "k7/8/K7/8/8/8/4Q3/8 b - - 0 1", 2, 1,
     900 + 21 * 6 - 18 * 2 - 11},
    // Black king a8: cd 6; White king c6: dist 2 + 2 = 4.
    {"king and rook", "k7/8/2K5/8/8/8/8/4R3 w - - 0 1", 2, 1, 450 + 18 * 6 - 18 * 4 + 11},
    // White king h1: cd 3 + 3 = 6; Black king h3: dist 0 + 2 = 2.
    {"Black king and queen", "8/4q3/8/8/8/7k/8/7K w - - 0 1", 1, 2, -900 - 21 * 6 + 18 * 2 + 11},
    {"Black king and rook", "8/4r3/8/8/8/7k/8/7K b - - 0 1", 1, 2, -450 - 18 * 6 + 18 * 2 - 11},
    // The counts come from the caller: with n = 4 the same queen ending runs the
    // file loop, which finds nothing.
    {"king and queen counted as four pieces", "k7/8/K7/8/8/8/4Q3/8 w - - 0 1", 2, 2, 900 + 11},
};

TEST(EvaluateFull, FewPiecesShortCut) { expect_scores(EVALUATE, kShortCutCases); }

// Counts of 16 and 16 (n = 32) make doubled pawns cost nothing and switch the
// king race off, so each row below shows the one term it is about.
constexpr EvalCase kRookCases[] = {
    // Pawns a2 and a3 block each other; the rook's rank 2 holds the a2 pawn.
    // Rook f2: the king's h-file is 2 files away.
    {"rook on a file without own pawns, far from the king", "7k/8/8/8/8/p7/P4R2/7K w - - 0 1", 16, 16,
     450 + 100 - 100 + 13 + 11},
    {"rook on a file without own pawns, beside the king's file", "7k/8/8/8/8/p7/P5R1/7K w - - 0 1", 16, 16,
     450 + 100 - 100 + 13 + 18 + 11},
    // Rooks d2 and d3; own pawns a2 and h3 close both their ranks.
    {"two rooks on one file count once", "7k/8/8/8/7p/p2R3P/P2R4/7K w - - 0 1", 16, 16,
     2 * 450 + 2 * 100 - 2 * 100 + 13 + 11},
    // Rook a6 on the a-file of its own pawn; rank 6 is 2 ranks from the king's.
    {"rook on a rank without own pawns, far from the king", "7k/8/R7/8/8/p7/P7/7K w - - 0 1", 16, 16,
     450 + 100 - 100 + 7 + 11},
    {"rook on a rank without own pawns, beside the king's rank", "7k/R7/8/8/8/p7/P7/7K w - - 0 1", 16, 16,
     450 + 100 - 100 + 7 + 15 + 11},
    // Black rook b7 beside the a-file of the White king; pawn h7 closes rank 7.
    {"Black rook on a file without own pawns", "4k3/1r5p/7P/8/8/8/8/K7 b - - 0 1", 16, 16,
     100 - (450 + 100 + 13 + 18) - 11},
};

TEST(EvaluateFull, RooksOnOpenLines) { expect_scores(EVALUATE, kRookCases); }

// Each doubled file is blocked by an enemy pawn so that no passed pawn scores.
constexpr EvalCase kDoubledPawnCases[] = {
    {"doubled pawns with n = 32 cost nothing", "4k3/8/8/8/4p3/4P3/4P3/4K3 w - - 0 1", 16, 16, 200 - 100 + 11},
    {"doubled pawns with n = 10", "4k3/8/8/8/4p3/4P3/4P3/4K3 w - - 0 1", 5, 5, 200 + (3 * 10 - 96) - 100 + 11},
    {"tripled pawns cost once per file", "4k3/8/8/4p3/4P3/4P3/4P3/4K3 w - - 0 1", 5, 5,
     300 + (3 * 10 - 96) - 100 + 11},
    {"Black doubled pawns with n = 10", "4k3/3p4/3p4/3P4/8/8/8/4K3 b - - 0 1", 5, 5, 100 - (200 - 66) - 11},
};

TEST(EvaluateFull, DoubledPawns) { expect_scores(EVALUATE, kDoubledPawnCases); }

// Passed pawn on own rank r: 2r + (2^r - 1) + side bonus; r = 4 gives 8 + 15.
constexpr EvalCase kPassedPawnCases[] = {
    {"passed pawn with both neighbours free", "7k/8/8/3P4/8/8/8/K7 w - - 0 1", 16, 16, 100 + (8 + 15 + 34) + 11},
    {"passed pawn on the seventh", "7k/1P6/8/8/8/8/8/K7 w - - 0 1", 16, 16, 100 + (12 + 63 + 34) + 11},
    // h5: g7 is ahead on the g-file, the edge gives 17; g2 and g7 block each other.
    {"side bonus at the board edge", "4k3/6p1/8/7P/8/8/6P1/4K3 w - - 0 1", 16, 16,
     200 + (8 + 15 + 17) - 100 + 11},
    // e5 with d7 and f7 ahead on both neighbours; d2-d7 and f2-f7 block each other.
    {"no side bonus, no passed pawn", "4k3/3p1p2/8/4P3/8/8/3P1P2/4K3 w - - 0 1", 16, 16, 300 - 200 + 11},
    // e5 beside d5, on the same rank, keeps its d-side 17; d3 and d5 block each other.
    {"enemy pawn level on the next file is not ahead", "4k3/8/8/3pP3/8/3P4/8/4K3 w - - 0 1", 16, 16,
     200 + (8 + 15 + 34) - 100 + 11},
    // e4 and e7 stand ahead of each other.
    {"blocked on its own file", "4k3/4p3/8/8/4P3/8/8/4K3 w - - 0 1", 16, 16, 100 - 100 + 11},
    // e6 (r = 5) and e4 (Black's r = 4) have passed each other: neither is ahead.
    {"pawns that have passed each other", "4k3/8/4P3/8/4p3/8/8/4K3 w - - 0 1", 16, 16,
     100 + (10 + 31 + 34) - 100 - (8 + 15 + 34) + 11},
};

TEST(EvaluateFull, PassedPawns) { expect_scores(EVALUATE, kPassedPawnCases); }

// Race: 4 * (|file(enemy king) - i| + enemy king's distance from the promotion
// rank) - 4 * |file(own king) - i|, when the defender has no queen and fewer
// than 9 pieces. Every pawn here is on its fourth own rank: 8 + 15 + 34.
constexpr EvalCase kKingRaceCases[] = {
    // b5, Black king g6: 4 * (5 + 2); White king e1: 4 * 3.
    {"b-file pawn races 8 defenders", "8/8/6k1/1P6/8/8/8/4K3 w - - 0 1", 16, 8, 100 + 57 + (28 - 12) + 11},
    {"b-file pawn does not race 9 defenders", "8/8/6k1/1P6/8/8/8/4K3 w - - 0 1", 16, 9, 100 + 57 + 11},
    // a5, Black king g6: 4 * (6 + 2); White king e1: 4 * 4.
    {"a-file pawn races 16 defenders", "8/8/6k1/P7/8/8/8/4K3 w - - 0 1", 16, 16, 100 + 57 + (32 - 16) + 11},
    {"a-file pawn does not race a queen", "7q/8/6k1/P7/8/8/8/4K3 w - - 0 1", 16, 16, 100 + 57 - 900 + 11},
    // Black a4; White king g3: 4 * (6 + 2); Black king e8: 4 * 4.
    {"Black a-file pawn races 8 defenders", "4k3/8/8/8/p7/6K1/8/8 b - - 0 1", 8, 16, -(100 + 57 + (32 - 16)) - 11},
    {"Black a-file pawn does not race 16 defenders", "4k3/8/8/8/p7/6K1/8/8 b - - 0 1", 16, 16, -(100 + 57) - 11},
    // b5, Black king b8 in front: 4 * (0 + 0); White king h1: 4 * 6.
    {"race lost to a king in front", "1k6/8/8/1P6/8/8/8/7K w - - 0 1", 2, 1, 100 + 57 + (0 - 24) + 11},
};

TEST(EvaluateFull, KingRace) { expect_scores(EVALUATE, kKingRaceCases); }

// +11 for a bishop with ||files apart| - |ranks apart|| <= 1 from the enemy
// king; +21 for the side with more bishops.
constexpr EvalCase kBishopCases[] = {
    // b2 to g8: 5 files, 6 ranks.
    {"bishop beside the king's diagonal", "6k1/8/8/8/8/8/1B6/4K3 w - - 0 1", 16, 16, 300 + 21 + 11 + 11},
    // b2 to f8: 4 files, 6 ranks.
    {"bishop off the king's diagonals", "5k2/8/8/8/8/8/1B6/4K3 w - - 0 1", 16, 16, 300 + 21 + 11},
    // a6 (read first) to g8: 6 and 2; b2 (second): 5 and 6.
    {"second bishop aimed", "6k1/8/B7/8/8/8/1B6/4K3 w - - 0 1", 16, 16, 600 + 21 + 11 + 11},
    // a6: 6 and 2; a4: 6 and 4; b2 is the third bishop and is never looked at.
    {"third bishop never aimed", "6k1/8/B7/8/B7/8/1B6/4K3 w - - 0 1", 16, 16, 900 + 21 + 11},
    // b3 to e1: 3 files, 2 ranks.
    {"Black bishop aimed", "4k3/8/8/8/8/1b6/8/4K3 b - - 0 1", 16, 16, -(300 + 21 + 11) - 11},
    // a1 to e8 and a8 to e1: 4 files, 7 ranks.
    {"equal numbers of bishops", "b3k3/8/8/8/8/8/8/B3K3 w - - 0 1", 16, 16, 300 - 300 + 11},
};

TEST(EvaluateFull, Bishops) { expect_scores(EVALUATE, kBishopCases); }

TEST(EvaluateFull, StartPositionBalances) {
    // Each side: rooks on a back rank without pawns (7, king 7 ranks away),
    // every pawn blocked, no bishop aimed; only the side to move counts.
    EXPECT_EQ(evaluate_with(EVALUATE, position_from(START_FEN), 7, 16, 16), 11);
}

// Positions the FEN reader refuses, built by hand.
void put_piece(Position& pos, Square s, Piece piece) {
    Square* list = colour_of(piece) == WHITE ? pos.white_list : pos.black_list;
    int slot = 0;
    while (list[slot] != NO_SQUARE) ++slot;
    list[slot] = s;
    pos.board[board_index(s)] = piece;
}

void remove_piece(Position& pos, Square s) {
    Square* list = colour_of(piece_on(pos, s)) == WHITE ? pos.white_list : pos.black_list;
    for (int slot = 0; slot < 16; ++slot) {
        if (list[slot] == s) list[slot] = NO_SQUARE;
    }
    pos.board[board_index(s)] = 0;
}

TEST(EvaluateFull, PawnOnItsLastRankKeepsOnlyItsMaterial) {
    Position pos = position_from("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    put_piece(pos, make_square(0, 7), WHITE | PAWN);
    EXPECT_EQ(evaluate_with(EVALUATE, pos, 7, 16, 2), 100 + 11);  // a8: no passed-pawn or race term

    pos = position_from("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    put_piece(pos, make_square(7, 0), BLACK | PAWN);
    EXPECT_EQ(evaluate_with(EVALUATE, pos, 7, 2, 16), -100 + 11);  // h1, Black's own rank 7
}

TEST(EvaluateFull, MissingKingReadsAsA1) {
    // Black's king removed: its square stays at the cleared a1, so White's rook
    // a1 stands on the king's file (13 + 18) and rank (7 + 15).
    Position pos = position_from("4k3/8/8/8/8/8/8/R3K3 w - - 0 1");
    remove_piece(pos, make_square(4, 7));
    EXPECT_EQ(evaluate_with(EVALUATE, pos, 7, 16, 16), 450 + (13 + 18) + (7 + 15) + 11);
}

// The engine's evaluation reads square sets and memoises the structure; the
// plain reading fills the counter block. Over every position of the move
// trees, with the counts of a crowded board, of a middling one and of an
// ending (doubled pawns and king races weigh differently with each), and once
// more in reverse order so that the memo is met warm by other positions, the
// two agree.
TEST(EvaluateFull, AgreesWithThePlainReadingOverTheMoveTrees) {
    constexpr int kCounts[][2] = {{16, 16}, {9, 8}, {4, 5}, {2, 1}};
    for (const MoveTreeCase& c : kMoveTreeCases) {
        SCOPED_TRACE(c.name);
        std::vector<Position> positions;
        walk_move_tree(position_from(c.fen), kSanitized ? 2 : 3,
                       [&](const Position&, const Move&, const Position& after) { positions.push_back(after); });
        for (int pass = 0; pass < 2; ++pass) {
            long disagreements = 0;
            for (const auto& counts : kCounts) {
                for (const Position& pos : positions) {
                    const int depth = pass == 0 ? 7 : 8;
                    const bool in_check = mover_in_check(pos);
                    const int fast = evaluate_with(EVALUATE, pos, depth, counts[0], counts[1]);
                    disagreements += fast != evaluate_full_plain(pos, in_check);
                }
            }
            EXPECT_EQ(disagreements, 0) << "pass " << pass;
            std::reverse(positions.begin(), positions.end());
        }
    }
}

// The search scores a leaf after a quiet rook, bishop or king move from its
// parent's score and the change in the terms the moving piece's square takes
// part in. Over every such move of the move trees and of two endings whose
// passed pawns race (bishops and rooks beside the kings, queens on one side),
// at the counts of a middling board and of an ending, that change is the
// difference of the two boards scored afresh.
TEST(EvaluateFull, QuietStepChangesMatchTheBoardsScoredAfresh) {
    std::vector<MoveTreeCase> trees(std::begin(kMoveTreeCases), std::end(kMoveTreeCases));
    trees.push_back({"racing pawns, rooks and bishops", "8/1P3k2/4b3/8/2r5/6p1/3B4/R3K3 w - - 0 1", 3});
    trees.push_back({"racing pawns against a queen", "8/P4k2/8/3q4/8/1b3p2/6R1/4K3 b - - 0 1", 3});
    constexpr int kCounts[][2] = {{9, 8}, {4, 5}};
    int checked[8] = {};
    long mismatches = 0;
    for (const MoveTreeCase& c : trees) {
        walk_move_tree(position_from(c.fen), kSanitized ? 2 : c.depth,
                       [&](const Position& before, const Move& move, const Position& after) {
                           const int kind = kind_of(piece_on(before, move.from));
                           const int from = board_index(move.from);
                           const int to = board_index(move.to);
                           const bool castles = kind == KING && (from - to == 16 || to - from == 16);
                           if (move.captured_slot != NO_CAPTURE || move.promotion != 0 || castles) return;
                           if (kind != ROOK && kind != BISHOP && kind != KING) return;
                           const PieceSets sets = read_piece_sets(before);
                           const std::uint8_t mover = side_to_move(before);
                           for (const auto& counts : kCounts) {
                               g_white_pieces = counts[0];
                               g_black_pieces = counts[1];
                               const std::optional<std::int16_t> was = evaluate_full_sets(sets, true);
                               const std::optional<std::int16_t> is = evaluate_full_sets(read_piece_sets(after), true);
                               if (!was || !is || full_eval_short_cut(sets)) continue;
                               const KingShares shares = read_king_shares(sets, mover);
                               const int change = kind == KING
                                                      ? king_square_terms(shares, to) - king_square_terms(shares, from)
                                                      : quiet_line_change(sets, mover, kind, from, to);
                               ++checked[kind];
                               if (*is - *was != change && ++mismatches == 1) {
                                   ADD_FAILURE() << c.name << ": " << move_name(move) << " changes the score by "
                                                 << *is - *was << ", not " << change;
                               }
                           }
                       });
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_GT(checked[ROOK], 0);
    EXPECT_GT(checked[BISHOP], 0);
    EXPECT_GT(checked[KING], 0);
}

// The same for the full evaluation, at the counts of a middling board and of
// an ending, where the king races and doubled pawns weigh differently. The
// bound of a pawn, which a push can make passed, is read exactly only where
// its push is the whole change; the board built for it has one. The other
// pieces' bounds stay within the limit the search takes for them at once,
// and a king's within what its square's terms hold.
TEST(EvaluateFull, NoQuietMoveGainsMoreThanItsPieceBound) {
    std::vector<MoveTreeCase> trees(std::begin(kMoveTreeCases), std::end(kMoveTreeCases));
    trees.insert(trees.end(), std::begin(kQuietBoundTrees), std::end(kQuietBoundTrees));
    const std::vector<QuietGroup> groups = quiet_groups(trees, kSanitized ? 1 : 2);
    constexpr int kCounts[][2] = {{9, 8}, {4, 5}};
    BoundTally tally;
    for (const auto& counts : kCounts) {
        g_white_pieces = counts[0];
        g_black_pieces = counts[1];
        for (const QuietGroup& group : groups) {
            const std::optional<std::int16_t> was = evaluate_full_sets(group.before, true);
            if (!was || full_eval_short_cut(group.before)) continue;
            const int sign = group.mover == WHITE ? 1 : -1;
            int best = -SCORE_INFINITY;
            for (const PieceSets& after : group.after) {
                best = std::max(best, sign * (*evaluate_full_sets(after, true) - *was));
            }
            const int bound =
                group.kind == KING
                    ? king_step_gain(read_king_shares(group.before, group.mover), group.from, group.targets)
                    : full_quiet_gain(group.before, group.mover, group.kind, group.from, group.targets);
            if (group.kind != KING && group.kind != PAWN) {
                EXPECT_LE(bound, FULL_QUIET_GAIN_LIMIT);
            }
            if (group.kind == KING) {
                const int held = king_square_terms(read_king_shares(group.before, group.mover), group.from);
                EXPECT_LE(bound, king_step_gain_limit(group.mover == WHITE, held));
            }
            tally.add(group, best, bound);
        }
    }
    tally.expect_sound_and_met();
}

// Boards the short cut scores: a queen, a rook or a minor piece against the
// bare king, for either side, at depth 2 so that some leaves are bare kings.
constexpr MoveTreeCase kShortCutTrees[] = {
    {"queen against the king", "8/8/8/4k3/8/8/8/3QK3 w - - 0 1", 2},
    {"black queen against the king", "8/8/3qk3/8/8/8/8/6K1 b - - 0 1", 2},
    {"rook against the king", "8/8/8/3k4/8/8/2R5/2K5 w - - 0 1", 2},
    {"black rook against the king", "3r4/8/8/8/8/5k2/8/6K1 w - - 0 1", 2},
    {"bishop against the king", "8/8/4k3/8/8/8/3B4/4K3 w - - 0 1", 2},
};

// There the mating net is the only term a quiet move can change, and only a
// king's step changes it: by what short_cut_king_step says, and for the
// steps of one king together by no more than short_cut_king_gain, which one
// of them meets.
TEST(EvaluateFull, OnlyAKingStepMovesTheShortCutScore) {
    const std::vector<QuietGroup> groups = quiet_groups(kShortCutTrees, 1);
    int king_groups = 0;
    for (const QuietGroup& group : groups) {
        g_white_pieces = square_count(group.before.white);
        g_black_pieces = square_count(group.before.black);
        ASSERT_TRUE(full_eval_short_cut(group.before));
        const int was = *evaluate_full_sets(group.before, true);
        const int sign = group.mover == WHITE ? 1 : -1;
        int best = -SCORE_INFINITY;
        for (const PieceSets& after : group.after) {
            const int change = *evaluate_full_sets(after, true) - was;
            best = std::max(best, sign * change);
            if (group.kind != KING) {
                EXPECT_EQ(change, 0) << "a move of the " << group.kind << " on board index " << group.from;
                continue;
            }
            const int to = std::countr_zero((group.mover == WHITE ? after.white : after.black) & after.of_kind(KING));
            EXPECT_EQ(change, short_cut_king_step(group.before, group.mover, to)) << "a king step to " << to;
        }
        if (group.kind != KING) continue;
        ++king_groups;
        EXPECT_EQ(best, short_cut_king_gain(group.before, group.mover, group.targets));
    }
    EXPECT_GT(king_groups, 0);
}

}  // namespace
