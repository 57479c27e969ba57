#include "board/movegen.h"

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstring>
#include <functional>
#include <string>

#include "board/attacks.h"
#include "board/fen.h"
#include "board/fen_writer.h"
#include "board/make_move.h"
#include "board/move_tables.h"
#include "test_support.h"

namespace {

// The moves of a list as UCI words in list order, separated by blanks.
std::string list_text(const MoveList& list, Square only_from = NO_SQUARE) {
    std::string text;
    for (int i = 0; i < list.count; ++i) {
        if (only_from != NO_SQUARE && list.entries[i].from != only_from) continue;
        if (!text.empty()) text += ' ';
        text += move_name(list.entries[i]);
    }
    return text;
}

MoveList generated(const Position& pos) {
    MoveList list;
    generate_legal_moves(pos, list);
    return list;
}

constexpr Square E1 = 0x40, E8 = 0x47;

struct OrderCase {
    const char* name;
    const char* fen;
    Square only_from;  // NO_SQUARE: the whole list
    const char* moves;
};

const OrderCase kOrderCases[] = {
    // Pawns a2..h2 hold slots 0..7, the back rank 8..15: the pawns first, file by
    // file, single push before double; then the knights, each in jump order.
    {"start position", START_FEN, NO_SQUARE,
     "a2a3 a2a4 b2b3 b2b4 c2c3 c2c4 d2d3 d2d4 e2e3 e2e4 f2f3 f2f4 g2g3 g2g4 h2h3 h2h4 b1a3 b1c3 g1f3 g1h3"},
    // Rook a1 (slot 0): up the file, then right to d1; king (slot 1) with each castling
    // move right after the step it passes over; rook h1 (slot 2): left, then up.
    {"castling both ways", "4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", NO_SQUARE,
     "a1a2 a1a3 a1a4 a1a5 a1a6 a1a7 a1a8 a1b1 a1c1 a1d1 e1d1 e1c1 e1d2 e1e2 e1f2 e1f1 e1g1 h1g1 h1f1 h1h2 h1h3 h1h4 "
     "h1h5 h1h6 h1h7 h1h8"},
    {"rook on d8 guards the transit square d1", "3rk3/8/8/8/8/8/8/R3K2R w KQ - 0 1", E1, "e1e2 e1f2 e1f1 e1g1"},
    {"rook on c8 guards the destination c1", "2r1k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", E1, "e1d1 e1d2 e1e2 e1f2 e1f1 e1g1"},
    {"rook on b8 attacks only b1, which the king never crosses", "1r2k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", E1,
     "e1d1 e1c1 e1d2 e1e2 e1f2 e1f1 e1g1"},
    {"castling without the right", "4k3/8/8/8/8/8/8/R3K2R w Q - 0 1", E1, "e1d1 e1c1 e1d2 e1e2 e1f2 e1f1"},
    {"castling with a piece between king and rook", "4k3/8/8/8/8/8/8/RN2K2R w KQ - 0 1", E1,
     "e1d1 e1d2 e1e2 e1f2 e1f1 e1g1"},
    // The black king castles only from its own back rank; its e1 entry has the
    // castling targets too but they are never used.
    {"black king on e1 never castles", "3K4/8/8/8/8/8/8/r3k2r b kq - 0 1", E1, "e1d1 e1d2 e1e2 e1f2 e1f1"},
    // Slot 1 (d7) comes first on the eighth rank; slot 8 (e7) last.
    {"black castles from e8", "r3k2r/8/8/8/8/8/8/4K3 b kq - 0 1", E8, "e8d7 e8d8 e8c8 e8f8 e8g8 e8f7 e8e7"},
    // e3 is attacked by the rook; e1 lies behind the king on the rook's file, where
    // the king itself hides the attack.
    {"no retreat along a checking file", "4r3/8/8/8/8/8/4K3/7k w - - 0 1", NO_SQUARE, "e2d1 e2d2 e2d3 e2f3 e2f2 e2f1"},
    {"no retreat along a checking diagonal", "7k/8/8/8/1b6/8/3K4/8 w - - 0 1", NO_SQUARE,
     "d2c1 d2c2 d2d3 d2e3 d2e2 d2d1"},
    // d2 and e2 are guarded, f1 and d1 are not; nothing but the king may move.
    {"double check", "4r3/8/8/8/8/5n2/8/4K2k w - - 0 1", NO_SQUARE, "e1d1 e1f2 e1f1"},
    // Bishop b5 takes the checker, then blocks; rook d4 and knight c3 block.
    {"evasions of a rook check", "4r2k/8/8/1B6/3R4/2N5/8/4K3 w - - 0 1", NO_SQUARE,
     "b5e8 b5e2 d4e4 c3e2 c3e4 e1d1 e1d2 e1f2 e1f1"},
    // Taking en passant removes the checking pawn, and the king may take it too.
    {"en passant answers a pawn check", "8/8/8/3k4/4Pp2/8/8/4K3 b - e3 0 1", NO_SQUARE,
     "d5c4 d5c5 d5c6 d5d6 d5e6 d5e5 d5e4 d5d4 f4e3"},
    {"en passant would open the rank to the rook", "8/8/8/K2Pp2r/8/8/8/7k w - e6 0 1", 0x34, "d5d6"},
    {"en passant with the rank closed", "8/8/8/K2Pp3/8/8/8/7k w - e6 0 1", 0x34, "d5d6 d5e6"},
    {"pawn pinned on a diagonal may take its pinner", "4k3/8/8/8/8/6b1/5P2/4K3 w - - 0 1", 0x51, "f2g3"},
    {"pawn shielded from the bishop is free", "4k3/8/8/8/7b/6p1/5P2/4K3 w - - 0 1", 0x51, "f2f3 f2f4 f2g3"},
    {"rook pinned on a file keeps the file", "4r2k/8/8/8/8/8/4R3/4K3 w - - 0 1", 0x41, "e2e3 e2e4 e2e5 e2e6 e2e7 e2e8"},
    {"pinned knight cannot move", "4r2k/8/8/8/8/8/4N3/4K3 w - - 0 1", 0x41, ""},
    // The promotion taking the rook first (slot 3 toward the a-file), then the push.
    {"promotions with capture", "r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1", NO_SQUARE,
     "b7a8q b7a8r b7a8b b7a8n b7b8q b7b8r b7b8b b7b8n e1d1 e1d2 e1e2 e1f2 e1f1"},
    // A black pawn: capture toward the a-file, toward the h-file, then the push.
    {"black pawn order", "4k3/8/8/8/8/8/3p4/2N1N2K b - - 0 1", 0x31,
     "d2c1q d2c1r d2c1b d2c1n d2e1q d2e1r d2e1b d2e1n d2d1q d2d1r d2d1b d2d1n"},
    {"white pawn order", "4k3/8/8/3p1p2/4P3/8/8/7K w - - 0 1", 0x43, "e4d5 e4e5 e4f5"},
    {"pawn push blocked by an enemy piece", "4k3/8/8/8/8/4n3/4P3/7K w - - 0 1", 0x41, ""},
    {"double push blocked on the fourth rank", "4k3/8/8/8/4n3/8/4P3/7K w - - 0 1", 0x41, "e2e3"},
    {"knight jump order", "4k3/8/8/8/3N4/8/8/7K w - - 0 1", 0x33, "d4c2 d4c6 d4e2 d4e6 d4b3 d4b5 d4f3 d4f5"},
    {"queen slot order", "4k3/8/8/8/3Q4/8/8/7K w - - 0 1", 0x33,
     "d4c3 d4b2 d4a1 d4c4 d4b4 d4a4 d4c5 d4b6 d4a7 d4d5 d4d6 d4d7 d4d8 d4e5 d4f6 d4g7 d4h8 d4e4 d4f4 d4g4 d4h4 "
     "d4e3 d4f2 d4g1 d4d3 d4d2 d4d1"},
};

class GenerationOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(GenerationOrder, ListsMovesInTheFixedOrder) {
    const OrderCase& c = GetParam();
    EXPECT_EQ(list_text(generated(position_from(c.fen)), c.only_from), c.moves);
}

INSTANTIATE_TEST_SUITE_P(Cases, GenerationOrder, ::testing::ValuesIn(kOrderCases),
                         [](const ::testing::TestParamInfo<OrderCase>& info) {
                             std::string name;
                             for (const char* ch = info.param.name; *ch != '\0'; ++ch) {
                                 name += std::isalnum(static_cast<unsigned char>(*ch)) ? *ch : '_';
                             }
                             return name;
                         });

TEST(GenerateLegalMoves, StartPositionCapturesNothing) {
    const MoveList list = generated(position_from(START_FEN));
    ASSERT_EQ(list.count, 20);
    for (int i = 0; i < list.count; ++i) {
        EXPECT_EQ(list.entries[i].captured_slot, NO_CAPTURE);
        EXPECT_EQ(list.entries[i].promotion, 0);
        EXPECT_EQ(list.entries[i].reserved, 0);
        EXPECT_EQ(list.entries[i].score, 0);
    }
    EXPECT_EQ(list.entries[0].piece_slot, 0);    // a2
    EXPECT_EQ(list.entries[16].piece_slot, 9);   // b1
    EXPECT_EQ(list.entries[19].piece_slot, 14);  // g1
}

TEST(GenerateLegalMoves, CapturedSlotNamesTheVictim) {
    // Black list: a8 rook 0, e8 king 1.
    const MoveList promotions = generated(position_from("r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1"));
    EXPECT_EQ(promotions.entries[0].captured_slot, 0);
    EXPECT_EQ(promotions.entries[4].captured_slot, NO_CAPTURE);
    // Black list: e5 pawn 0, h1 king 1. The en-passant move takes the e5 pawn.
    const Position en_passant_position = position_from("8/8/8/K2Pp3/8/8/8/7k w - e6 0 1");
    EXPECT_EQ(legal_move(en_passant_position, "d5e6").captured_slot, 0);
    EXPECT_EQ(legal_move(en_passant_position, "d5d6").captured_slot, NO_CAPTURE);
}

TEST(GenerateLegalMoves, EnPassantWithoutVictimIsDropped) {
    // Set up behind the reader's back: an en-passant square with no pawn behind it.
    Position pos = position_from("4k3/8/8/3P4/8/8/8/4K3 w - - 0 1");
    pos.ep_square = 0x45;  // e6
    EXPECT_EQ(list_text(generated(pos), 0x34), "d5d6");
}

TEST(GenerateLegalMoves, ClearsEveryByteBeyondTheList) {
    MoveList list;
    std::memset(&list, 0xAB, sizeof list);
    generate_legal_moves(position_from(START_FEN), list);
    const auto* bytes = reinterpret_cast<const unsigned char*>(&list.entries[list.count]);
    const std::size_t rest = sizeof list.entries - list.count * sizeof(Move);
    for (std::size_t i = 0; i < rest; ++i) ASSERT_EQ(bytes[i], 0) << "byte " << i;
    EXPECT_EQ(list.mated, 0);
    EXPECT_EQ(list.in_check, 0);
}

// White: Ra8 0, Rh8 1, Qd7 2, Qb6 3, Qg6 4, Qe5 5, ... 218 legal moves in all.
// By hand: Ra8 b8-g8 and a7-a4 = 10; Rh8 g8-b8 and h7-h5 = 9; Qd7 3+3+1+1+1+4+4+4 = 21;
// Qb6 1+1+1+2+2+4+4+4 = 19; Qg6 4+4+2+2+1+1+1+4 = 19: 78 so far. Qe5 then lists
// d4 c3 b2, d5 c5 b5 a5, d6 c7 b8, e6 e7 e8, f6 g7, f5 g5 h5, f4 g3 h2, e4: its 22nd
// move, e5e4, is the 100th, and e5e3 with everything after it is lost.
TEST(GenerateLegalMoves, KeepsTheFirstHundredOf218) {
    const MoveList list = generated(position_from("R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - - 0 1"));
    ASSERT_EQ(list.count, MAX_MOVES);
    const int expected_per_slot[] = {10, 9, 21, 19, 19, 22};
    int index = 0;
    for (int slot = 0; slot < 6; ++slot) {
        for (int k = 0; k < expected_per_slot[slot]; ++k, ++index) {
            ASSERT_EQ(list.entries[index].piece_slot, slot) << "move " << index;
        }
    }
    EXPECT_EQ(move_name(list.entries[99]), "e5e4");
    EXPECT_EQ(list.in_check, 0);
    EXPECT_EQ(list.mated, 0);
}

// Black rooks on b8, c7, d6, e5, f4, g3 share no file or rank: 13 moves for b8 (h8 holds
// the king), 14 for each other rook, 3 for the king: 86 before the pawn on a2, the last
// piece of the list. A queen instead of a rook adds its diagonal moves: b8 1, c7 3,
// d6 5, e5 6, g3 4.
struct PromotionCase {
    const char* name;
    const char* fen;
    int before_pawn;
    int count;
    const char* pawn_moves;
};

const PromotionCase kPromotionCases[] = {
    {"all rooks", "1r5k/2r5/3r4/4r3/5r2/6r1/p7/7K b - - 0 1", 86, 90, "a2a1q a2a1r a2a1b a2a1n"},
    {"96 before: all four fill the list", "1r5k/2r5/3r4/4q3/5r2/6q1/p7/7K b - - 0 1", 96, 100,
     "a2a1q a2a1r a2a1b a2a1n"},
    {"97 before: queen only", "1r5k/2r5/3q4/4q3/5r2/6r1/p7/7K b - - 0 1", 97, 98, "a2a1q"},
    {"98 before: queen only", "1q5k/2r5/3q4/4q3/5r2/6r1/p7/7K b - - 0 1", 98, 99, "a2a1q"},
    {"99 before: queen only", "1r5k/2q5/3r4/4q3/5r2/6q1/p7/7K b - - 0 1", 99, 100, "a2a1q"},
};

TEST(GenerateLegalMoves, PromotionsNearTheEndOfTheList) {
    for (const PromotionCase& c : kPromotionCases) {
        SCOPED_TRACE(c.name);
        const MoveList list = generated(position_from(c.fen));
        EXPECT_EQ(list.count, c.count);
        EXPECT_EQ(list_text(list, 0x01), c.pawn_moves);
        EXPECT_EQ(list.entries[c.before_pawn].from, 0x01);
    }
}

struct OutcomeCase {
    const char* name;
    const char* fen;
    int count;
    int mated;
    int in_check;
};

const OutcomeCase kOutcomeCases[] = {
    {"stalemate", "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", 0, 0, 0},
    {"mate", "7k/6Q1/6K1/8/8/8/8/8 b - - 0 1", 0, 1, 1},
    {"check with a way out", "4r3/8/8/8/8/8/4K3/7k w - - 0 1", 6, 0, 1},
    {"quiet start", START_FEN, 20, 0, 0},
};

TEST(GenerateLegalMoves, MateAndStalemateFlags) {
    for (const OutcomeCase& c : kOutcomeCases) {
        SCOPED_TRACE(c.name);
        const MoveList list = generated(position_from(c.fen));
        EXPECT_EQ(list.count, c.count);
        EXPECT_EQ(list.mated, c.mated);
        EXPECT_EQ(list.in_check, c.in_check);
    }
}

TEST(HasLegalMove, AgreesWithTheGeneratorAndStoresNoMove) {
    ensure_engine_initialised();
    for (const OutcomeCase& c : kOutcomeCases) {
        SCOPED_TRACE(c.name);
        std::memset(g_probe_moves, 0xAB, sizeof *g_probe_moves);
        has_legal_move(position_from(c.fen));
        EXPECT_EQ(g_probe_moves->count, c.count > 0 ? 1 : 0);
        EXPECT_EQ(g_probe_moves->mated, c.mated);
        EXPECT_EQ(g_probe_moves->in_check, c.in_check);
        const Move zero = {};
        EXPECT_EQ(std::memcmp(&g_probe_moves->entries[0], &zero, sizeof zero), 0);
    }
}

// A list entry whose square holds no piece, or lies off the board, stops generation
// where it is met: the moves before it stay, and neither flag is set.
TEST(GenerateLegalMoves, StopsAtACorruptListEntry) {
    Position emptied = position_from(START_FEN);
    emptied.board[board_index(0x31)] = 0;  // d2, white slot 3
    EXPECT_EQ(list_text(generated(emptied)), "a2a3 a2a4 b2b3 b2b4 c2c3 c2c4");

    Position off_board = position_from("4r3/8/8/8/8/8/P3K3/7k w - - 0 1");  // in check
    off_board.white_list[0] = 0x80;                                         // the a2 pawn
    const MoveList list = generated(off_board);
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(list.mated, 0);
    EXPECT_EQ(list.in_check, 0);

    has_legal_move(off_board);
    EXPECT_EQ(g_probe_moves->count, 0);
    EXPECT_EQ(g_probe_moves->mated, 0);
    EXPECT_EQ(g_probe_moves->in_check, 0);
}

TEST(GenerateLegalMoves, LeavesThePositionUnchanged) {
    const Position pos = position_from("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
    const Position copy = pos;
    generated(pos);
    has_legal_move(pos);
    EXPECT_EQ(std::memcmp(&pos, &copy, sizeof pos), 0);
}

// The generator's steps written out one by one, plainly and slowly, with the
// attack, check and pin questions asked exactly where the steps ask them. The fast
// generator must produce the same list, byte for byte, on every position reached.
class ReferenceGenerator {
  public:
    explicit ReferenceGenerator(const Position& pos) : pos_(pos) {}

    MoveList moves() {
        std::memset(&list_, 0, sizeof list_);
        const bool white = white_to_move(pos_);
        const Square* own = white ? pos_.white_list : pos_.black_list;
        const Square king = own[white ? pos_.white_king_slot : pos_.black_king_slot];
        ci_ = find_checkers(pos_, king);
        king_ = king;
        for (int i = 0; i < 16; ++i) {
            const Square s = own[i];
            if (s == NO_SQUARE) continue;
            const int kind = kind_of(piece_on(pos_, s));
            if (file_of(s) > 7 || kind < KING || kind > PAWN) return list_;
            piece_moves(i, s, kind);
        }
        list_.in_check = ci_ != 0;
        list_.mated = list_.count == 0 && ci_ != 0;
        return list_;
    }

  private:
    std::uint8_t mover() const { return side_to_move(pos_); }

    void piece_moves(int i, Square s, int kind) {
        ForbiddenSlots forbidden = {};
        const Ray* rays = rays_at(kind - 1, s);
        if (kind == PAWN) {
            const bool white = mover() == WHITE;
            for (const int slot : white ? std::array<int, 3>{1, 7, 8} : std::array<int, 3>{3, 4, 5}) {
                forbidden[slot] = 1;
            }
            for (const int slot : white ? std::array<int, 2>{3, 5} : std::array<int, 2>{1, 7}) {
                if (rays[slot].count == 0) continue;
                const Square q = rays[slot].targets[0];
                const bool opponent_there = colour_of(piece_on(pos_, q)) == opponent_of(mover());
                if (!opponent_there && q != pos_.ep_square) forbidden[slot] = 1;
            }
        }
        if (kind != KING) find_pin(pos_, s, forbidden);
        for (int j = 0; j < RAY_SLOTS; ++j) {
            if (rays[j].count == 0 || forbidden[j] != 0) continue;
            walk_slot(i, s, kind, j, rays[j]);
        }
    }

    void walk_slot(int i, Square s, int kind, int j, const Ray& ray) {
        bool previous_occupied = false;
        for (int n = 0; n < ray.count; ++n) {
            const Square q = ray.targets[n];
            if (previous_occupied) return;
            if (checker_count(ci_) > 1 && kind != KING) return;
            const Piece p = piece_on(pos_, q);
            if (colour_of(p) == mover()) {
                if (kind == KNIGHT) continue;
                return;
            }
            if (p != 0 && kind == PAWN && (j == 4 || j == 8)) return;
            if (kind == KING && !king_may_step(s, j, n, q)) return;
            if (p != 0 && kind != KNIGHT) previous_occupied = true;
            if (ci_ != 0 && kind != KING && !answers_check(kind, q)) continue;
            if (kind == PAWN && q == pos_.ep_square && ep_exposes_king(pos_, s)) return;
            if (list_.count >= MAX_MOVES) continue;
            write(i, s, kind, q, p);
        }
    }

    bool king_may_step(Square s, int j, int n, Square q) const {
        if (square_attacked(pos_, q)) return false;
        if (ci_ != 0 && first_dir(ci_) != 0 && j == opposite_slot(first_dir(ci_))) return false;
        if (ci_ != 0 && second_dir(ci_) != 0 && j == opposite_slot(second_dir(ci_))) return false;
        if (n == 0) return true;
        const bool white = mover() == WHITE;
        const int rank = white ? 0 : 7;
        if (rank_of(s) != rank || ci_ != 0) return false;
        auto empty = [&](int file) { return piece_on(pos_, make_square(file, rank)) == 0; };
        if (j == 2) return (pos_.state & (white ? CASTLE_WQ : CASTLE_BQ)) != 0 && empty(3) && empty(2) && empty(1);
        return (pos_.state & (white ? CASTLE_WK : CASTLE_BK)) != 0 && empty(5) && empty(6);
    }

    bool answers_check(int kind, Square q) const {
        if (first_dir(ci_) != 0) {
            const Ray& line = rays_at(QUEEN_TABLE, king_)[first_dir(ci_)];
            for (int n = 0; n < line.count; ++n) {
                if (line.targets[n] == q) return true;
                if (line.targets[n] == first_square(ci_)) return false;
            }
            return false;
        }
        const bool pawn_checker = kind_of(piece_on(pos_, first_square(ci_))) == PAWN;
        return q == first_square(ci_) || (kind == PAWN && q == pos_.ep_square && pawn_checker);
    }

    static std::uint8_t lowest_slot(const Square* list, Square s) {
        for (std::uint8_t slot = 0; slot < 16; ++slot) {
            if (list[slot] == s) return slot;
        }
        return NO_CAPTURE;
    }

    void write(int i, Square s, int kind, Square q, Piece p) {
        const Square* theirs = mover() == WHITE ? pos_.black_list : pos_.white_list;
        Move m = {s, q, static_cast<std::uint8_t>(i), NO_CAPTURE, 0, 0, 0};
        if (p != 0) m.captured_slot = lowest_slot(theirs, q);
        if (kind == PAWN && q == pos_.ep_square) {
            m.captured_slot = lowest_slot(theirs, make_square(file_of(q), rank_of(s)));
            if (m.captured_slot == NO_CAPTURE) return;
        }
        if (kind != PAWN || (rank_of(q) != 0 && rank_of(q) != 7)) {
            list_.entries[list_.count++] = m;
            return;
        }
        const int promotions = list_.count < MAX_MOVES - 3 ? 4 : 1;
        for (int k = 0; k < promotions; ++k) {
            m.promotion = static_cast<std::uint8_t>(QUEEN + k);
            list_.entries[list_.count++] = m;
        }
    }

    const Position& pos_;
    MoveList list_ = {};
    CheckInfo ci_ = 0;
    Square king_ = NO_SQUARE;
};

// Walks the tree below pos, comparing both generators and the probe at every node.
void compare_generators(const Position& pos, int depth) {
    const MoveList expected = ReferenceGenerator(pos).moves();
    const MoveList actual = generated(pos);
    ASSERT_EQ(std::memcmp(&expected, &actual, sizeof actual), 0)
        << "expected: " << list_text(expected) << "\nactual:   " << list_text(actual);
    has_legal_move(pos);
    ASSERT_EQ(g_probe_moves->count, expected.count > 0 ? 1 : 0);
    ASSERT_EQ(g_probe_moves->mated, expected.mated);
    ASSERT_EQ(g_probe_moves->in_check, expected.in_check);
    if (depth == 0) return;
    for (int i = 0; i < actual.count; ++i) {
        Position child = pos;
        make_move(actual.entries[i], child);
        compare_generators(child, depth - 1);
        if (::testing::Test::HasFatalFailure()) return;
    }
}

struct TreeCase {
    const char* fen;
    int depth;
};

const TreeCase kTreeCases[] = {
    {START_FEN, 3},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 2},
    {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 4},
    {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 2},
    {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 2},
    {"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", 2},
    {"R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - - 0 1", 1},
    {"1r5k/2q5/3r4/4q3/5r2/6q1/p7/7K b - - 0 1", 1},
    {"8/8/8/3k4/4Pp2/8/8/4K3 b - e3 0 1", 3},
    {"4r3/8/8/8/8/5n2/8/4K2k w - - 0 1", 3},
    {"4r2k/8/8/8/8/8/8/4K2r w - - 0 1", 2},
};

TEST(GenerateLegalMoves, MatchesTheStepsWrittenOut) {
    for (const TreeCase& c : kTreeCases) {
        SCOPED_TRACE(c.fen);
        compare_generators(position_from(c.fen), c.depth);
        if (HasFatalFailure()) return;
    }
    for (const OrderCase& c : kOrderCases) {
        SCOPED_TRACE(c.name);
        compare_generators(position_from(c.fen), 2);
        if (HasFatalFailure()) return;
    }
    for (const PromotionCase& c : kPromotionCases) {
        SCOPED_TRACE(c.name);
        compare_generators(position_from(c.fen), 1);
        if (HasFatalFailure()) return;
    }
}

// The root and every position of the tree of the given depth below it.
void for_tree_positions(const Position& root, int depth, const std::function<void(const Position&)>& check) {
    check(root);
    walk_move_tree(root, depth, [&](const Position&, const Move&, const Position& after) { check(after); });
}

// The generation from square sets against the walk over the move tables: the
// whole 804 bytes of the list, starting from different garbage so that the
// zeroed tail is compared too.
void expect_same_as_plain(const Position& pos, long& differences, std::string& first) {
    MoveList fast;
    MoveList plain;
    std::memset(&fast, 0xAB, sizeof fast);
    std::memset(&plain, 0xCD, sizeof plain);
    generate_legal_moves(pos, fast);
    generate_legal_moves_plain(pos, plain);
    if (std::memcmp(&fast, &plain, sizeof fast) == 0) return;
    if (differences++ == 0) first = "sets:  " + list_text(fast) + "\nplain: " + list_text(plain);
}

TEST(GenerateLegalMoves, SameListsAsThePlainWalkOverTheMoveTrees) {
    for (const MoveTreeCase& c : kMoveTreeCases) {
        SCOPED_TRACE(c.name);
        long differences = 0;
        std::string first;
        for_tree_positions(position_from(c.fen), kSanitized ? c.depth - 1 : c.depth,
                           [&](const Position& pos) { expect_same_as_plain(pos, differences, first); });
        EXPECT_EQ(differences, 0) << first;
    }
}

// Positions for what the trees above rarely or never hold, each compared with
// the tree two plies below it.
struct OddCase {
    const char* name;
    const char* fen;
};

const OddCase kOddCases[] = {
    {"218 moves cut at 100", "R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - - 0 1"},
    {"queen promotion only at 99", "1r5k/2q5/3r4/4q3/5r2/6q1/p7/7K b - - 0 1"},
    {"all four promotions fill the list", "1r5k/2r5/3r4/4q3/5r2/6q1/p7/7K b - - 0 1"},
    {"nine queens each side", "qqqqkqqq/qqqq4/8/8/8/8/QQQQ4/QQQQKQQQ w - - 0 1"},
    {"promotions by capture and by push", "3r2k1/4P3/8/8/8/8/8/4K3 w - - 0 1"},
    {"black promotes taking a rook in the corner", "4k3/8/8/8/8/8/1p6/R3K3 b Q - 0 1"},
    {"pinned pawn promotes only by taking its pinner", "8/8/8/8/8/3k4/2p5/1B5K b - - 0 1"},
    {"en passant along the pin diagonal", "7k/5b2/8/3Pp3/8/1K6/8/8 w - e6 0 1"},
    {"en passant off the pin diagonal", "8/1K6/8/3Pp3/8/5b2/8/7k w - e6 0 1"},
    {"en passant opening the rank", "8/8/8/K2Pp2r/8/8/8/7k w - e6 0 1"},
    {"en passant taking the checking pawn", "8/8/8/3k4/4Pp2/8/8/4K3 b - e3 0 1"},
    {"double check by rook and knight", "4r3/8/8/8/8/5n2/8/4K2k w - - 0 1"},
    {"double check by bishop and rook", "4r2k/8/8/8/1b6/8/8/4K3 w - - 0 1"},
    {"pinned bishop, queen and rook", "4k3/4r3/8/q6b/8/2B3R1/4Q3/4K3 w - - 0 1"},
    {"castling through and into attacks", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1"},
    {"castling rights without the rooks", "4k3/8/8/8/8/8/8/4K3 w KQkq - 0 1"},
    {"knight and rook check, a rook pinned on the file", "4r1k1/8/8/8/8/3n4/4R3/4K2r w - - 0 1"},
};

TEST(GenerateLegalMoves, SameListsAsThePlainWalkInOddPositions) {
    for (const OddCase& c : kOddCases) {
        SCOPED_TRACE(c.name);
        long differences = 0;
        std::string first;
        for_tree_positions(position_from(c.fen), 2,
                           [&](const Position& pos) { expect_same_as_plain(pos, differences, first); });
        EXPECT_EQ(differences, 0) << first;
    }
}

// The split generation deals the whole list into its quiet moves and the
// others, each in list order, with the same flags; where the whole list is
// cut at MAX_MOVES, the split lists hold the same moves as the cut list.
void expect_same_split(const Position& pos, long& differences, std::string& first) {
    MoveList whole;
    generate_legal_moves(pos, whole);
    MoveList noisy, quiet;
    generate_split_moves(pos, noisy, quiet);
    std::string wanted_noisy, wanted_quiet;
    for (int i = 0; i < whole.count; ++i) {
        const Move& move = whole.entries[i];
        const bool takes_or_promotes = move.captured_slot != NO_CAPTURE || move.promotion != 0;
        (takes_or_promotes ? wanted_noisy : wanted_quiet) += move_name(move) + ' ';
    }
    std::string got_noisy, got_quiet;
    for (int i = 0; i < noisy.count; ++i) got_noisy += move_name(noisy.entries[i]) + ' ';
    for (int i = 0; i < quiet.count; ++i) got_quiet += move_name(quiet.entries[i]) + ' ';
    if (got_noisy == wanted_noisy && got_quiet == wanted_quiet && noisy.in_check == whole.in_check &&
        noisy.mated == whole.mated) {
        return;
    }
    if (differences++ == 0) {
        first = "noisy " + got_noisy + "\nwanted " + wanted_noisy + "\nquiet " + got_quiet + "\nwanted " + wanted_quiet;
    }
}

TEST(GenerateSplitMoves, SameMovesAsTheWholeList) {
    long differences = 0;
    std::string first;
    const auto check = [&](const Position& pos) { expect_same_split(pos, differences, first); };
    for (const MoveTreeCase& c : kMoveTreeCases) {
        for_tree_positions(position_from(c.fen), kSanitized ? c.depth - 1 : c.depth, check);
    }
    for (const OddCase& c : kOddCases) for_tree_positions(position_from(c.fen), 1, check);
    EXPECT_EQ(differences, 0) << first;
}

// The stages give the split lists: the captures and promotions at once, then
// the quiet moves a piece at a time, each call adding some until the last.
// Where the moves could pass MAX_MOVES the stages are refused, and then
// nothing is compared.
void expect_same_stages(const Position& pos, long& staged, long& differences, std::string& first) {
    MoveList noisy, quiet;
    generate_split_moves(pos, noisy, quiet);
    MoveList staged_noisy, staged_quiet;
    if (!generate_noisy_moves(0, pos, read_piece_sets(pos), staged_noisy)) return;
    ++staged;
    staged_quiet.count = 0;
    int calls = 0;
    bool each_call_added = true;
    for (int before = 0; generate_next_quiet_moves(0, staged_quiet); before = staged_quiet.count) {
        each_call_added = each_call_added && staged_quiet.count > before;
        ++calls;
    }
    const auto names = [](const MoveList& list) {
        std::string text;
        for (int i = 0; i < list.count; ++i) text += move_name(list.entries[i]) + ' ';
        return text;
    };
    if (names(staged_noisy) == names(noisy) && names(staged_quiet) == names(quiet) &&
        staged_noisy.in_check == noisy.in_check && each_call_added && calls <= 16) {
        return;
    }
    if (differences++ == 0) {
        first = "noisy " + names(staged_noisy) + "\nwanted " + names(noisy) + "\nquiet " + names(staged_quiet) +
                "\nwanted " + names(quiet);
    }
}

// How a walk that offers the pawns together takes them: it does not ask,
// it asks and declines them (they then come one by one), it passes them all
// over, or it passes over those that come before the pawn on the highest
// square.
enum class Pawns { ONE_BY_ONE, DECLINED, PASSED, PASSED_BEFORE_HIGHEST };

// The mover's pawns that come before the one on square held in its list,
// all of them where none stands there.
SquareSet pawns_before(const Position& pos, int held) {
    const Square* list = white_to_move(pos) ? pos.white_list : pos.black_list;
    SquareSet pawns = 0;
    for (int slot = 0; slot < 16; ++slot) {
        if (list[slot] == NO_SQUARE || kind_of(piece_on(pos, list[slot])) != PAWN) continue;
        if (board_index(list[slot]) == held) break;
        pawns |= bit_of(list[slot]);
    }
    return pawns;
}

// Taken a piece at a time, the quiet walk gives the split walk's quiet
// moves: each piece it finds has at least one, a piece that must be listed
// is a king that castles, and every other piece has exactly one move to each
// of its targets. Passing a piece over, as the search does with a piece it
// only counts, leaves the walk of the later pieces as it was. The pawns
// taken together have the pawns' pushes for targets, and passing some or
// all of them over leaves the others to come one by one.
void expect_same_pieces(const Position& pos, bool pass_knights, Pawns pawns, long& differences, std::string& first) {
    MoveList noisy, quiet;
    generate_split_moves(pos, noisy, quiet);
    MoveList staged_noisy, listed;
    if (!generate_noisy_moves(0, pos, read_piece_sets(pos), staged_noisy)) return;
    listed.count = 0;
    SquareSet pushes = 0;
    for (int i = 0; i < quiet.count; ++i) {
        if (kind_of(piece_on(pos, quiet.entries[i].from)) == PAWN) pushes |= bit_of(quiet.entries[i].to);
    }
    bool sound = true;
    SquareSet passed_pawns = 0;
    QuietPiece piece;
    while (next_quiet_piece(0, piece, pawns != Pawns::ONE_BY_ONE)) {
        const int before = listed.count;
        if (piece.kind == PAWNS_TOGETHER) {
            const SquareSet own = read_piece_sets(pos).of(side_to_move(pos), PAWN);
            sound = sound && pawns != Pawns::ONE_BY_ONE && passed_pawns == 0 && piece.targets == pushes &&
                    !piece.must_list;
            if (pawns == Pawns::PASSED) {
                pass_quiet_piece(0);
                passed_pawns = own;
            } else if (pawns == Pawns::PASSED_BEFORE_HIGHEST) {
                const int highest = 63 - std::countl_zero(own);
                passed_pawns = pass_quiet_pawns_before(0, SquareSet{1} << highest);
                sound = sound && passed_pawns == pawns_before(pos, highest);
            }
            continue;
        }
        if (pass_knights && piece.kind == KNIGHT && !piece.must_list) {
            pass_quiet_piece(0);
            continue;
        }
        list_quiet_piece(0, listed);
        SquareSet targets = 0;
        int castlings = 0;
        for (int i = before; i < listed.count; ++i) {
            const int from = board_index(listed.entries[i].from), to = board_index(listed.entries[i].to);
            const bool castles = piece.kind == KING && (to - from == 16 || from - to == 16);
            castlings += castles;
            if (!castles) targets |= SquareSet{1} << to;
            sound = sound && from == piece.from;
        }
        sound = sound && listed.count > before && targets == piece.targets && (castlings > 0) == piece.must_list &&
                square_count(targets) + castlings == listed.count - before;
    }
    std::string wanted, got;
    for (int i = 0; i < quiet.count; ++i) {
        const Square from = quiet.entries[i].from;
        const bool knight = kind_of(piece_on(pos, from)) == KNIGHT;
        const bool passed = (pass_knights && knight) || (passed_pawns & bit_of(from)) != 0;
        if (!passed) wanted += move_name(quiet.entries[i]) + ' ';
    }
    for (int i = 0; i < listed.count; ++i) got += move_name(listed.entries[i]) + ' ';
    if (sound && got == wanted) return;
    if (differences++ == 0) first = fen_text(pos) + "\nquiet " + got + "\nwanted " + wanted;
}

TEST(GenerateInStages, PieceByPieceGivesTheSplitQuietMoves) {
    const struct {
        bool pass_knights;
        Pawns pawns;
        const char* name;
    } cases[] = {
        {false, Pawns::ONE_BY_ONE, "listing every piece"},
        {true, Pawns::ONE_BY_ONE, "passing the knights over"},
        {false, Pawns::DECLINED, "declining the pawns taken together"},
        {true, Pawns::PASSED, "passing the knights and the pawns together over"},
        {false, Pawns::PASSED_BEFORE_HIGHEST, "passing the pawns before the highest over"},
    };
    for (const auto& c : cases) {
        long differences = 0;
        std::string first;
        const auto check = [&](const Position& pos) {
            expect_same_pieces(pos, c.pass_knights, c.pawns, differences, first);
        };
        for (const MoveTreeCase& m : kMoveTreeCases) {
            for_tree_positions(position_from(m.fen), kSanitized ? m.depth - 1 : m.depth, check);
        }
        for (const OddCase& o : kOddCases) for_tree_positions(position_from(o.fen), 1, check);
        EXPECT_EQ(differences, 0) << c.name << "\n" << first;
    }
}

TEST(GenerateInStages, SameMovesAsTheSplitWalk) {
    long staged = 0, differences = 0;
    std::string first;
    const auto check = [&](const Position& pos) { expect_same_stages(pos, staged, differences, first); };
    for (const MoveTreeCase& c : kMoveTreeCases) {
        for_tree_positions(position_from(c.fen), kSanitized ? c.depth - 1 : c.depth, check);
    }
    for (const OddCase& c : kOddCases) for_tree_positions(position_from(c.fen), 1, check);
    EXPECT_EQ(differences, 0) << first;
    EXPECT_GT(staged, 0);
}

// A side with more moves than the list holds cuts the whole list in its
// order, which the stages cannot follow, and double check is left to the
// whole walk; a crowded middle game with fewer moves than the list holds,
// nine queens a side whose 97 moves it still holds, and a single check, are
// staged.
TEST(GenerateInStages, RefusedWhereOnlyTheWholeWalkWillDo) {
    const struct {
        const char* fen;
        bool staged;
    } cases[] = {
        {"R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - - 0 1", false},
        {"qqqqkqqq/qqqq4/8/8/8/8/QQQQ4/QQQQKQQQ w - - 0 1", true},
        {"r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4", true},
        {"4k3/8/8/8/8/8/8/4K3 w KQkq - 0 1", true},
        {"4r3/8/8/8/8/5n2/8/4K2k w - - 0 1", false},
        {"4r3/8/8/8/8/8/8/4K2k w - - 0 1", true},
    };
    for (const auto& c : cases) {
        MoveList noisy;
        const Position pos = position_from(c.fen);
        EXPECT_EQ(generate_noisy_moves(0, pos, read_piece_sets(pos), noisy), c.staged) << c.fen;
    }
}

// The stages read the kinds off the planes and hold the list to them: a slot
// on an empty square, on the opponent's piece or on a byte of no kind is left
// to the whole walk, which stops there. A square in two slots is walked twice
// by both walks, and so is staged.
TEST(GenerateInStages, HoldTheListToTheBoard) {
    Position emptied = position_from(START_FEN);
    emptied.board[board_index(0x31)] = 0;  // d2, White's slot 3
    Position opponents = position_from(START_FEN);
    opponents.white_list[3] = 0x36;  // d7, a Black pawn
    Position no_kind = position_from(START_FEN);
    no_kind.board[board_index(0x31)] = WHITE | 7;
    Position twice = position_from(START_FEN);
    twice.white_list[3] = twice.white_list[4];  // e2 in two slots, d2 in none
    const struct {
        const char* name;
        const Position& pos;
        bool staged;
    } cases[] = {
        {"empty square", emptied, false},
        {"opponent's piece", opponents, false},
        {"no kind", no_kind, false},
        {"square in two slots", twice, true},
    };
    for (const auto& c : cases) {
        MoveList noisy;
        EXPECT_EQ(generate_noisy_moves(0, c.pos, read_piece_sets(c.pos), noisy), c.staged) << c.name;
    }
    long staged = 0, differences = 0;
    std::string first;
    expect_same_stages(twice, staged, differences, first);
    EXPECT_EQ(staged, 1);
    EXPECT_EQ(differences, 0) << first;
}

// The quiet pushes of a set of pawns, read off square sets at once. The set
// is the squares named, by board index (file * 8 + rank).
SquareSet squares_named(const char* names) {
    SquareSet set = 0;
    for (const char* c = names; c[0] != '\0' && c[1] != '\0'; c += c[2] == ' ' ? 3 : 2) {
        set |= SquareSet{1} << ((c[0] - 'a') * 8 + (c[1] - '1'));
    }
    return set;
}

struct PushCase {
    const char* name;
    std::uint8_t mover;
    const char* pawns;
    const char* blockers;
    const char* pushes;
};

TEST(QuietPawnPushes, OneOrTwoSquaresForwardOntoEmptySquaresShortOfPromotion) {
    const PushCase cases[] = {
        {"White from its starting rank", WHITE, "e2", "", "e3 e4"},
        {"White's second square taken", WHITE, "e2", "e4", "e3"},
        {"White's first square taken", WHITE, "e2", "e3", ""},
        {"White past its starting rank", WHITE, "e3", "", "e4"},
        {"White before its last rank promotes", WHITE, "e7", "", ""},
        {"Black from its starting rank", BLACK, "d7", "", "d6 d5"},
        {"Black's second square taken", BLACK, "d7", "d5", "d6"},
        {"Black before its last rank promotes", BLACK, "d2", "", ""},
        {"On the edge files", WHITE, "a2 h5", "", "a3 a4 h6"},
        {"A pawn blocks the one behind it", WHITE, "c2 c3", "", "c4"},
    };
    for (const PushCase& c : cases) {
        const SquareSet pawns = squares_named(c.pawns);
        const SquareSet empty = ~(pawns | squares_named(c.blockers));
        EXPECT_EQ(quiet_pawn_pushes(c.mover, pawns, empty), squares_named(c.pushes)) << c.name;
    }
}

// A FEN text and every move from it keep each piece in its own list once;
// a board and lists that disagree in any way are not whole.
TEST(ListsWhole, EachPieceInItsOwnListOnceAndNothingElse) {
    for (const MoveTreeCase& c : kMoveTreeCases) {
        long broken = 0;
        for_tree_positions(position_from(c.fen), kSanitized ? 2 : 3,
                           [&](const Position& pos) { broken += !lists_whole(pos); });
        EXPECT_EQ(broken, 0) << c.name;
    }
    // White's rook in slot 0, its king in slot 1, slot 2 free.
    const Position rook = position_from("4k3/8/8/8/8/8/8/R3K3 w - - 0 1");
    const auto with_slot = [&](int slot, Square s) {
        Position pos = rook;
        pos.white_list[slot] = s;
        return pos;
    };
    const Position missing = with_slot(0, NO_SQUARE);
    const Position empty_square = with_slot(2, 0x33);  // d4
    const Position twice = with_slot(2, 0x00);         // a1 again
    const Position other_colour = with_slot(2, 0x47);  // e8, Black's king
    const Position off_board = with_slot(2, 0x08);
    Position no_kind = rook;
    no_kind.board[board_index(0x33)] = WHITE | 7;
    no_kind.white_list[2] = 0x33;
    const struct {
        const char* name;
        const Position& pos;
        bool whole;
    } cases[] = {
        {"read from a FEN text", rook, true},
        {"piece missing from its list", missing, false},
        {"slot on an empty square", empty_square, false},
        {"square in two slots", twice, false},
        {"slot on the other colour's piece", other_colour, false},
        {"slot off the board", off_board, false},
        {"listed byte of no kind", no_kind, false},
    };
    for (const auto& c : cases) EXPECT_EQ(lists_whole(c.pos), c.whole) << c.name;
}

// The probe answers most positions from the board's bit planes without the
// full walk; over every position of the move trees its answer is the one the
// full generation gives.
TEST(HasLegalMove, QuickAnswerAgreesWithTheFullGenerationOverTheMoveTrees) {
    MoveList list;
    for (const MoveTreeCase& c : kMoveTreeCases) {
        SCOPED_TRACE(c.name);
        long disagreements = 0;
        walk_move_tree(position_from(c.fen), kSanitized ? 2 : 3, [&](const Position&, const Move&, const Position& after) {
            generate_legal_moves(after, list);
            has_legal_move(after);
            disagreements += (g_probe_moves->count != 0) != (list.count != 0) || g_probe_moves->mated != list.mated;
        });
        EXPECT_EQ(disagreements, 0);
    }
}

}  // namespace
