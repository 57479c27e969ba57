// The full evaluation read off square sets: the board bytes give each side's
// pawns, rooks and pieces as sets, and every term of a file or a rank becomes a
// few operations on bytes of those sets instead of a pass over counters.
#include "eval/evaluate_full.h"

#include <bit>

#include "board/attacks.h"
#include "board/movegen.h"
#include "board/piece_sets.h"
#include "board/self_check.h"
#include "eval/full_eval_rules.h"

namespace {

// Bit l set for the lines l - 1, l and l + 1 that stand at most one from line l.
constexpr unsigned lines_near(int line) { return (0x7u << line >> 1) & 0xFF; }

struct SideSets {
    SquareSet pawns;
    SquareSet rooks;
    SquareSet bishops;
    int material;
    int queens;
    Square king;
};

SideSets read_side(const BoardBytes& bytes, const Position& pos, std::uint8_t colour) {
    SideSets side;
    side.pawns = squares_holding(bytes, colour | PAWN);
    side.rooks = squares_holding(bytes, colour | ROOK);
    side.bishops = squares_holding(bytes, colour | BISHOP);
    const SquareSet knights = squares_holding(bytes, colour | KNIGHT);
    side.queens = square_count(squares_holding(bytes, colour | QUEEN));
    side.material = PieceValues[QUEEN] * side.queens + PieceValues[ROOK] * square_count(side.rooks) +
                    PieceValues[BISHOP] * square_count(side.bishops) + PieceValues[KNIGHT] * square_count(knights) +
                    PieceValues[PAWN] * square_count(side.pawns);
    side.king = colour == WHITE ? pos.white_list[pos.white_king_slot] : pos.black_list[pos.black_king_slot];
    return side;
}

// Rooks on files and on ranks that hold none of their own pawns, more beside
// the enemy king; each line counts once however many rooks stand on it.
int rook_line_bonus(const SideSets& own, Square enemy_king) {
    const unsigned files = occupied_files(own.rooks) & ~occupied_files(own.pawns);
    const unsigned ranks = occupied_ranks(own.rooks) & ~occupied_ranks(own.pawns);
    return ROOK_FILE_BONUS * std::popcount(files) +
           ROOK_FILE_NEAR_KING * std::popcount(files & lines_near(file_of(enemy_king))) +
           ROOK_RANK_BONUS * std::popcount(ranks) +
           ROOK_RANK_NEAR_KING * std::popcount(ranks & lines_near(rank_of(enemy_king)));
}

// The pawn terms of one side, file by file: doubled pawns, and the passed-pawn
// term of the furthest pawn of each file. For White the furthest pawn is the
// highest bit of the file's byte and the enemy pawns ahead are the higher bits;
// for Black it is the lowest bit and the ones ahead the lower bits.
template <bool White>
int pawn_bonus(const SideSets& own, const SideSets& enemy) {
    int bonus = 0;
    for (unsigned files = occupied_files(own.pawns); files != 0; files &= files - 1) {
        const int file = std::countr_zero(files);
        const unsigned pawns = file_byte(own.pawns, file);
        if ((pawns & (pawns - 1)) != 0) bonus += doubled_pawn_penalty();
        const int rank = White ? std::bit_width(pawns) - 1 : std::countr_zero(pawns);
        const int own_rank = White ? rank : 7 - rank;
        // A pawn on its last rank (only a FEN puts one there) has nothing left to
        // cross; it keeps its material and no more.
        if (own_rank == 0 || own_rank == 7) continue;
        const unsigned ahead_ranks = White ? 0xFFu << (rank + 1) & 0xFF : (1u << rank) - 1;
        const auto blocked = [&](int f) { return f >= 0 && f <= 7 && (file_byte(enemy.pawns, f) & ahead_ranks) != 0; };
        if (blocked(file)) continue;
        const int side_bonus = (blocked(file - 1) ? 0 : PASSED_SIDE_BONUS) + (blocked(file + 1) ? 0 : PASSED_SIDE_BONUS);
        if (side_bonus == 0) continue;
        bonus += passed_pawn_value(own_rank) + side_bonus +
                 king_race_bonus(file, White, enemy.queens, own.king, enemy.king);
    }
    return bonus;
}

// The first two bishops in piece-list order: with two or fewer they are the
// whole set, in any order, since both are tested alike.
int bishop_aim_bonus(const Position& pos, const SideSets& own, std::uint8_t colour, Square enemy_king) {
    int bonus = 0;
    if (square_count(own.bishops) <= 2) {
        for (SquareSet b = own.bishops; b != 0; b &= b - 1) {
            const int index = std::countr_zero(b);
            bonus += bishop_aims_at(make_square(index / 8, index % 8), enemy_king) ? BISHOP_AIM_BONUS : 0;
        }
        return bonus;
    }
    const Square* list = colour == WHITE ? pos.white_list : pos.black_list;
    int seen = 0;
    for (int slot = 0; slot < 16 && seen < 2; ++slot) {
        if (list[slot] == NO_SQUARE || piece_on(pos, list[slot]) != (colour | BISHOP)) continue;
        ++seen;
        bonus += bishop_aims_at(list[slot], enemy_king) ? BISHOP_AIM_BONUS : 0;
    }
    return bonus;
}

int short_cut_bonus(const SideSets& white, const SideSets& black) {
    if (g_white_pieces == 2 && g_black_pieces == 1) {
        return mating_net_bonus(white.queens, square_count(white.rooks), white.king, black.king);
    }
    if (g_black_pieces == 2 && g_white_pieces == 1) {
        return -mating_net_bonus(black.queens, square_count(black.rooks), black.king, white.king);
    }
    return 0;
}

std::int16_t score_position(const Position& pos) {
    const BoardBytes bytes = load_board(pos);
    const SideSets white = read_side(bytes, pos, WHITE);
    const SideSets black = read_side(bytes, pos, BLACK);
    std::int16_t white_score = static_cast<std::int16_t>(white.material);
    std::int16_t black_score = static_cast<std::int16_t>(black.material);
    const int white_bishops = square_count(white.bishops);
    const int black_bishops = square_count(black.bishops);
    if (white_bishops > black_bishops) white_score += BISHOP_COUNT_BONUS;
    if (black_bishops > white_bishops) black_score += BISHOP_COUNT_BONUS;
    if (short_cut_applies(white_score, black_score)) {
        return static_cast<std::int16_t>(white_score - black_score + short_cut_bonus(white, black) +
                                         side_to_move_term(pos));
    }
    white_score += rook_line_bonus(white, black.king) + pawn_bonus<true>(white, black) +
                   bishop_aim_bonus(pos, white, WHITE, black.king);
    black_score += rook_line_bonus(black, white.king) + pawn_bonus<false>(black, white) +
                   bishop_aim_bonus(pos, black, BLACK, white.king);
    return static_cast<std::int16_t>(white_score - black_score + side_to_move_term(pos));
}

}  // namespace

std::optional<std::int16_t> score_without_moves(const Position& pos, bool in_check) {
    has_legal_move(pos, in_check);
    if (g_probe_moves->mated != 0) return no_move_score(true, white_to_move(pos), g_search_depth);
    if (g_probe_moves->count == 0) return 0;
    return std::nullopt;
}

std::int16_t evaluate_full(const Position& pos) { return evaluate_full(pos, mover_in_check(pos)); }

std::int16_t evaluate_full(const Position& pos, bool in_check) {
    if (const std::optional<std::int16_t> final_score = score_without_moves(pos, in_check)) return *final_score;
    const std::int16_t score = score_position(pos);
    if constexpr (SELF_CHECK) {
        self_check(score == evaluate_full_plain(pos, in_check), "evaluate_full disagrees with its plain reading");
    }
    return score;
}
