#include "board/leaf_planes.h"

#include <bit>

#include "board/attack_sets.h"
#include "board/make_move.h"

namespace {

// Takes the piece off its square, or puts it there; the board's byte says
// which sets it belongs to.
void toggle(PieceSets& sets, Square s, Piece piece) {
    const SquareSet bit = bit_of(s);
    (colour_of(piece) == WHITE ? sets.white : sets.black) ^= bit;
    sets.kind[kind_of(piece)] ^= bit;
}

// Whether a pawn of the set can push one square or take an enemy piece. Up
// the board is up a file's byte, and a file is eight bits away.
constexpr SquareSet NOT_RANK_1 = 0xFEFEFEFEFEFEFEFE;
constexpr SquareSet NOT_RANK_8 = 0x7F7F7F7F7F7F7F7F;

bool any_pawn_step(SquareSet pawns, bool white, SquareSet own, SquareSet enemy) {
    const SquareSet empty = ~(own | enemy);
    if (white) return ((((pawns << 1) & empty) | (((pawns << 9) | (pawns >> 7)) & enemy)) & NOT_RANK_1) != 0;
    return ((((pawns >> 1) & empty) | (((pawns >> 9) | (pawns << 7)) & enemy)) & NOT_RANK_8) != 0;
}

// Whether any piece of the set has a step (within steps) onto a square outside own.
// Whether any piece of the set has a step within steps (or, for a slider,
// a first step along lines) onto a square outside own.
bool any_step(SquareSet pieces, const SquareSet (&steps)[64], const SquareSet (&lines)[64], SquareSet own) {
    for (; pieces != 0; pieces &= pieces - 1) {
        const int index = std::countr_zero(pieces);
        if ((steps[index] & lines[index] & ~own) != 0) return true;
    }
    return false;
}

// Calls pin(standing, pinner, straight) for each piece of the colour that
// stands alone between its king and a rook, bishop or queen of the other
// colour on that line: its set, the pinner's board index, and whether the
// line is a rank or file.
template <typename Pin>
void for_each_pin(const PieceSets& sets, std::uint8_t colour, int king_index, Pin pin) {
    const SquareSet own = colour == WHITE ? sets.white : sets.black;
    const SquareSet enemy = colour == WHITE ? sets.black : sets.white;
    const SquareSet queens = sets.of_kind(QUEEN);
    const SquareSet straight = ATTACK_SETS.straight_lines[king_index] & enemy & (sets.of_kind(ROOK) | queens);
    const SquareSet diagonal = ATTACK_SETS.diagonal_lines[king_index] & enemy & (sets.of_kind(BISHOP) | queens);
    for (SquareSet pinners = straight | diagonal; pinners != 0; pinners &= pinners - 1) {
        const int pinner = std::countr_zero(pinners);
        const SquareSet standing = ATTACK_SETS.between[king_index][pinner] & (own | enemy);
        if (std::has_single_bit(standing) && (standing & own) != 0) pin(standing, pinner, (straight >> pinner & 1) != 0);
    }
}

// The pieces of the colour that stand alone between its king and a rook,
// bishop or queen of the other colour on that line.
SquareSet pinned_pieces(const PieceSets& sets, std::uint8_t colour, int king_index) {
    SquareSet pinned = 0;
    for_each_pin(sets, colour, king_index, [&](SquareSet standing, int, bool) { pinned |= standing; });
    return pinned;
}

// Whether one of the free pieces (none of them pinned, the king not among
// them) can move onto the square: a knight's jump, a slider's clear line, or
// a pawn's push onto the empty square or its capture of the piece there. A
// pawn moves up a file's byte for White and down it for Black.
bool free_piece_reaches(const PieceSets& sets, SquareSet free, bool white, int index, bool empty) {
    const SquareSet occupied = sets.white | sets.black;
    const SquareSet queens = sets.of_kind(QUEEN);
    if ((ATTACK_SETS.knight[index] & free & sets.of_kind(KNIGHT)) != 0 ||
        slider_reaches(ATTACK_SETS.straight_lines[index] & free & (sets.of_kind(ROOK) | queens), index, occupied) ||
        slider_reaches(ATTACK_SETS.diagonal_lines[index] & free & (sets.of_kind(BISHOP) | queens), index, occupied)) {
        return true;
    }
    const SquareSet pawns = free & sets.of_kind(PAWN);
    if (!empty) return (ATTACK_SETS.pawn_attackers[white ? 0 : 1][index] & pawns) != 0;
    const int rank = index & 7;
    const int back = white ? -1 : 1;
    if (rank == (white ? 0 : 7)) return false;
    if ((pawns >> (index + back) & 1) != 0) return true;
    // Two squares from the starting rank, over an empty square.
    return rank == (white ? 3 : 4) && (occupied >> (index + back) & 1) == 0 && (pawns >> (index + 2 * back) & 1) != 0;
}

// Whether a pinned piece of the colour can still move along the line it is
// held to. Every square between it and the pinner is empty, so a rook,
// bishop or queen whose moves run along that line can always step toward
// the pinner or take it; a pawn pinned on its file can push onto the empty
// square ahead, and one pinned on a diagonal can take the pinner standing
// where it takes. A knight, and a pawn pinned on its rank, cannot move.
bool pinned_piece_moves(const PieceSets& sets, std::uint8_t colour, int king_index) {
    const bool white = colour == WHITE;
    const SquareSet occupied = sets.white | sets.black;
    bool moves = false;
    for_each_pin(sets, colour, king_index, [&](SquareSet standing, int pinner, bool straight) {
        const SquareSet slides = sets.of_kind(QUEEN) | sets.of_kind(straight ? ROOK : BISHOP);
        if ((slides & standing) != 0) moves = true;
        if ((sets.of_kind(PAWN) & standing) == 0) return;
        // No pawn stands on its last rank, so a pawn always has a square ahead.
        const int at = std::countr_zero(standing);
        if (straight) {
            // Pinned on its file, the pawn pushes along the pin.
            const int ahead = at + (white ? 1 : -1);
            if ((at >> 3) == (king_index >> 3) && (occupied >> ahead & 1) == 0) moves = true;
        } else if ((ATTACK_SETS.pawn_attackers[white ? 0 : 1][pinner] & standing) != 0) {
            moves = true;
        }
    });
    return moves;
}

}  // namespace

