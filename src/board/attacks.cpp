#include "board/attacks.h"

#include "board/move_tables.h"
#include "board/movegen.h"
#include "board/attack_sets.h"
#include "board/self_check.h"

namespace {

constexpr std::uint8_t kind_bit(int kind) { return static_cast<std::uint8_t>(1u << kind); }

// Kinds that attack along a line from two squares away or more: only the sliders
// that move that way.
constexpr std::uint8_t far_attackers(int slot) {
    return kind_bit(QUEEN) | (is_orthogonal_slot(slot) ? kind_bit(ROOK) : kind_bit(BISHOP));
}

// A pawn attacks diagonally forward, so seen from the attacked square it stands one
// rank toward its own promotion: above the square for a black pawn (slots 3 and 5),
// below it for a white one (slots 1 and 7).
constexpr std::uint8_t near_attackers(int slot, std::uint8_t mover) {
    const bool pawn_slot = mover == WHITE ? (slot == 3 || slot == 5) : (slot == 1 || slot == 7);
    return far_attackers(slot) | kind_bit(KING) | (pawn_slot ? kind_bit(PAWN) : 0);
}

// The piece of the opponent found first along a line attacks the square when its kind
// reaches that far in that direction.
bool attacks_along(Piece p, int slot, int distance, std::uint8_t mover) {
    const std::uint8_t kinds = distance == 1 ? near_attackers(slot, mover) : far_attackers(slot);
    return (kinds >> kind_of(p) & 1) != 0;
}

Square own_king_square(const Position& pos) {
    return white_to_move(pos) ? pos.white_list[pos.white_king_slot] : pos.black_list[pos.black_king_slot];
}

constexpr int KNIGHT_JUMP = 9;

// How the second square lies from the first, by board index: the slot of the line
// joining them (1..8), KNIGHT_JUMP a knight's jump away, 0 otherwise or for the same
// square. Laid out [from][to].
struct SquareRelations {
    std::uint8_t slot[64][64];
};

constexpr int relation_of(int from, int to) {
    const int df = to / 8 - from / 8;
    const int dr = to % 8 - from % 8;
    if (df == 0 && dr == 0) return 0;
    if (df == 0) return dr > 0 ? 4 : 8;
    if (dr == 0) return df > 0 ? 6 : 2;
    if (df == dr || df == -dr) {
        if (df < 0) return dr < 0 ? 1 : 3;
        return dr > 0 ? 5 : 7;
    }
    const int product = df * dr;
    return product == 2 || product == -2 ? KNIGHT_JUMP : 0;
}

constexpr SquareRelations build_relations() {
    SquareRelations r = {};
    for (int from = 0; from < 64; ++from) {
        for (int to = 0; to < 64; ++to) r.slot[from][to] = static_cast<std::uint8_t>(relation_of(from, to));
    }
    return r;
}

constexpr SquareRelations SQUARE_RELATIONS = build_relations();

int relation(Square from, Square to) { return SQUARE_RELATIONS.slot[board_index(from)][board_index(to)]; }

// Slot of the line from one square to another, following the rule the pin test uses;
// 0 when they share no line.
int line_slot(Square from, Square to) {
    if (from == to) return 8;
    const int r = relation(from, to);
    return r == KNIGHT_JUMP ? 0 : r;
}

// Square of the first occupied square of a ray from index start on, with its index;
// NO_SQUARE when the rest of the ray is empty.
struct Occupant {
    Square square;
    int distance;
};

Occupant first_occupant(const Position& pos, const Ray& ray, int start) {
    for (int n = start; n < ray.count; ++n) {
        if (piece_on(pos, ray.targets[n]) != 0) return {ray.targets[n], n + 1};
    }
    return {NO_SQUARE, 0};
}

// The piece of the opponent on q attacks the square s, seen from s: along the
// line they share with nothing between, or by a knight's jump.
bool attacks_from(const Position& pos, Square q, Square s) {
    const std::uint8_t mover = side_to_move(pos);
    const Piece p = piece_on(pos, q);
    const int r = relation(s, q);
    if (r == 0 || colour_of(p) != opponent_of(mover)) return false;
    if (r == KNIGHT_JUMP) return kind_of(p) == KNIGHT;
    const Occupant o = first_occupant(pos, rays_at(QUEEN_TABLE, s)[r], 0);
    return o.square == q && attacks_along(p, r, o.distance, mover);
}

// A square emptied by a move can open a line from s to a slider of the
// opponent behind it.
bool opens_line_to(const Position& pos, Square emptied, Square s) {
    const int r = relation(s, emptied);
    if (r == 0 || r == KNIGHT_JUMP) return false;
    const Occupant o = first_occupant(pos, rays_at(QUEEN_TABLE, s)[r], 0);
    if (o.square == NO_SQUARE) return false;
    const Piece p = piece_on(pos, o.square);
    return colour_of(p) == opponent_of(side_to_move(pos)) && attacks_along(p, r, o.distance, side_to_move(pos));
}

// The pieces strictly between the king and a square on one of its lines: how many,
// and the last one met.
struct Between {
    int count;
    Square last;
};

Between pieces_between(const Position& pos, Square king, int slot, Square far_end) {
    const Ray& line = rays_at(QUEEN_TABLE, king)[slot];
    Between b = {0, NO_SQUARE};
    for (int n = 0; n < line.count && line.targets[n] != far_end && b.count < 2; ++n) {
        if (piece_on(pos, line.targets[n]) != 0) b = {b.count + 1, line.targets[n]};
    }
    return b;
}

}  // namespace

