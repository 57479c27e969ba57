#include "eval/evaluate_full.h"

#include <cstdlib>

#include "board/attacks.h"
#include "board/movegen.h"

namespace {

constexpr int FILE_A = 0;
constexpr int SHORT_CUT_MAX_PIECES = 3;
constexpr int SHORT_CUT_MATERIAL = 200;  // a lone pawn falls short: its passed-pawn and race terms decide
constexpr int RACE_MAX_DEFENDERS = 8;    // with more pieces the defender stops a lone pawn some other way

// How far one coordinate lies from the centre: |4.5 - (c + 1)| truncated.
constexpr int CENTRE_DISTANCE[8] = {3, 2, 1, 0, 0, 1, 2, 3};

int centre_distance(Square s) { return CENTRE_DISTANCE[file_of(s)] + CENTRE_DISTANCE[rank_of(s)]; }

int king_distance(Square a, Square b) {
    return std::abs(file_of(a) - file_of(b)) + std::abs(rank_of(a) - rank_of(b));
}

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

// Queen or rook against a bare king: the stronger side wins by driving the
// lone king to the edge with its own king close by.
int mating_net_bonus(const EvalSide& strong, const EvalSide& bare) {
    const int edge_weight = strong.queen_count > 0 ? 21 : strong.rook_count > 0 ? 18 : 0;
    if (edge_weight == 0) return 0;
    return edge_weight * centre_distance(bare.king) - 18 * king_distance(strong.king, bare.king);
}

// Bare kings, or a piece against a bare king: pawn structure and open lines
// have nothing left to say.
bool short_cut_applies(std::int16_t white_score, std::int16_t black_score) {
    return g_white_pieces + g_black_pieces <= SHORT_CUT_MAX_PIECES &&
           (black_score >= SHORT_CUT_MATERIAL || g_black_pieces == 1) &&
           (g_white_pieces == 1 || white_score >= SHORT_CUT_MATERIAL);
}

int short_cut_bonus(const EvalScratch& scratch) {
    if (g_white_pieces == 2 && g_black_pieces == 1) return mating_net_bonus(scratch.white, scratch.black);
    if (g_black_pieces == 2 && g_white_pieces == 1) return -mating_net_bonus(scratch.black, scratch.white);
    return 0;
}

// A rook on a file free of its own pawns, worth more beside the enemy king.
int rook_file_bonus(int file, const EvalSide& own, const EvalSide& enemy) {
    if (own.rooks_on_file[file] == 0 || own.pawns_on_file[file] != 0) return 0;
    return std::abs(file_of(enemy.king) - file) <= 1 ? 13 + 18 : 13;
}

// A rook on a rank free of its own pawns, worth more beside the enemy king.
int rook_rank_bonus(int rank, const EvalSide& own, const EvalSide& enemy) {
    if (own.rooks_on_rank[rank] == 0 || own.pawns_on_rank[rank] != 0) return 0;
    return std::abs(rank_of(enemy.king) - rank) <= 1 ? 7 + 15 : 7;
}

// Doubled pawns hurt more as the board empties: nothing with 32 pieces.
int doubled_pawn_bonus(int file, const EvalSide& own) {
    return own.pawns_on_file[file] >= 2 ? 3 * (g_white_pieces + g_black_pieces) - 96 : 0;
}

// Whether an enemy pawn stands on the file on one of the ranks that a pawn on
// own rank own_rank has still to cross. The enemy's own ranks count from the
// other side, so those ranks are its lowest 7 - own_rank bits.
bool enemy_pawn_ahead(int file, int own_rank, const EvalSide& enemy) {
    if (file < 0 || file > 7) return false;
    return (enemy.pawn_mask[file] & ((1 << (7 - own_rank)) - 1)) != 0;
}

// Against few defenders the pawn runs for it: it gains as the defending king
// stands far from its file and from the promotion rank, and loses as its own
// king stands far from its file.
int king_race_bonus(int file, bool white, const EvalSide& own, const EvalSide& enemy) {
    if (enemy.queen_count != 0) return 0;
    const int defenders = white ? g_black_pieces : g_white_pieces;
    // A White a-pawn races whatever Black has left, a queen aside.
    if (defenders > RACE_MAX_DEFENDERS && !(white && file == FILE_A)) return 0;
    const int enemy_king_rank = rank_of(enemy.king);
    const int enemy_to_promotion = white ? 7 - enemy_king_rank : enemy_king_rank;
    return 4 * (std::abs(file_of(enemy.king) - file) + enemy_to_promotion) - 4 * std::abs(file_of(own.king) - file);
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
    const int side_bonus = (enemy_pawn_ahead(file - 1, own_rank, enemy) ? 0 : 17) +
                           (enemy_pawn_ahead(file + 1, own_rank, enemy) ? 0 : 17);
    if (side_bonus == 0) return 0;
    return 2 * own_rank + ((1 << own_rank) - 1) + side_bonus + king_race_bonus(file, white, own, enemy);
}

// Only the first two bishops are looked at: a bishop on or beside a diagonal
// through the enemy king.
int bishop_aim_bonus(const EvalSide& own, const EvalSide& enemy) {
    int bonus = 0;
    for (int i = 0; i < 2 && i < own.bishop_count; ++i) {
        const int files_apart = std::abs(file_of(own.bishops[i]) - file_of(enemy.king));
        const int ranks_apart = std::abs(rank_of(own.bishops[i]) - rank_of(enemy.king));
        if (std::abs(files_apart - ranks_apart) <= 1) bonus += 11;
    }
    return bonus;
}

// The terms of line i, read as a file and, for the rook's rank term, as a rank.
int line_bonus(int i, bool white, const EvalSide& own, const EvalSide& enemy) {
    return rook_file_bonus(i, own, enemy) + rook_rank_bonus(i, own, enemy) + doubled_pawn_bonus(i, own) +
           passed_pawn_bonus(i, white, own, enemy);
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

    EvalScratch& scratch = *g_eval_scratch;
    scratch = EvalScratch{};
    std::int16_t white_score = 0;
    std::int16_t black_score = 0;
    for (int slot = 0; slot < 16; ++slot) {
        count_piece(pos, pos.white_list[slot], true, scratch.white, white_score);
        count_piece(pos, pos.black_list[slot], false, scratch.black, black_score);
    }
    if (scratch.white.bishop_count > scratch.black.bishop_count) white_score += 21;
    if (scratch.black.bishop_count > scratch.white.bishop_count) black_score += 21;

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
