#include "eval/evaluate_light.h"

#include "eval/evaluate_full.h"
#include "eval/piece_square_tables.h"

namespace {

constexpr int FILE_A = 0, FILE_B = 1, FILE_C = 2, FILE_G = 6, FILE_H = 7;

// The king squares that count as castled: b1, c1, g1, h1 for White, b8, c8, g8, h8 for Black.
constexpr Square SHELTER_SQUARES[2][4] = {{0x10, 0x20, 0x60, 0x70}, {0x17, 0x27, 0x67, 0x77}};
constexpr int SHELTER_BONUS = 8;

void count_piece(const Position& pos, Square s, bool white, const SquareTables& tables, LightSide& side,
                 std::int16_t& score) {
    if (s == NO_SQUARE) return;
    // The low three bits of any byte name an entry of PieceValues, and every
    // square on the board has a table entry, so nothing reads outside a table.
    const int kind = kind_of(piece_on(pos, s));
    score += PieceValues[kind];
    switch (kind) {
        case PAWN:
            side.pawn_mask[file_of(s)] |= 1 << (white ? rank_of(s) : 7 - rank_of(s));
            score += tables.pawn[board_index(s)];
            break;
        case KNIGHT:
            score += tables.knight[board_index(s)];
            break;
        case BISHOP:
            score += tables.bishop[board_index(s)];
            ++side.bishop_count;
            break;
        case QUEEN:
            ++side.queen_count;
            side.queen = s;
            break;
        case KING:
            side.king = s;
            break;
        default:
            break;
    }
}

// The square on the file that lies own_rank ranks up from the side's back rank.
constexpr Square own_square(int file, int own_rank, bool white) {
    return make_square(file, white ? own_rank : 7 - own_rank);
}

bool has_piece(const Position& pos, int file, int own_rank, bool white, PieceKind kind) {
    return piece_on(pos, own_square(file, own_rank, white)) == ((white ? WHITE : BLACK) | kind);
}

// A pawn on the second or third rank of the file.
bool has_shield_pawn(const Position& pos, int file, bool white) {
    return has_piece(pos, file, 1, white, PAWN) || has_piece(pos, file, 2, white, PAWN);
}

// A king castled short is safe with its own g- and h-pawns in front of it, and
// an enemy pawn still on the g- or h-file keeps that file closed to enemy rooks.
// A rook left on h1 means the king walked there rather than castled.
int king_side_shelter(const Position& pos, bool white, const LightSide& enemy) {
    if (has_piece(pos, FILE_H, 0, white, ROOK)) return 0;
    return SHELTER_BONUS * ((enemy.pawn_mask[FILE_H] != 0) + (enemy.pawn_mask[FILE_G] != 0) +
                            has_shield_pawn(pos, FILE_G, white) + has_shield_pawn(pos, FILE_H, white));
}

// The same for a king castled long, sheltered by its b-pawn and by the a-pawn
// backed by a c-pawn; a rook still on a1 or b1 means the king has not castled.
int queen_side_shelter(const Position& pos, bool white, const LightSide& own, const LightSide& enemy) {
    if (has_piece(pos, FILE_A, 0, white, ROOK) || has_piece(pos, FILE_B, 0, white, ROOK)) return 0;
    return SHELTER_BONUS * ((enemy.pawn_mask[FILE_A] != 0 && enemy.pawn_mask[FILE_C] != 0) +
                            (enemy.pawn_mask[FILE_B] != 0) + has_shield_pawn(pos, FILE_B, white) +
                            (has_piece(pos, FILE_A, 1, white, PAWN) && own.pawn_mask[FILE_C] != 0));
}

int shelter_bonus(const Position& pos, bool white, const LightSide& own, const LightSide& enemy) {
    const Square* castled = SHELTER_SQUARES[white ? 0 : 1];
    if (own.king == castled[2] || own.king == castled[3]) return king_side_shelter(pos, white, enemy);
    if (own.king == castled[1] || own.king == castled[0]) return queen_side_shelter(pos, white, own, enemy);
    return 0;
}

// A queen out on the fourth rank or beyond can be chased by every enemy piece.
int early_queen_penalty(bool white, const LightSide& own) {
    if (own.queen_count == 0) return 0;
    const int own_rank = white ? rank_of(own.queen) : 7 - rank_of(own.queen);
    return own_rank >= 3 ? 3 + (white ? g_black_pieces : g_white_pieces) : 0;
}

}  // namespace

std::int16_t evaluate_light(const Position& pos) {
    if (const std::optional<std::int16_t> final_score = score_without_moves(pos)) return *final_score;

    LightScratch& scratch = *g_light_scratch;
    scratch = LightScratch{};
    std::int16_t white_score = 0;
    std::int16_t black_score = 0;
    for (int slot = 0; slot < 16; ++slot) {
        count_piece(pos, pos.white_list[slot], true, WHITE_SQUARE_TABLES, scratch.white, white_score);
        count_piece(pos, pos.black_list[slot], false, BLACK_SQUARE_TABLES, scratch.black, black_score);
    }
    if (scratch.white.bishop_count > scratch.black.bishop_count) white_score += 13;
    if (scratch.black.bishop_count > scratch.white.bishop_count) black_score += 13;

    white_score += shelter_bonus(pos, true, scratch.white, scratch.black);
    black_score += shelter_bonus(pos, false, scratch.black, scratch.white);
    white_score -= early_queen_penalty(true, scratch.white);
    black_score -= early_queen_penalty(false, scratch.black);
    return static_cast<std::int16_t>(white_score - black_score + side_to_move_term(pos));
}