bool square_attacked_plain(const Position& pos, Square s) {
    const std::uint8_t mover = side_to_move(pos);
    const std::uint8_t opponent = opponent_of(mover);
    const Ray* lines = rays_at(QUEEN_TABLE, s);
    for (int slot = 1; slot < RAY_SLOTS; ++slot) {
        const Occupant o = first_occupant(pos, lines[slot], 0);
        if (o.square == NO_SQUARE) continue;
        const Piece p = piece_on(pos, o.square);
        if (colour_of(p) == opponent && attacks_along(p, slot, o.distance, mover)) return true;
    }
    const Ray& jumps = rays_at(KNIGHT_TABLE, s)[0];
    for (int n = 0; n < jumps.count; ++n) {
        if (piece_on(pos, jumps.targets[n]) == (opponent | KNIGHT)) return true;
    }
    return false;
}

// The same answer as the walk, from the board's bit planes: the steppers are
// one look-up each, and a slider is only followed where one stands on a line
// through the square.
bool square_attacked(const Position& pos, Square s) {
    const bool attacked = attacked_by(read_piece_sets(pos), board_index(s), opponent_of(side_to_move(pos)));
    if constexpr (SELF_CHECK) {
        self_check(attacked == square_attacked_plain(pos, s), "square_attacked disagrees with the walk");
    }
    return attacked;
}

bool mover_in_check(const Position& pos) { return square_attacked(pos, own_king_square(pos)); }

// The king was not attacked before the move, so an attack on it now comes from
// a piece the move put down (the mover, or a castling rook) or through a square
// the move emptied (the start square, or the square of a pawn taken en passant).
// Castling empties the rook's corner too, but a corner lies between no two
// squares, so no line opens there.
bool gives_check(const Position& before, const Move& move, const Position& after) {
    const Square king = own_king_square(after);
    if (attacks_from(after, move.to, king) || opens_line_to(after, move.from, king)) return true;
    const int moving = kind_of(piece_on(before, move.from));
    if (moving == PAWN && move.captured_slot != NO_CAPTURE && move.to == before.ep_square) {
        const Square taken = (white_to_move(before) ? before.black_list : before.white_list)[move.captured_slot];
        return opens_line_to(after, taken, king);
    }
    if (moving != KING) return false;
    // A king's two-file step is castling; its rook lands on the square it crossed.
    const int files = file_of(move.to) - file_of(move.from);
    if (files != 2 && files != -2) return false;
    return attacks_from(after, make_square(file_of(move.from) + files / 2, rank_of(move.from)), king);
}