void move_sets(PieceSets& after, const Position& pos, const Move& move) {
    const Piece moving = piece_on(pos, move.from);
    const int kind = kind_of(moving);
    const bool white = white_to_move(pos);
    if (move.captured_slot != NO_CAPTURE) {
        // En passant takes a pawn that is not on the destination square.
        const Square taken = (white ? pos.black_list : pos.white_list)[move.captured_slot];
        if (taken != NO_SQUARE) toggle(after, taken, piece_on(pos, taken));
    }
    SquareSet& own = white ? after.white : after.black;
    const SquareSet from = bit_of(move.from), to = bit_of(move.to);
    own ^= from | to;
    // A pawn reaching the last rank arrives as its promotion piece.
    // Both tests in one branch, which is almost never taken: which kind of
    // piece moves would be guessed wrong.
    if ((kind == PAWN) & (rank_of(move.to) % 7 == 0)) {
        after.kind[PAWN] ^= from;
        after.kind[move.promotion] ^= to;
        return;
    }
    after.kind[kind] ^= from | to;
    if (kind == KING) {
        // Castling moves whatever of the mover's stands on the rook's corner, as
        // make_move does with the list slot holding it.
        const RookJump jump = castling_rook(move.from, move.to);
        const Piece corner_piece = jump.corner == NO_SQUARE ? 0 : piece_on(pos, jump.corner);
        if (corner_piece != 0 && colour_of(corner_piece) == side_to_move(pos)) {
            toggle(after, jump.corner, corner_piece);
            toggle(after, jump.destination, corner_piece);
        }
    }
}

bool has_loose_piece_step(const PieceSets& sets, std::uint8_t colour, Square king) {
    const SquareSet own = colour == WHITE ? sets.white : sets.black;
    const int king_index = board_index(king);
    const SquareSet loose =
        own & ~(ATTACK_SETS.straight_lines[king_index] | ATTACK_SETS.diagonal_lines[king_index] | bit_of(king));
    const SquareSet queens = sets.of_kind(QUEEN);
    return any_step(loose & sets.of_kind(KNIGHT), ATTACK_SETS.knight, ATTACK_SETS.knight, own) ||
           any_step(loose & (sets.of_kind(ROOK) | queens), ATTACK_SETS.king, ATTACK_SETS.straight_lines, own) ||
           any_step(loose & (sets.of_kind(BISHOP) | queens), ATTACK_SETS.king, ATTACK_SETS.diagonal_lines, own);
}

SquareSet loose_pawn_pushes(const PieceSets& sets, std::uint8_t colour, Square king) {
    const int king_index = board_index(king);
    const SquareSet pawns = (colour == WHITE ? sets.white : sets.black) & sets.of_kind(PAWN) &
                            ~(ATTACK_SETS.straight_lines[king_index] | ATTACK_SETS.diagonal_lines[king_index]);
    const SquareSet empty = ~(sets.white | sets.black);
    return (colour == WHITE ? (pawns << 1) & NOT_RANK_1 : (pawns >> 1) & NOT_RANK_8) & empty;
}

