// The term-by-term reading of the two evaluations: its terms are the chess
// terms worked out by hand, and over many positions they add up to what
// evaluate_full and evaluate_light return.
#include "eval/evaluation_terms.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "eval/evaluate_full.h"
#include "eval/evaluate_light.h"
#include "eval/score.h"
#include "search/deep.h"
#include "test_support.h"
#include "tools/bench_positions.h"
#include "board/make_move.h"
#include "uci/position_command.h"
#include "uci/storage.h"
#include "uci/uci_harness.h"

namespace {

const EvaluationTerm* find_term(const EvaluationReading& reading, const char* name) {
    for (int i = 0; i < reading.count; ++i) {
        if (std::strcmp(reading.terms[i].name, name) == 0) return &reading.terms[i];
    }
    return nullptr;
}

struct TermCase {
    const char* name;
    const char* fen;
    bool full;          // which evaluation: full or light
    const char* term;
    int white;
    int black;
};

// Piece counts are those of the position; the leaf ply is 7.
constexpr TermCase kTermCases[] = {
    // Pawns: 11 on a2 b2 c2 f2 g2 h2 (66); knights 3 on b1 and g1; bishops 16 on c1 and f1.
    {"start: pawn squares", START_FEN, false, "pawn squares", 66, 66},
    {"start: knight squares", START_FEN, false, "knight squares", 6, 6},
    {"start: bishop squares", START_FEN, false, "bishop squares", 32, 32},
    // The queen on White's fourth rank with 16 Black pieces: 3 + 16.
    {"early queen", "rnbqkbnr/pppppppp/8/8/3Q4/8/PPPPPPPP/RNB1KBNR w KQkq - 0 1", false, "early queen", -19, 0},
    // Kings on g1 and g8, no rook in the corner: each side has its g- and
    // h-pawn in front and the enemy's pawns on both files, 4 x 8.
    {"castled kings", "6k1/6pp/8/8/8/7P/6P1/6K1 w - - 0 1", false, "king shelter", 32, 32},
    // A rook left on h1 means the king never castled.
    {"rook in the corner", "6k1/6pp/8/8/8/7P/6P1/6KR w - - 0 1", false, "king shelter", 0, 32},
    // Queen against the king on a8 (centre distance 3 + 3), kings two apart:
    // 21 x 6 - 18 x 2.
    {"queen drives the king to the corner", "k7/8/K7/8/8/8/8/3Q4 w - - 0 1", true, "endgame short cut", 90, 0},
    // 10 pieces on the board: a doubled file costs 96 - 3 x 10.
    {"doubled pawns", "4k3/pppppp2/8/8/8/P7/P7/4K3 w - - 0 1", true, "doubled pawns", -66, 0},
    // Two rooks on the e-file, free of White pawns, count once: 13 (Black's
    // king on g8 is two files away). On the ranks only rank 1 is free of
    // White pawns: 7 (the a2 pawn shuts rank 2).
    {"rooks on a file", "6k1/5ppp/8/8/8/8/P3R3/K3R3 w - - 0 1", true, "rooks on files", 13, 0},
    {"rooks on the ranks", "6k1/5ppp/8/8/8/8/P3R3/K3R3 w - - 0 1", true, "rooks on ranks", 7, 0},
    // The d5 pawn stands on own rank 4, no Black pawn ahead on c, d or e:
    // 2 x 4 + 15 + 17 + 17. The a7 pawn on Black's own rank 1, the board's edge
    // and an empty b-file beside it: 2 + 1 + 34.
    {"passed pawns", "6k1/p7/8/3P4/8/8/8/3K4 w - - 0 1", true, "passed pawns", 57, 37},
    // White's race: Black's king three files from d and on d8's rank,
    // White's own king on the d-file: 4 x (3 + 0) - 0. Black's: White's king
    // three files from a and on a1's rank, Black's king six files away:
    // 4 x (3 + 0) - 4 x 6.
    {"king race", "6k1/p7/8/3P4/8/8/8/3K4 w - - 0 1", true, "king race", 12, -12},
    // The b2 bishop on the long diagonal to the king on h8, the c1 bishop off it.
    {"bishops aimed at the king", "7k/6p1/8/8/8/8/1B6/K1B5 w - - 0 1", true, "bishops aimed at the king", 11, 0},
};

TEST(EvaluationTerms, TermsWorkedOutByHand) {
    for (const TermCase& c : kTermCases) {
        SCOPED_TRACE(c.name);
        const Position pos = position_from(c.fen);
        count_pieces(pos);
        g_search_depth = 7;
        const EvaluationReading reading = c.full ? read_full_evaluation(pos) : read_light_evaluation(pos);
        const EvaluationTerm* term = find_term(reading, c.term);
        ASSERT_NE(term, nullptr) << c.term;
        EXPECT_EQ(term->white, c.white);
        EXPECT_EQ(term->black, c.black);
    }
}

TEST(EvaluationTerms, ShortCutLeavesOutTheLineTerms) {
    const Position pos = position_from("k7/8/K7/8/8/8/8/3Q4 w - - 0 1");
    count_pieces(pos);
    const EvaluationReading reading = read_full_evaluation(pos);
    EXPECT_TRUE(reading.short_cut);
    EXPECT_EQ(find_term(reading, "passed pawns"), nullptr);
    // 900 + 126 - 36 + 11.
    EXPECT_EQ(reading_score(reading), 1001);
}

TEST(EvaluationTerms, NoLegalMoveHasNoTerms) {
    struct Case {
        const char* name;
        const char* fen;
        bool mated;
        int score;
    };
    // The mate score of the leaf ply 8: 15000 - 15 x 8.
    constexpr Case cases[] = {
        {"White mated", "6k1/8/8/8/8/8/5PPP/r5K1 w - - 0 1", true, -14880},
        {"Black mated", "R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1", true, 14880},
        {"stalemate", "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Position pos = position_from(c.fen);
        count_pieces(pos);
        g_search_depth = 8;
        for (const EvaluationReading& reading : {read_full_evaluation(pos), read_light_evaluation(pos)}) {
            EXPECT_TRUE(reading.no_legal_move);
            EXPECT_EQ(reading.mated, c.mated);
            EXPECT_EQ(reading.count, 0);
            EXPECT_EQ(reading_score(reading), c.score);
        }
    }
}

// The reading and the evaluations agree with the piece counts as given: those
// of the position, and (as root ordering evaluates a root move's position with
// the root's counts) those of the position before the move.
void expect_readings_add_up(const Position& pos, const Position& counted, const std::string& where) {
    count_pieces(counted);
    for (const std::int16_t depth : {7, 8}) {
        g_search_depth = depth;
        ASSERT_EQ(reading_score(read_full_evaluation(pos)), evaluate_full(pos)) << where;
        ASSERT_EQ(reading_score(read_light_evaluation(pos)), evaluate_light(pos)) << where;
    }
}

TEST(EvaluationTerms, AddUpOverMoveTrees) {
    ensure_engine_initialised();
    for (const MoveTreeCase& c : kMoveTreeCases) {
        SCOPED_TRACE(c.name);
        const Position root = position_from(c.fen);
        expect_readings_add_up(root, root, c.name);
        const int depth = kSanitized ? 2 : c.depth;
        walk_move_tree(root, depth, [&](const Position& before, const Move& move, const Position& after) {
            expect_readings_add_up(after, after, move_name(move));
            expect_readings_add_up(after, before, move_name(move) + " with the counts before it");
        });
    }
}

// The positions of vorn bench, each as the search sees it: the last move of
// its list played.
TEST(EvaluationTerms, AddUpOverTheBenchPositions) {
    LoopSession session;
    ASSERT_TRUE(session.started());
    for (const char* arguments : BENCH_POSITIONS) {
        SCOPED_TRACE(arguments);
        ASSERT_EQ(run_command_line((std::string("position ") + arguments).c_str()), Next::Continue);
        if (move_pending()) play_pending_move();
        const Position pos = *g_position;
        expect_readings_add_up(pos, pos, arguments);
        MoveList moves;
        generate_legal_moves(pos, moves);
        for (int i = 0; i < moves.count; ++i) {
            Position after = pos;
            make_move(moves.entries[i], after);
            expect_readings_add_up(after, after, move_name(moves.entries[i]));
        }
    }
}

}  // namespace