CheckInfo find_checkers(const Position& pos, Square king_square) {
    const std::uint8_t mover = side_to_move(pos);
    const std::uint8_t opponent = opponent_of(mover);
    CheckInfo ci = 0;
    const Ray* lines = rays_at(QUEEN_TABLE, king_square);
    for (int slot = 1; slot < RAY_SLOTS; ++slot) {
        const Occupant o = first_occupant(pos, lines[slot], 0);
        if (o.square == NO_SQUARE) continue;
        const Piece p = piece_on(pos, o.square);
        if (colour_of(p) != opponent || !attacks_along(p, slot, o.distance, mover)) continue;
        // A king next to the king is recorded like a queen as the first checker and
        // only counted as a later one; a pawn, like a knight, cannot be blocked.
        if (kind_of(p) == KING && ci != 0) {
            ++ci;
        } else {
            ci = add_checker(ci, kind_of(p) == PAWN ? 0 : slot, o.square);
        }
    }
    const Ray& jumps = rays_at(KNIGHT_TABLE, king_square)[0];
    for (int n = 0; n < jumps.count; ++n) {
        if (piece_on(pos, jumps.targets[n]) == (opponent | KNIGHT)) return add_checker(ci, 0, jumps.targets[n]);
    }
    return ci;
}

void find_pin(const Position& pos, Square s, ForbiddenSlots forbidden_slots) {
    const Square king = own_king_square(pos);
    const int e = line_slot(king, s);
    if (e == 0) return;
    const Ray& line = rays_at(QUEEN_TABLE, king)[e];
    const Occupant guard = first_occupant(pos, line, 0);
    if (guard.square != s || colour_of(piece_on(pos, s)) != side_to_move(pos)) return;
    const Occupant beyond = first_occupant(pos, line, guard.distance);
    if (beyond.square == NO_SQUARE) return;
    const Piece p = piece_on(pos, beyond.square);
    if (colour_of(p) != opponent_of(side_to_move(pos)) || (far_attackers(e) >> kind_of(p) & 1) == 0) return;
    for (int slot = 0; slot < RAY_SLOTS; ++slot) {
        if (slot != e && slot != opposite_slot(e)) forbidden_slots[slot] = 1;
    }
}

// Few opponent pieces ever line up with the king, so asking each of them is cheaper
// than walking the king's eight lines: a slider on a line of its kind checks with
// nothing between, and pins with exactly one piece of the mover between.
void find_king_exposure(const Position& pos, Square king_square, KingExposure& exposure) {
    const std::uint8_t mover = side_to_move(pos);
    const std::uint8_t opponent = opponent_of(mover);
    const Square* opponent_list = mover == WHITE ? pos.black_list : pos.white_list;
    exposure.in_check = false;
    exposure.pinned = 0;
    for (int i = 0; i < 16; ++i) {
        const Square q = opponent_list[i];
        if (q == NO_SQUARE || file_of(q) > 7) continue;
        const Piece p = piece_on(pos, q);
        const int r = relation(king_square, q);
        if (r == 0 || colour_of(p) != opponent) continue;
        if (r == KNIGHT_JUMP) {
            exposure.in_check |= kind_of(p) == KNIGHT;
        } else if ((far_attackers(r) >> kind_of(p) & 1) == 0) {
            const bool next_to_king = rays_at(QUEEN_TABLE, king_square)[r].targets[0] == q;
            exposure.in_check |= next_to_king && (near_attackers(r, mover) >> kind_of(p) & 1) != 0;
        } else {
            const Between b = pieces_between(pos, king_square, r, q);
            if (b.count == 0) exposure.in_check = true;
            if (b.count == 1 && colour_of(piece_on(pos, b.last)) == mover) {
                exposure.pinned |= std::uint64_t{1} << board_index(b.last);
                exposure.pin_slot[board_index(b.last)] = static_cast<std::uint8_t>(r);
            }
        }
    }
}

bool ep_exposes_king(const Position& pos, Square pawn_square) {
    const Square ep = pos.ep_square;
    const Square captured = make_square(file_of(ep), rank_of(ep) == 2 ? 3 : 4);
    const Square king = own_king_square(pos);
    if (rank_of(king) != rank_of(captured)) return false;
    const int step = file_of(king) < file_of(captured) ? 1 : -1;
    bool passed_pawn = false;
    for (int file = file_of(king) + step; file >= 0 && file <= 7; file += step) {
        const Square q = make_square(file, rank_of(king));
        const Piece p = piece_on(pos, q);
        if (p == 0) continue;
        if (q == pawn_square || q == captured) {
            passed_pawn = true;
            continue;
        }
        // With neither pawn met first, some other piece shields the king anyway.
        if (!passed_pawn) return false;
        return colour_of(p) == opponent_of(side_to_move(pos)) && (kind_of(p) == ROOK || kind_of(p) == QUEEN);
    }
    return false;
}