bool keeps_move_after_capture(const PieceSets& sets, std::uint8_t colour, Square king, int from, int taken) {
    // Both tests read the kind planes only on the colour's own squares, which
    // the capture leaves as they were but for the piece taken.
    PieceSets after = sets;
    const SquareSet taken_bit = SquareSet{1} << taken;
    (colour == WHITE ? after.white : after.black) &= ~taken_bit;
    (colour == WHITE ? after.black : after.white) ^= SquareSet{1} << from | taken_bit;
    return has_loose_piece_step(after, colour, king) || loose_pawn_pushes(after, colour, king) != 0;
}

SquareSet safe_king_steps(const PieceSets& sets, std::uint8_t colour, Square king) {
    const int king_index = board_index(king);
    PieceSets without_king = sets;
    (colour == WHITE ? without_king.white : without_king.black) &= ~bit_of(king);
    without_king.kind[KING] &= ~bit_of(king);
    const std::uint8_t other = colour == WHITE ? BLACK : WHITE;
    SquareSet safe = 0;
    for (SquareSet steps = ATTACK_SETS.king[king_index] & ~(colour == WHITE ? sets.white : sets.black); steps != 0;
         steps &= steps - 1) {
        const int step = std::countr_zero(steps);
        if (!attacked_by(without_king, step, other)) safe |= SquareSet{1} << step;
    }
    return safe;
}

namespace {

// Whether a piece of the kind and colour on board index at attacks the square
// at index target, the occupied squares being occupied.
bool piece_attacks(int kind, std::uint8_t colour, int at, int target, SquareSet occupied) {
    const SquareSet bit = SquareSet{1} << target;
    const bool clear = (ATTACK_SETS.between[at][target] & occupied) == 0;
    switch (kind) {
        case KNIGHT: return (ATTACK_SETS.knight[at] & bit) != 0;
        case KING: return (ATTACK_SETS.king[at] & bit) != 0;
        case PAWN: return (ATTACK_SETS.pawn_attackers[colour == WHITE ? 0 : 1][target] >> at & 1) != 0;
        case BISHOP: return (ATTACK_SETS.diagonal_lines[at] & bit) != 0 && clear;
        case ROOK: return (ATTACK_SETS.straight_lines[at] & bit) != 0 && clear;
        default: return ((ATTACK_SETS.diagonal_lines[at] | ATTACK_SETS.straight_lines[at]) & bit) != 0 && clear;
    }
}

}  // namespace

bool quiet_move_keeps_king_step(const PieceSets& sets, SquareSet steps, std::uint8_t mover, int kind, int from, int to,
                                Square king) {
    const SquareSet from_bit = SquareSet{1} << from;
    // The king's own square is empty once it has stepped.
    const SquareSet occupied = ((sets.white | sets.black) ^ from_bit ^ SquareSet{1} << to) & ~bit_of(king);
    const SquareSet own = mover == WHITE ? sets.white : sets.black;
    const SquareSet queens = sets.of_kind(QUEEN);
    // The mover's other sliders, which only the emptied square can let through.
    const SquareSet straight = own & (sets.of_kind(ROOK) | queens) & ~from_bit;
    const SquareSet diagonal = own & (sets.of_kind(BISHOP) | queens) & ~from_bit;
    for (SquareSet left = steps & ~(SquareSet{1} << to); left != 0; left &= left - 1) {
        const int step = std::countr_zero(left);
        if (piece_attacks(kind, mover, to, step, occupied)) continue;
        const bool opens = ((ATTACK_SETS.straight_lines[step] | ATTACK_SETS.diagonal_lines[step]) & from_bit) != 0;
        if (opens && (slider_reaches(ATTACK_SETS.straight_lines[step] & straight, step, occupied) ||
                      slider_reaches(ATTACK_SETS.diagonal_lines[step] & diagonal, step, occupied))) {
            continue;
        }
        return true;
    }
    return false;
}

bool has_quick_legal_move(const PieceSets& sets, std::uint8_t colour, Square king) {
    const bool white = colour == WHITE;
    const SquareSet own = white ? sets.white : sets.black;
    const SquareSet enemy = white ? sets.black : sets.white;
    const int king_index = board_index(king);
    const SquareSet loose =
        own & ~(ATTACK_SETS.straight_lines[king_index] | ATTACK_SETS.diagonal_lines[king_index] | bit_of(king));
    if (any_pawn_step(loose & sets.of_kind(PAWN), white, own, enemy) || has_loose_piece_step(sets, colour, king)) {
        return true;
    }
    // A piece on a line through its king moves as freely where nothing of
    // the enemy's pins it there.
    const SquareSet free = own & ~loose & ~bit_of(king) & ~pinned_pieces(sets, colour, king_index);
    const SquareSet queens = sets.of_kind(QUEEN);
    if (any_pawn_step(free & sets.of_kind(PAWN), white, own, enemy) ||
        any_step(free & sets.of_kind(KNIGHT), ATTACK_SETS.knight, ATTACK_SETS.knight, own) ||
        any_step(free & (sets.of_kind(ROOK) | queens), ATTACK_SETS.king, ATTACK_SETS.straight_lines, own) ||
        any_step(free & (sets.of_kind(BISHOP) | queens), ATTACK_SETS.king, ATTACK_SETS.diagonal_lines, own)) {
        return true;
    }
    const std::uint8_t attacker = white ? BLACK : WHITE;
    for (SquareSet steps = ATTACK_SETS.king[king_index] & ~own; steps != 0; steps &= steps - 1) {
        if (!attacked_by(sets, std::countr_zero(steps), attacker)) return true;
    }
    return false;
}

