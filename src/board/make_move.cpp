/*
 * Plays one move on a position by updating its two records of the pieces together: the board array
 * and each side's slot list. Whatever depends on the old position, such as the captured piece and
 * the en-passant square, is read before the moving piece overwrites it. A piece keeps its slot
 * when it moves or promotes. Nothing is saved for taking the move back.
 */
#include "board/make_move.h"

namespace {

constexpr Square A1 = 0x00, C1 = 0x20, D1 = 0x30, E1 = 0x40, F1 = 0x50, G1 = 0x60, H1 = 0x70;
constexpr Square A8 = 0x07, C8 = 0x27, D8 = 0x37, E8 = 0x47, F8 = 0x57, G8 = 0x67, H8 = 0x77;

// The castling right that dies with the rook of a corner square, whether the rook
// leaves it or is taken there; 0 elsewhere.
std::uint8_t corner_right(Square s) {
    switch (s) {
        case A1: return CASTLE_WQ;
        case H1: return CASTLE_WK;
        case A8: return CASTLE_BQ;
        case H8: return CASTLE_BK;
        default: return 0;
    }
}

}  // namespace

RookJump castling_rook(Square from, Square to) {
    // Only squares are compared, so the caller must know that a king is moving: a rook going from
    // e1 to g1 would match too.
    if (from == E1 && to == G1) return {H1, F1};
    if (from == E1 && to == C1) return {A1, D1};
    if (from == E8 && to == G8) return {H8, F8};
    if (from == E8 && to == C8) return {A8, D8};
    return {NO_SQUARE, NO_SQUARE};
}

void make_move(const Move& move, Position& pos) {
    const bool white = white_to_move(pos);
    Square* own_list = white ? pos.white_list : pos.black_list;
    Square* opponent_list = white ? pos.black_list : pos.white_list;
    const Piece moving = piece_on(pos, move.from);
    const int kind = kind_of(moving);

    ++pos.halfmove_clock;
    if (move.captured_slot != NO_CAPTURE) {
        // En passant takes a pawn that is not on the destination square.
        if (kind == PAWN && move.to == pos.ep_square) pos.board[board_index(opponent_list[move.captured_slot])] = 0;
        if (kind_of(piece_on(pos, move.to)) == ROOK) pos.state &= ~corner_right(move.to);
        opponent_list[move.captured_slot] = NO_SQUARE;
        pos.halfmove_clock = 0;
    }
    // Cleared after the en-passant test above and before a double push sets it anew, so the chance
    // lasts one move.
    pos.ep_square = NO_SQUARE;

    int rook_slot = -1;
    RookJump rook = {NO_SQUARE, NO_SQUARE};
    switch (kind) {
        case PAWN:
            pos.halfmove_clock = 0;
            // The square passed over: e7 (0x46) to e5 (0x44) gives e6 (0x45).
            if (rank_of(move.to) + 2 == rank_of(move.from)) pos.ep_square = move.to + 1;
            if (rank_of(move.to) == rank_of(move.from) + 2) pos.ep_square = move.to - 1;
            // The new piece takes the colour of the rank it reaches.
            if (rank_of(move.to) == 0) pos.board[board_index(move.from)] = BLACK | move.promotion;
            // Written on the square being left; the common move below carries the new piece to its
            // destination.
            if (rank_of(move.to) == 7) pos.board[board_index(move.from)] = WHITE | move.promotion;
            break;
        case ROOK: pos.state &= ~corner_right(move.from); break;
        case KING:
            if (move.from == E1) pos.state &= ~(CASTLE_WK | CASTLE_WQ);
            if (move.from == E8) pos.state &= ~(CASTLE_BK | CASTLE_BQ);
            rook = castling_rook(move.from, move.to);
            // The corner test matters: empty slots hold NO_SQUARE too, and would match an ordinary
            // king move.
            for (int slot = 0; slot < 16 && rook.corner != NO_SQUARE; ++slot) {
                if (own_list[slot] == rook.corner) {
                    rook_slot = slot;
                    break;
                }
            }
            break;
        default: break;
    }

    own_list[move.piece_slot] = move.to;
    pos.board[board_index(move.to)] = pos.board[board_index(move.from)];
    pos.board[board_index(move.from)] = 0;
    if (rook_slot >= 0) {
        own_list[rook_slot] = rook.destination;
        pos.board[board_index(rook.destination)] = pos.board[board_index(rook.corner)];
        pos.board[board_index(rook.corner)] = 0;
    }
    pos.state ^= SIDE_MASK;
}
