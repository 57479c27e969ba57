// The table form of the evaluation tests: a FEN, the piece counts the search
// would have stored for it, and the score worked out by hand.
#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <span>
#include <vector>

#include <gtest/gtest.h>

#include "board/leaf_planes.h"
#include "board/movegen.h"
#include "board/piece_sets.h"
#include "board/position.h"
#include "eval/score.h"
#include "test_support.h"

struct EvalCase {
    const char* name;
    const char* fen;
    int white_pieces;  // the counts the search would have stored; n below is their sum
    int black_pieces;
    int expected;
};

using Evaluation = std::int16_t (*)(const Position&);

inline int evaluate_with(Evaluation evaluate, const Position& pos, int depth, int white_pieces, int black_pieces) {
    g_search_depth = static_cast<std::int16_t>(depth);
    g_white_pieces = white_pieces;
    g_black_pieces = black_pieces;
    return evaluate(pos);
}

// Every row at the leaf depth 7.
inline void expect_scores(Evaluation evaluate, std::span<const EvalCase> cases) {
    for (const EvalCase& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(evaluate_with(evaluate, position_from(row.fen), 7, row.white_pieces, row.black_pieces),
                  row.expected);
    }
}

// Fool's mate and a back-rank mate; two cornered kings with no square left
// but not in check.
inline constexpr char WHITE_MATED[] = "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3";
inline constexpr char BLACK_MATED[] = "R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1";
inline constexpr char WHITE_STALEMATED[] = "k7/8/8/8/8/1q6/8/K7 w - - 0 1";
inline constexpr char BLACK_STALEMATED[] = "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1";

struct NoMoveCase {
    const char* name;
    const char* fen;
    int depth;
    int expected;
};

inline constexpr NoMoveCase kNoMoveCases[] = {
    // The mate counts as found at the leaf ply, whatever the material.
    {"White mated at depth 7", WHITE_MATED, 7, -(15000 - 15 * 7)},  // -14895
    {"White mated at depth 8", WHITE_MATED, 8, -(15000 - 15 * 8)},  // -14880
    {"Black mated at depth 7", BLACK_MATED, 7, 15000 - 15 * 7},
    {"Black mated at depth 8", BLACK_MATED, 8, 15000 - 15 * 8},
    // Stalemate is a draw, without the side-to-move term; Black's extra queen
    // and White's extra queen count for nothing.
    {"White stalemated at depth 7", WHITE_STALEMATED, 7, 0},
    {"White stalemated at depth 8", WHITE_STALEMATED, 8, 0},
    {"Black stalemated at depth 7", BLACK_STALEMATED, 7, 0},
    {"Black stalemated at depth 8", BLACK_STALEMATED, 8, 0},
};

// Both evaluations begin with the same test of a side to move without a move.
inline void expect_no_move_scores(Evaluation evaluate) {
    for (const NoMoveCase& row : kNoMoveCases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(evaluate_with(evaluate, position_from(row.fen), row.depth, 16, 16), row.expected);
    }
}

// One piece's quiet moves (none takes, promotes or castles) in a position,
// with the planes of the board after each: what a bound on those moves has to
// hold for.
struct QuietGroup {
    PieceSets before;
    std::uint8_t mover;
    int kind;
    int from;
    SquareSet targets;
    std::vector<PieceSets> after;
};

// The quiet groups of every position of the trees, and of the positions
// themselves, to the given depth.
inline std::vector<QuietGroup> quiet_groups(std::span<const MoveTreeCase> trees, int depth) {
    ensure_engine_initialised();
    std::vector<Position> positions;
    for (const MoveTreeCase& tree : trees) {
        const Position root = position_from(tree.fen);
        positions.push_back(root);
        walk_move_tree(root, depth,
                       [&](const Position&, const Move&, const Position& after) { positions.push_back(after); });
    }
    std::vector<QuietGroup> groups;
    for (const Position& pos : positions) {
        MoveList moves;
        generate_legal_moves(pos, moves);
        int group_of[64];
        std::fill(std::begin(group_of), std::end(group_of), -1);
        for (int i = 0; i < moves.count; ++i) {
            const Move& move = moves.entries[i];
            const int kind = kind_of(piece_on(pos, move.from));
            const int from = board_index(move.from), to = board_index(move.to);
            const bool castles = kind == KING && (to - from == 16 || from - to == 16);
            if (move.captured_slot != NO_CAPTURE || move.promotion != 0 || castles) continue;
            if (group_of[from] < 0) {
                group_of[from] = static_cast<int>(groups.size());
                groups.push_back({read_piece_sets(pos), side_to_move(pos), kind, from, 0, {}});
            }
            QuietGroup& group = groups[group_of[from]];
            group.targets |= SquareSet{1} << to;
            group.after.push_back(sets_after_quiet_move(group.before, group.mover, kind, from, to));
        }
    }
    return groups;
}

// Each group's best gain held to its piece's bound: a gain above the bound
// is a fault, and for every kind some group should meet its bound exactly, so
// that a bound made tighter by a little fails.
struct BoundTally {
    long over = 0;
    int met[8] = {};

    void add(const QuietGroup& group, int best, int bound) {
        met[group.kind] += best == bound;
        if (best > bound && ++over == 1) {
            ADD_FAILURE() << "a move of the " << group.kind << " on board index " << group.from << " gains " << best
                          << ", more than its bound " << bound;
        }
    }

    void expect_sound_and_met() const {
        EXPECT_EQ(over, 0);
        for (const int kind : {KING, QUEEN, ROOK, BISHOP, KNIGHT, PAWN}) EXPECT_GT(met[kind], 0) << "kind " << kind;
    }
};

// Extra boards for the bounds: castled and castling kings with their
// shelters, queens out early and at home, rooks that free a file or a
// shelter, passed pawns racing kings, from both sides.
inline constexpr MoveTreeCase kQuietBoundTrees[] = {
    {"king steps into its shelter", "6k1/5ppp/8/8/8/8/6PP/5K2 w - - 0 1", 2},
    {"rook leaves the castled king's corner", "r5k1/6pp/8/8/8/7P/6P1/6KR w - - 0 1", 2},
    {"black king and rook by their shelter", "5k1r/6pp/8/8/8/8/6PP/R5K1 b - - 0 1", 2},
    {"queens out early", "r3k2r/ppp2ppp/8/3q4/3Q4/8/PPP2PPP/R3K2R w KQkq - 0 1", 2},
    {"rook opens a file beside the king", "2k5/p7/8/8/8/8/P7/R3K3 w - - 0 1", 2},
    {"racing pawns, rooks and bishops", "8/1P3k2/4b3/8/2r5/6p1/3B4/R3K3 w - - 0 1", 2},
    {"racing pawns against a queen", "8/P4k2/8/3q4/8/1b3p2/6R1/4K3 b - - 0 1", 2},
    {"pawn about to pass between two", "4k3/8/8/3p1p2/4P3/3P1P2/8/4K3 w - - 0 1", 3},
};