bool has_legal_move_but_en_passant(const PieceSets& sets, std::uint8_t colour, Square king) {
    return has_quick_legal_move(sets, colour, king) || pinned_piece_moves(sets, colour, board_index(king));
}

bool has_quick_evasion(const PieceSets& sets, std::uint8_t colour, Square king) {
    const bool white = colour == WHITE;
    const std::uint8_t attacker = white ? BLACK : WHITE;
    const int king_index = board_index(king);
    const SquareSet own = white ? sets.white : sets.black;
    const SquareSet enemy = white ? sets.black : sets.white;
    // A step of the king, asked with the king off its square so that a
    // slider's line through that square is seen to go on past it.
    PieceSets without_king = sets;
    (white ? without_king.white : without_king.black) ^= bit_of(king);
    without_king.kind[KING] ^= bit_of(king);
    for (SquareSet steps = ATTACK_SETS.king[king_index] & ~own; steps != 0; steps &= steps - 1) {
        if (!attacked_by(without_king, std::countr_zero(steps), attacker)) return true;
    }
    const SquareSet occupied = own | enemy;
    const SquareSet queens = sets.of_kind(QUEEN);
    SquareSet checkers = (ATTACK_SETS.knight[king_index] & enemy & sets.of_kind(KNIGHT)) |
                         (ATTACK_SETS.pawn_attackers[white ? 1 : 0][king_index] & enemy & sets.of_kind(PAWN));
    SquareSet aimed = (ATTACK_SETS.straight_lines[king_index] & enemy & (sets.of_kind(ROOK) | queens)) |
                      (ATTACK_SETS.diagonal_lines[king_index] & enemy & (sets.of_kind(BISHOP) | queens));
    for (; aimed != 0; aimed &= aimed - 1) {
        const int slider = std::countr_zero(aimed);
        if ((ATTACK_SETS.between[king_index][slider] & occupied) == 0) checkers |= SquareSet{1} << slider;
    }
    // Against two checkers only the king can move.
    if (!std::has_single_bit(checkers)) return false;
    const int checker = std::countr_zero(checkers);
    const SquareSet free = own & ~bit_of(king) & ~pinned_pieces(sets, colour, king_index);
    if (free_piece_reaches(sets, free, white, checker, false)) return true;
    for (SquareSet blocks = ATTACK_SETS.between[king_index][checker]; blocks != 0; blocks &= blocks - 1) {
        if (free_piece_reaches(sets, free, white, std::countr_zero(blocks), true)) return true;
    }
    return false;
}

CheckLines check_lines(const PieceSets& sets, std::uint8_t mover, Square enemy_king) {
    CheckLines lines;
    lines.king = board_index(enemy_king);
    lines.occupied = sets.white | sets.black;
    const SquareSet straight = ATTACK_SETS.straight_lines[lines.king], diagonal = ATTACK_SETS.diagonal_lines[lines.king];
    lines.checking[NO_KIND] = 0;
    lines.checking[KING] = 0;
    lines.checking[KIND_MASK] = 0;
    lines.checking[QUEEN] = straight | diagonal;
    lines.checking[ROOK] = straight;
    lines.checking[BISHOP] = diagonal;
    lines.checking[KNIGHT] = ATTACK_SETS.knight[lines.king];
    lines.checking[PAWN] = ATTACK_SETS.pawn_attackers[mover == WHITE ? 0 : 1][lines.king];
    const SquareSet own = mover == WHITE ? sets.white : sets.black;
    const SquareSet queens = sets.of_kind(QUEEN);
    SquareSet aimed = (straight & own & (sets.of_kind(ROOK) | queens)) | (diagonal & own & (sets.of_kind(BISHOP) | queens));
    lines.discoverers = 0;
    for (; aimed != 0; aimed &= aimed - 1) {
        const SquareSet standing = ATTACK_SETS.between[lines.king][std::countr_zero(aimed)] & lines.occupied;
        if (std::has_single_bit(standing) && (standing & own) != 0) lines.discoverers |= standing;
    }
    return lines;
}
