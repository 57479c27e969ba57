#include "eval/evaluate_light.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "board/attacks.h"
#include "eval/evaluate_full.h"
#include "eval/piece_square_tables.h"

namespace {

constexpr int FILE_A = 0, FILE_B = 1, FILE_C = 2, FILE_G = 6, FILE_H = 7;

// The king squares that count as castled: b1, c1, g1, h1 for White, b8, c8, g8, h8 for Black.
constexpr Square SHELTER_SQUARES[2][4] = {{0x10, 0x20, 0x60, 0x70}, {0x17, 0x27, 0x67, 0x77}};
constexpr int SHELTER_BONUS = 8;
constexpr int BISHOP_COUNT_BONUS = 13;
constexpr int EARLY_QUEEN_OWN_RANK = 3;  // a queen on its fourth rank or beyond is out early
constexpr int EARLY_QUEEN_BASE_PENALTY = 3;  // and costs this, and one for each enemy piece

// Sets (Sign +1) or clears (Sign -1) one bit of a set.
template <int Sign, typename Bits>
void toggle_bit(Bits& bits, int bit) {
    const Bits mask = static_cast<Bits>(Bits{1} << bit);
    bits = static_cast<Bits>(Sign > 0 ? bits | mask : bits & ~mask);
}

// Adds (Sign +1) or takes out (Sign -1) the piece of list slot `slot` standing on s.
template <int Sign>
void count_piece(LightScan& scan, int side, int slot, const Position& pos, Square s) {
    const int kind = kind_of(piece_on(pos, s));
    const int index = board_index(s);
    scan.score[side] = static_cast<std::int16_t>(scan.score[side] + Sign * PIECE_SQUARE_VALUES[side][kind][index]);
    scan.pieces[side] = static_cast<std::int8_t>(scan.pieces[side] + Sign);
    if (kind == BISHOP) scan.bishop_count[side] = static_cast<std::int8_t>(scan.bishop_count[side] + Sign);
    if (kind == QUEEN) {
        scan.queen_count[side] = static_cast<std::int8_t>(scan.queen_count[side] + Sign);
        toggle_bit<Sign>(scan.queen_slots[side], slot);
    }
    if (kind == KING) toggle_bit<Sign>(scan.king_slots[side], slot);
    if (kind == PAWN) toggle_bit<Sign>(scan.pawns[side], index);
}

const Square* side_list(const Position& pos, int side) { return side == 0 ? pos.white_list : pos.black_list; }

// Eight list slots as one word, to find the changed ones eight at a time; the
// lowest byte of the word is the first slot.
static_assert(std::endian::native == std::endian::little);
std::uint64_t slot_word(const Square* list, int first) {
    std::uint64_t word;
    std::memcpy(&word, list + first, sizeof word);
    return word;
}

// Each byte of the word with its bits in reverse order.
constexpr std::uint64_t reverse_each_byte(std::uint64_t x) {
    x = (x & 0xF0F0F0F0F0F0F0F0) >> 4 | (x & 0x0F0F0F0F0F0F0F0F) << 4;
    x = (x & 0xCCCCCCCCCCCCCCCC) >> 2 | (x & 0x3333333333333333) << 2;
    return (x & 0xAAAAAAAAAAAAAAAA) >> 1 | (x & 0x5555555555555555) << 1;
}

// The square of the piece in the highest slot of the set: of the queens, the
// one met last in the list; a1 (0) for an empty set.
Square last_slot_square(const Position& pos, int side, std::uint16_t slots) {
    return slots == 0 ? 0 : side_list(pos, side)[std::bit_width(slots) - 1];
}

// One side's counters as a pass over its list in slot order leaves them. A
// pawn mask holds the side's pawns of a file by own rank, so Black's byte of
// the board set is read backwards.
LightSide side_counters(const Position& pos, const LightScan& scan, int side) {
    LightSide counters = {};
    // Byte f of the board set holds the pawns of file f, bit r for rank r.
    const std::uint64_t by_own_rank = side == 0 ? scan.pawns[side] : reverse_each_byte(scan.pawns[side]);
    std::memcpy(counters.pawn_mask, &by_own_rank, sizeof counters.pawn_mask);
    counters.queen = last_slot_square(pos, side, scan.queen_slots[side]);
    counters.king = last_slot_square(pos, side, scan.king_slots[side]);
    counters.bishop_count = scan.bishop_count[side];
    counters.queen_count = scan.queen_count[side];
    return counters;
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
int early_queen_penalty(bool white, int queen_count, Square queen) {
    if (queen_count == 0) return 0;
    const int own_rank = white ? rank_of(queen) : 7 - rank_of(queen);
    return own_rank >= EARLY_QUEEN_OWN_RANK ? EARLY_QUEEN_BASE_PENALTY + (white ? g_black_pieces : g_white_pieces) : 0;
}

// Everything after the mate test: the scan's sums, then the terms that look at
// particular squares.
std::int16_t score_from_scan(const Position& pos, const LightScan& scan) {
    LightScratch& scratch = *g_light_scratch;
    scratch = {side_counters(pos, scan, 0), side_counters(pos, scan, 1)};
    std::int16_t white_score = scan.score[0];
    std::int16_t black_score = scan.score[1];
    if (scratch.white.bishop_count > scratch.black.bishop_count) white_score += BISHOP_COUNT_BONUS;
    if (scratch.black.bishop_count > scratch.white.bishop_count) black_score += BISHOP_COUNT_BONUS;

    white_score += shelter_bonus(pos, true, scratch.white, scratch.black);
    black_score += shelter_bonus(pos, false, scratch.black, scratch.white);
    white_score -= early_queen_penalty(true, scratch.white.queen_count, scratch.white.queen);
    black_score -= early_queen_penalty(false, scratch.black.queen_count, scratch.black.queen);
    return static_cast<std::int16_t>(white_score - black_score + side_to_move_term(pos));
}

// The same terms read off the board's bit planes, for a caller that has the
// planes and the sums of a board it has not built.
constexpr bool holds(SquareSet set, int file, int rank) { return (set >> (file * 8 + rank) & 1) != 0; }

struct SideView {
    SquareSet pawns;
    SquareSet rooks;
    bool white;
    int own_rank(int rank) const { return white ? rank : 7 - rank; }
    bool pawn_at(int file, int own) const { return holds(pawns, file, white ? own : 7 - own); }
    bool rook_at(int file, int own) const { return holds(rooks, file, white ? own : 7 - own); }
    bool shield_pawn(int file) const { return pawn_at(file, 1) || pawn_at(file, 2); }
    bool pawn_on_file(int file) const { return file_byte(pawns, file) != 0; }
};

int shelter_bonus(Square king, const SideView& own, const SideView& enemy) {
    const Square* castled = SHELTER_SQUARES[own.white ? 0 : 1];
    if (king == castled[2] || king == castled[3]) {
        if (own.rook_at(FILE_H, 0)) return 0;
        return SHELTER_BONUS * (enemy.pawn_on_file(FILE_H) + enemy.pawn_on_file(FILE_G) + own.shield_pawn(FILE_G) +
                                own.shield_pawn(FILE_H));
    }
    if (king == castled[1] || king == castled[0]) {
        if (own.rook_at(FILE_A, 0) || own.rook_at(FILE_B, 0)) return 0;
        return SHELTER_BONUS *
               ((enemy.pawn_on_file(FILE_A) && enemy.pawn_on_file(FILE_C)) + enemy.pawn_on_file(FILE_B) +
                own.shield_pawn(FILE_B) + (own.pawn_at(FILE_A, 1) && own.pawn_on_file(FILE_C)));
    }
    return 0;
}

}  // namespace

int light_side_terms(const PieceSets& sets, std::uint8_t colour) {
    const bool white = colour == WHITE;
    const std::uint8_t other = white ? BLACK : WHITE;
    const SideView own = {sets.of(colour, PAWN), sets.of(colour, ROOK), white};
    const SideView enemy = {sets.of(other, PAWN), sets.of(other, ROOK), !white};
    const SquareSet queens = sets.of(colour, QUEEN);
    return shelter_bonus(first_square(sets.of(colour, KING)), own, enemy) -
           early_queen_penalty(white, square_count(queens), first_square(queens));
}

// By side: the squares where a pawn or rook of the side takes part in its
// shelter: pawns on the a-file's second rank and the b-, g- and h-files'
// second and third, rooks on the a-, b- and h-files' first rank. A quiet move
// keeps every pawn on its file, so elsewhere it leaves the shelter as it was.
constexpr SquareSet shelter_watch(bool white) {
    SquareSet watch = 0;
    const auto add = [&](int file, int own_rank) {
        watch |= SquareSet{1} << (file * 8 + (white ? own_rank : 7 - own_rank));
    };
    add(FILE_A, 1);
    for (const int file : {FILE_B, FILE_G, FILE_H}) {
        add(file, 1);
        add(file, 2);
    }
    for (const int file : {FILE_A, FILE_B, FILE_H}) add(file, 0);
    return watch;
}

constexpr SquareSet SHELTER_WATCH[2] = {shelter_watch(true), shelter_watch(false)};

// By side: the squares of a castled king, the only ones its shelter counts on.
constexpr SquareSet castled_squares(bool white) {
    SquareSet squares = 0;
    for (const Square s : SHELTER_SQUARES[white ? 0 : 1]) squares |= SquareSet{1} << (file_of(s) * 8 + rank_of(s));
    return squares;
}

constexpr SquareSet CASTLED_SQUARES[2] = {castled_squares(true), castled_squares(false)};

// By side: the squares where its queen is out early.
constexpr SquareSet early_queen_squares(bool white) {
    SquareSet squares = 0;
    for (int index = 0; index < 64; ++index) {
        const int own_rank = white ? index % 8 : 7 - index % 8;
        if (own_rank >= EARLY_QUEEN_OWN_RANK) squares |= SquareSet{1} << index;
    }
    return squares;
}

constexpr SquareSet EARLY_QUEEN_SQUARES[2] = {early_queen_squares(true), early_queen_squares(false)};

// By side and kind: the squares on which a quiet move of such a piece can
// change the side's terms. A knight or a bishop changes none of them; a pawn
// or a rook only those its shelter looks at; a king only where a castled king
// stands, since elsewhere it has no shelter before or after.
constexpr std::array<std::array<SquareSet, 8>, 2> build_side_term_squares() {
    std::array<std::array<SquareSet, 8>, 2> squares = {};
    for (int side = 0; side < 2; ++side) {
        squares[side].fill(~SquareSet{0});
        squares[side][KNIGHT] = 0;
        squares[side][BISHOP] = 0;
        squares[side][PAWN] = SHELTER_WATCH[side];
        squares[side][ROOK] = SHELTER_WATCH[side];
        squares[side][KING] = CASTLED_SQUARES[side];
    }
    return squares;
}

constexpr std::array<std::array<SquareSet, 8>, 2> SIDE_TERM_SQUARES = build_side_term_squares();

bool quiet_move_keeps_side_terms(std::uint8_t colour, int kind, int from, int to) {
    const int side = colour == WHITE ? 0 : 1;
    const SquareSet squares = SquareSet{1} << from | SquareSet{1} << to;
    // A queen that stays on the same side of the early line keeps its
    // penalty, which only asks which side of it the queen stands on.
    if (kind == QUEEN) {
        const SquareSet early = squares & EARLY_QUEEN_SQUARES[side];
        return early == 0 || early == squares;
    }
    return (squares & SIDE_TERM_SQUARES[side][kind]) == 0;
}

// The best change of the square bonus among the targets.
int best_square_gain(int side, int kind, int from, SquareSet targets) {
    const auto& values = PIECE_SQUARE_VALUES[side][kind];
    int best = values[std::countr_zero(targets)];
    for (SquareSet left = targets & (targets - 1); left != 0; left &= left - 1) {
        best = std::max<int>(best, values[std::countr_zero(left)]);
    }
    return best - values[from];
}

// By side: the rook squares that keep its king from counting as castled.
constexpr SquareSet SHELTER_ROOK_SQUARES[2] = {SquareSet{1} << 56 | SquareSet{1} << 0 | SquareSet{1} << 8,
                                               SquareSet{1} << 63 | SquareSet{1} << 7 | SquareSet{1} << 15};
constexpr int FULL_SHELTER = 4 * SHELTER_BONUS;
// A piece list holds sixteen pieces at most.
static_assert(LIGHT_TERMS_RANGE == BISHOP_COUNT_BONUS + FULL_SHELTER + EARLY_QUEEN_BASE_PENALTY + 16,
              "the range of the light terms is the bishop count, a shelter and a queen out early");

int light_quiet_gain(std::uint8_t colour, int kind, int from, SquareSet targets) {
    const int side = colour == WHITE ? 0 : 1;
    switch (kind) {
        // A push keeps the pawn on its file, so neither side's file tests
        // change, and a shield pawn pushed on stays one or stops being one:
        // only its square bonus can rise.
        case PAWN:
        case KNIGHT:
        case BISHOP: return best_square_gain(side, kind, from, targets);
        // A rook frees its king's shelter only by leaving a square that
        // blocks it; a king has a shelter only on a castled square.
        case ROOK: return (SHELTER_ROOK_SQUARES[side] >> from & 1) != 0 ? FULL_SHELTER : 0;
        case KING: return (targets & CASTLED_SQUARES[side]) != 0 ? FULL_SHELTER : 0;
        // A queen out early sheds its penalty by coming home.
        case QUEEN:
            if ((targets & ~EARLY_QUEEN_SQUARES[side]) == 0) return 0;
            return early_queen_penalty(colour == WHITE, 1, square_at(from));
        default: return 0;
    }
}

namespace {

// +1 when the first count is the larger, -1 when the second is, else 0: how
// the bishop-count bonus leans.
int bishop_lead(int own, int enemy) { return (own > enemy) - (enemy > own); }

// The early-queen penalty of a side with at most one queen, on the queens'
// set, against an enemy with enemy_pieces pieces.
int queen_penalty(int side, SquareSet queens, int enemy_pieces) {
    return (queens & EARLY_QUEEN_SQUARES[side]) != 0 ? EARLY_QUEEN_BASE_PENALTY + enemy_pieces : 0;
}

// How the two shelters change for the capturing side, its own less the
// enemy's: only the capturer's pawn, rook or king and a taken pawn or rook
// take part in them.
int shelter_change(const PieceSets& sets, std::uint8_t colour, int kind, int from, int to, int victim) {
    const bool white = colour == WHITE;
    const std::uint8_t other = white ? BLACK : WHITE;
    const SquareSet moved = SquareSet{1} << from | SquareSet{1} << to;
    const SquareSet taken = SquareSet{1} << to;
    const SideView own = {sets.of(colour, PAWN), sets.of(colour, ROOK), white};
    const SideView enemy = {sets.of(other, PAWN), sets.of(other, ROOK), !white};
    const SideView own_after = {own.pawns ^ (kind == PAWN ? moved : 0), own.rooks ^ (kind == ROOK ? moved : 0), white};
    const SideView enemy_after = {enemy.pawns & ~(victim == PAWN ? taken : 0),
                                  enemy.rooks & ~(victim == ROOK ? taken : 0), !white};
    const Square king = first_square(sets.of(colour, KING));
    const Square enemy_king = first_square(sets.of(other, KING));
    const Square king_after = kind == KING ? square_at(to) : king;
    return shelter_bonus(king_after, own_after, enemy_after) - shelter_bonus(king, own, enemy) -
           (shelter_bonus(enemy_king, enemy_after, own_after) - shelter_bonus(enemy_king, enemy, own));
}

}  // namespace

int light_capture_change(const PieceSets& sets, std::uint8_t colour, int kind, int from, int to, int victim) {
    const int side = colour == WHITE ? 0 : 1;
    const std::uint8_t other = colour == WHITE ? BLACK : WHITE;
    int change = 0;
    if (victim == BISHOP) {
        const int own = square_count(sets.of(colour, BISHOP)), enemy = square_count(sets.of(other, BISHOP));
        change += BISHOP_COUNT_BONUS * (bishop_lead(own, enemy - 1) - bishop_lead(own, enemy));
    }
    // The own queen's penalty counts the enemy's pieces, one fewer after; the
    // enemy's queen, if taken, sheds its own.
    const int own_pieces = square_count(colour == WHITE ? sets.white : sets.black);
    const int enemy_pieces = square_count(colour == WHITE ? sets.black : sets.white);
    const SquareSet queens = sets.of(colour, QUEEN);
    const SquareSet queens_after = kind == QUEEN ? SquareSet{1} << to : queens;
    change += queen_penalty(side, queens, enemy_pieces) - queen_penalty(side, queens_after, enemy_pieces - 1);
    if (victim == QUEEN) change -= queen_penalty(1 - side, sets.of(other, QUEEN), own_pieces);
    const bool shelters_move = kind == PAWN || kind == ROOK || kind == KING || victim == PAWN || victim == ROOK;
    return shelters_move ? change + shelter_change(sets, colour, kind, from, to, victim) : change;
}

namespace {

// The square bonuses all lie from 0 to MAX_SQUARE_BONUS.
constexpr int MAX_SQUARE_BONUS = 31;

constexpr int square_bonus(int side, int kind, int index) {
    return PIECE_SQUARE_VALUES[side][kind][index] - PieceValues[kind];
}

// By side, by kind from the bishop on (bishop, knight, pawn) and by bonus b up
// to MAX_SQUARE_BONUS: the squares whose bonus is above b. The last entry,
// for a bonus above every square's, is empty.
using BonusAboveTable = std::array<std::array<std::array<SquareSet, MAX_SQUARE_BONUS + 1>, 3>, 2>;

constexpr BonusAboveTable build_bonus_above() {
    BonusAboveTable above = {};
    for (int side = 0; side < 2; ++side) {
        for (int kind = BISHOP; kind <= PAWN; ++kind) {
            for (int index = 0; index < 64; ++index) {
                const int bonus = square_bonus(side, kind, index);
                if (bonus < 0 || bonus > MAX_SQUARE_BONUS) throw "a square bonus lies outside the table";
                for (int b = 0; b < bonus; ++b) above[side][kind - BISHOP][b] |= SquareSet{1} << index;
            }
        }
    }
    return above;
}

constexpr BonusAboveTable SQUARES_WITH_BONUS_ABOVE = build_bonus_above();

}  // namespace

bool light_quiet_gain_fits(std::uint8_t colour, int kind, int from, SquareSet targets, int room) {
    if (kind < BISHOP) return light_quiet_gain(colour, kind, from, targets) <= room;
    // Only the square bonus can rise: no target may have a bonus above the
    // piece's own by more than room.
    const int side = colour == WHITE ? 0 : 1;
    const int highest = square_bonus(side, kind, from) + room;
    if (highest < 0) return targets == 0;
    return (targets & SQUARES_WITH_BONUS_ABOVE[side][kind - BISHOP][std::min(highest, MAX_SQUARE_BONUS)]) == 0;
}

std::optional<std::int16_t> evaluate_light_sets(const PieceSets& sets, const std::int16_t sums[2], bool white_to_move) {
    if (square_count(sets.of(WHITE, QUEEN)) > 1 || square_count(sets.of(BLACK, QUEEN)) > 1) return std::nullopt;
    int white_score = sums[0] + light_side_terms(sets, WHITE);
    int black_score = sums[1] + light_side_terms(sets, BLACK);
    const int white_bishops = square_count(sets.of(WHITE, BISHOP));
    const int black_bishops = square_count(sets.of(BLACK, BISHOP));
    if (white_bishops > black_bishops) white_score += BISHOP_COUNT_BONUS;
    if (black_bishops > white_bishops) black_score += BISHOP_COUNT_BONUS;
    return static_cast<std::int16_t>(white_score - black_score +
                                     (white_to_move ? SIDE_TO_MOVE_BONUS : -SIDE_TO_MOVE_BONUS));
}

void light_sums(const PieceSets& sets, std::int16_t sums[2]) {
    for (int side = 0; side < 2; ++side) {
        const std::uint8_t colour = side == 0 ? WHITE : BLACK;
        // Queens and rooks have no square bonus: only their material counts.
        int sum = PieceValues[QUEEN] * square_count(sets.of(colour, QUEEN)) +
                  PieceValues[ROOK] * square_count(sets.of(colour, ROOK));
        for (const int kind : {BISHOP, KNIGHT, PAWN}) {
            for (SquareSet pieces = sets.of(colour, kind); pieces != 0; pieces &= pieces - 1) {
                sum += PIECE_SQUARE_VALUES[side][kind][std::countr_zero(pieces)];
            }
        }
        sums[side] = static_cast<std::int16_t>(sum);
    }
}

LightScan scan_light(const Position& pos) {
    LightScan scan = {};
    for (int side = 0; side < 2; ++side) {
        const Square* list = side_list(pos, side);
        for (int slot = 0; slot < 16; ++slot) {
            if (list[slot] != NO_SQUARE) count_piece<1>(scan, side, slot, pos, list[slot]);
        }
    }
    return scan;
}

LightScan rescan_light(const LightScan& before_scan, const Position& before, const Position& after) {
    LightScan scan = before_scan;
    for (int side = 0; side < 2; ++side) {
        const Square* old_list = side_list(before, side);
        const Square* new_list = side_list(after, side);
        for (int first = 0; first < 16; first += 8) {
            for (std::uint64_t changed = slot_word(old_list, first) ^ slot_word(new_list, first); changed != 0;) {
                const int slot = first + std::countr_zero(changed) / 8;
                changed &= ~(std::uint64_t{0xFF} << (slot - first) * 8);
                if (old_list[slot] != NO_SQUARE) count_piece<-1>(scan, side, slot, before, old_list[slot]);
                if (new_list[slot] != NO_SQUARE) count_piece<1>(scan, side, slot, after, new_list[slot]);
            }
        }
    }
    return scan;
}

std::int16_t evaluate_light(const Position& pos) {
    if (const std::optional<std::int16_t> final_score = score_without_moves(pos, mover_in_check(pos))) {
        return *final_score;
    }
    return score_from_scan(pos, scan_light(pos));
}

std::int16_t evaluate_light(const Position& pos, const LightScan& scan, bool in_check) {
    if (const std::optional<std::int16_t> final_score = score_without_moves(pos, in_check)) return *final_score;
    return score_from_scan(pos, scan);
}
