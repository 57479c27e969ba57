// The full evaluation read plainly: one pass over the piece lists fills the
// counter block, one pass over the files scores it. The engine's evaluate_full
// reads square sets instead; this one is what it is checked against.
#include "eval/evaluate_full.h"

#include <cstdlib>

#include "eval/full_eval_rules.h"

namespace {

void count_pawn(Square s, bool white, EvalSide& side) {
    const int file = file_of(s);
    const int own_rank = white ? rank_of(s) : 7 - rank_of(s);
    ++side.pawns_on_file[file];
    ++side.pawns_on_rank[rank_of(s)];
    side.pawn_mask[file] |= 1 << own_rank;
    if (own_rank > side.most_advanced[file]) side.most_advanced[file] = own_rank;
}

void count_piece(const Position& pos, Square s, bool white, EvalSide& side, std::int16_t& score) {
    if (s == NO_SQUARE) return;
    // The low three bits of any byte name an entry of PieceValues, so even a
    // slot pointing at an empty square reads inside the table.
    const int kind = kind_of(piece_on(pos, s));
    score += PieceValues[kind];
    switch (kind) {
        case PAWN:
            count_pawn(s, white, side);
            break;
        case BISHOP:
            if (side.bishop_count < 2) side.bishops[side.bishop_count] = s;
            ++side.bishop_count;
            break;
        case ROOK:
            ++side.rooks_on_file[file_of(s)];
            ++side.rooks_on_rank[rank_of(s)];
            ++side.rook_count;
            break;
        case QUEEN:
            ++side.queen_count;
            break;
        case KING:
            side.king = s;
            break;
        default:
            break;
    }
}

int short_cut_bonus(const EvalScratch& scratch) {
    const EvalSide& w = scratch.white;
    const EvalSide& b = scratch.black;
    if (g_white_pieces == 2 && g_black_pieces == 1) {
        return mating_net_bonus(w.queen_count, w.rook_count, w.king, b.king);
    }
    if (g_black_pieces == 2 && g_white_pieces == 1) {
        return -mating_net_bonus(b.queen_count, b.rook_count, b.king, w.king);
    }
    return 0;
}

// A rook on a file free of its own pawns, worth more beside the enemy king.
int rook_file_bonus(int file, const EvalSide& own, const EvalSide& enemy) {
    if (own.rooks_on_file[file] == 0 || own.pawns_on_file[file] != 0) return 0;
    return ROOK_FILE_BONUS + (std::abs(file_of(enemy.king) - file) <= 1 ? ROOK_FILE_NEAR_KING : 0);
}

// A rook on a rank free of its own pawns, worth more beside the enemy king.
int rook_rank_bonus(int rank, const EvalSide& own, const EvalSide& enemy) {
    if (own.rooks_on_rank[rank] == 0 || own.pawns_on_rank[rank] != 0) return 0;
    return ROOK_RANK_BONUS + (std::abs(rank_of(enemy.king) - rank) <= 1 ? ROOK_RANK_NEAR_KING : 0);
}

int doubled_pawn_bonus(int file, const EvalSide& own) {
    return own.pawns_on_file[file] >= 2 ? doubled_pawn_penalty() : 0;
}

// Whether an enemy pawn stands on the file on one of the ranks that a pawn on
// own rank own_rank has still to cross. The enemy's own ranks count from the
// other side, so those ranks are its lowest 7 - own_rank bits.
bool enemy_pawn_ahead(int file, int own_rank, const EvalSide& enemy) {
    if (file < 0 || file > 7) return false;
    return (enemy.pawn_mask[file] & ((1 << (7 - own_rank)) - 1)) != 0;
}

// The side's furthest pawn of the file, when no enemy pawn can stop it on
// its own file and at least one neighbouring file (or the board edge) gives it
// free passage.
int passed_pawn_bonus(int file, bool white, const EvalSide& own, const EvalSide& enemy) {
    const int own_rank = own.most_advanced[file];
    // A pawn on its last rank (only a FEN puts one there) has nothing left to
    // cross; it keeps its material and no more.
    if (own_rank == 0 || own_rank == 7) return 0;
    if (enemy_pawn_ahead(file, own_rank, enemy)) return 0;
    const int side_bonus = (enemy_pawn_ahead(file - 1, own_rank, enemy) ? 0 : PASSED_SIDE_BONUS) +
                           (enemy_pawn_ahead(file + 1, own_rank, enemy) ? 0 : PASSED_SIDE_BONUS);
    if (side_bonus == 0) return 0;
    return passed_pawn_value(own_rank) + side_bonus +
           king_race_bonus(file, white, enemy.queen_count, own.king, enemy.king);
}

// Only the first two bishops are looked at: a bishop on or beside a diagonal
// through the enemy king.
int bishop_aim_bonus(const EvalSide& own, const EvalSide& enemy) {
    int bonus = 0;
    for (int i = 0; i < 2 && i < own.bishop_count; ++i) {
        bonus += bishop_aims_at(own.bishops[i], enemy.king) ? BISHOP_AIM_BONUS : 0;
    }
    return bonus;
}

// The terms of line i, read as a file and, for the rook's rank term, as a rank.
int line_bonus(int i, bool white, const EvalSide& own, const EvalSide& enemy) {
    return rook_file_bonus(i, own, enemy) + rook_rank_bonus(i, own, enemy) + doubled_pawn_bonus(i, own) +
           passed_pawn_bonus(i, white, own, enemy);
}

}  // namespace

std::int16_t evaluate_full_plain(const Position& pos, bool in_check) {
    if (const std::optional<std::int16_t> final_score = score_without_moves(pos, in_check)) return *final_score;

    EvalScratch& scratch = *g_eval_scratch;
    scratch = EvalScratch{};
    std::int16_t white_score = 0;
    std::int16_t black_score = 0;
    for (int slot = 0; slot < 16; ++slot) {
        count_piece(pos, pos.white_list[slot], true, scratch.white, white_score);
        count_piece(pos, pos.black_list[slot], false, scratch.black, black_score);
    }
    if (scratch.white.bishop_count > scratch.black.bishop_count) white_score += BISHOP_COUNT_BONUS;
    if (scratch.black.bishop_count > scratch.white.bishop_count) black_score += BISHOP_COUNT_BONUS;

    if (short_cut_applies(white_score, black_score)) {
        return static_cast<std::int16_t>(white_score - black_score + short_cut_bonus(scratch) +
                                         side_to_move_term(pos));
    }

    for (int i = 0; i < 8; ++i) {
        white_score += line_bonus(i, true, scratch.white, scratch.black);
        black_score += line_bonus(i, false, scratch.black, scratch.white);
    }
    white_score += bishop_aim_bonus(scratch.white, scratch.black);
    black_score += bishop_aim_bonus(scratch.black, scratch.white);
    return static_cast<std::int16_t>(white_score - black_score + side_to_move_term(pos));
}
