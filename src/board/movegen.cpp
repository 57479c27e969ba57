// Legal move generation from square sets: the targets of a piece are one set,
// cut by its own pieces, by the answer to a check and by its pin, and then
// listed in the order of the move tables. Bit i of a set is board index i.
#include "board/movegen.h"

#include <bit>
#include <cstring>
#include <optional>

#include "board/attack_sets.h"
#include "board/attacks.h"
#include "board/move_tables.h"
#include "board/piece_sets.h"
#include "board/self_check.h"
#include "board/slider_reach.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__SSSE3__)
#include <tmmintrin.h>
#endif

namespace {

constexpr int PROMOTION_PIECES = 4;  // queen, rook, bishop, knight
constexpr SquareSet EVERY_SQUARE = ~SquareSet{0};

constexpr SquareSet bit_at(int index) { return SquareSet{1} << index; }

// A Move is written as one eight-byte word: from, to, piece slot, captured slot,
// promotion, then the zero reserved byte and score, lowest byte first.
static_assert(std::endian::native == std::endian::little, "moves are written as little-endian words");
using MoveWord = std::uint64_t;

// What a walk over the pieces lists: every move in one list; the quiet moves
// (those that neither capture nor promote) apart from the others; or, for a
// node that searches its captures and promotions before its quiet moves, only
// the ones or only the others.
enum class Walk { Whole, Split, Noisy, Quiet };

// By board index: the Square, and the bytes of a move to it that takes nothing.
struct SquareTable {
    Square of_index[64];
    MoveWord quiet_move_to[64];
};

constexpr SquareTable build_square_table() {
    SquareTable table = {};
    for (int index = 0; index < 64; ++index) {
        table.of_index[index] = square_at(index);
        table.quiet_move_to[index] = MoveWord{square_at(index)} << 8 | MoveWord{NO_CAPTURE} << 24;
    }
    return table;
}

inline constexpr SquareTable SQUARES = build_square_table();

// Steps of the eight direction slots as (file step, rank step); slot 0 has none.
constexpr int SLOT_FILE_STEP[RAY_SLOTS] = {0, -1, -1, -1, 0, +1, +1, +1, 0};
constexpr int SLOT_RANK_STEP[RAY_SLOTS] = {0, -1, 0, +1, +1, +1, 0, -1, -1};

// A file step moves the board index by 8 and a rank step by 1, so slots 4 to 7
// (index steps +1, +9, +8, +7) climb in index as they go out from the square,
// and slots 1, 2, 3 and 8 (-9, -8, -7, -1) descend: the nearest square of a ray
// is then its lowest set bit or its highest.
constexpr bool ascends(int slot) { return slot >= 4 && slot <= 7; }

// By board index and slot: the squares from the square (not included) to the
// edge of the board along the slot's direction.
struct SlotRays {
    SquareSet by_slot[64][RAY_SLOTS];
};

constexpr SlotRays build_slot_rays() {
    SlotRays rays = {};
    for (int from = 0; from < 64; ++from) {
        for (int slot = 1; slot < RAY_SLOTS; ++slot) {
            int file = from / 8 + SLOT_FILE_STEP[slot], rank = from % 8 + SLOT_RANK_STEP[slot];
            for (; file >= 0 && file <= 7 && rank >= 0 && rank <= 7;
                 file += SLOT_FILE_STEP[slot], rank += SLOT_RANK_STEP[slot]) {
                rays.by_slot[from][slot] |= bit_at(file * 8 + rank);
            }
        }
    }
    return rays;
}

inline constexpr SlotRays SLOT_RAYS = build_slot_rays();

// What the whole call needs to know about the position, worked out once.
struct Generator {
    // The rest is filled by set_up; pin_line only where a pin is found.
    Generator(const Position& position, MoveList& list)
        : pos(position),
          entries(list.entries),
          count(0),
          mover(side_to_move(position)),
          opponent_list(white_to_move(position) ? position.black_list : position.white_list) {}

    const Position& pos;
    Move* entries;
    int count;
    // Where a split walk lists the quiet moves; entries then takes the others.
    Move* quiet_entries = nullptr;
    int quiet_count = 0;
    // For a walk in stages: at most how many quiet moves the walk of the
    // captures and promotions passed over, and the list slots, bit i for slot
    // i, that the walk of the quiet moves has still to go through: the pawns
    // and the pieces not hemmed in.
    int quiet_bound = 0;
    unsigned quiet_slots = 0;
    unsigned pawn_slots = 0;  // the list slots of the pawns, walked or not
    SquareSet own_pawns = 0;  // the mover's pawns on the board
    std::uint8_t mover;
    const Square* opponent_list;
    SquareSet own;
    SquareSet theirs;
    SquareSet occupied;
    SquareSet ep_set;  // the en-passant square, when there is one
    // The opponent's pieces by the way they attack.
    SquareSet their_knights;
    SquareSet their_kings;
    SquareSet their_pawns;
    SquareSet their_straight;  // rooks and queens
    SquareSet their_diagonal;  // bishops and queens
    const SquareSet* pawn_attackers;  // of the opponent's colour, by board index
    int king;
    CheckInfo checks;
    // Squares a piece other than the king may move to: all of them out of check; in
    // single check the checker and, for a slider, the squares between it and the king.
    SquareSet evasions;
    bool pawn_gives_check;
    SquareSet pinned;
    // By board index, read only where pinned has the bit: the squares between the
    // king and the pinner, and the pinner's own square. A pinned piece cannot leave
    // that line, and cannot pass the king or the pinner along it.
    SquareSet pin_line[64];
};

// Whether a rook, bishop or queen of the opponent attacks the square: the
// sliders on both kinds of line are followed in one loop.
bool attacked_by_slider(const Generator& g, int index) {
    return slider_reaches((ATTACK_SETS.straight_lines[index] & g.their_straight) |
                              (ATTACK_SETS.diagonal_lines[index] & g.their_diagonal),
                          index, g.occupied);
}

// Whether the opponent attacks the square, the mover's king still standing
// where it stands. The steppers are asked in one test.
bool attacked(const Generator& g, int index) {
    const SquareSet steppers = (ATTACK_SETS.knight[index] & g.their_knights) |
                               (ATTACK_SETS.king[index] & g.their_kings) | (g.pawn_attackers[index] & g.their_pawns);
    return steppers != 0 || attacked_by_slider(g, index);
}

// Every square the opponent's king, knights and pawns attack, worked out once for
// all the king's steps. A pawn attacks one rank forward on each side: a White one
// from board index i the squares i + 9 and i - 7, a Black one i + 7 and i - 9;
// pawns on the last rank of their march attack nothing, and steps off the a- or
// h-file leave the set.
SquareSet attacked_by_steppers(const Generator& g) {
    constexpr SquareSet EIGHTH_RANK = 0x8080808080808080, FIRST_RANK = 0x0101010101010101;
    SquareSet attacks = 0;
    for (SquareSet kings = g.their_kings; kings != 0; kings &= kings - 1) {
        attacks |= ATTACK_SETS.king[std::countr_zero(kings)];
    }
    for (SquareSet knights = g.their_knights; knights != 0; knights &= knights - 1) {
        attacks |= ATTACK_SETS.knight[std::countr_zero(knights)];
    }
    if (g.mover == WHITE) {
        const SquareSet pawns = g.their_pawns & ~FIRST_RANK;
        return attacks | pawns << 7 | pawns >> 9;
    }
    const SquareSet pawns = g.their_pawns & ~EIGHTH_RANK;
    return attacks | pawns << 9 | pawns >> 7;
}

// Lowest slot of a piece list holding the square; NO_CAPTURE when none does.
std::uint8_t slot_holding(const Square* list, Square s) {
#if defined(__SSE2__)
    // The sixteen slots are sixteen bytes: one comparison finds every match.
    const __m128i squares = _mm_loadu_si128(reinterpret_cast<const __m128i*>(list));
    const __m128i wanted = _mm_set1_epi8(static_cast<char>(s));
    const unsigned matches = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(squares, wanted)));
    return static_cast<std::uint8_t>(std::countr_zero(matches | 1u << NO_CAPTURE));
#else
    for (std::uint8_t slot = 0; slot < 16; ++slot) {
        if (list[slot] == s) return slot;
    }
    return NO_CAPTURE;
#endif
}

// The bytes that every move of one piece shares: its square and its slot.
constexpr MoveWord piece_word(int from, int piece_slot) {
    return MoveWord{SQUARES.of_index[from]} | MoveWord(piece_slot) << 16;
}

constexpr MoveWord target_word(int to, std::uint8_t captured) {
    return MoveWord{SQUARES.of_index[to]} << 8 | MoveWord{captured} << 24;
}

// A move that names a captured slot or a promotion piece.
constexpr bool is_noisy(MoveWord word) { return (word >> 24 & 0xFF) != NO_CAPTURE || (word >> 32 & 0xFF) != 0; }

// Beyond MAX_MOVES the move is dropped. A split walk lists the quiet moves
// apart from the others; a walk of one stage drops the moves of the other.
template <Walk W>
[[gnu::always_inline]] inline void add(Generator& g, MoveWord word) {
    if constexpr (W == Walk::Split) {
        if (g.count + g.quiet_count >= MAX_MOVES) return;
        std::memcpy(is_noisy(word) ? &g.entries[g.count++] : &g.quiet_entries[g.quiet_count++], &word, sizeof word);
    } else if constexpr (W == Walk::Quiet) {
        if (is_noisy(word) || g.quiet_count >= MAX_MOVES) return;
        std::memcpy(&g.quiet_entries[g.quiet_count++], &word, sizeof word);
    } else if constexpr (W == Walk::Noisy) {
        // A capture whose victim the opponent's list does not hold takes
        // nothing: it is one more quiet move.
        if (!is_noisy(word)) {
            ++g.quiet_bound;
            return;
        }
        if (g.count >= MAX_MOVES) return;
        std::memcpy(&g.entries[g.count++], &word, sizeof word);
    } else {
        if (g.count >= MAX_MOVES) return;
        std::memcpy(&g.entries[g.count++], &word, sizeof word);
    }
}

// A move onto a square free of the mover's pieces, taking what stands there.
template <Walk W>
[[gnu::always_inline]] inline void add_target(Generator& g, MoveWord piece, int to) {
    const std::uint8_t captured =
        (g.theirs & bit_at(to)) != 0 ? slot_holding(g.opponent_list, square_at(to)) : NO_CAPTURE;
    add<W>(g, piece | target_word(to, captured));
}

// Near the end of the list only the queen promotion still fits.
template <Walk W>
void add_promotions(Generator& g, MoveWord move) {
    if (g.count + g.quiet_count >= MAX_MOVES - PROMOTION_PIECES + 1) {
        add<W>(g, move | MoveWord{QUEEN} << 32);
        return;
    }
    for (MoveWord kind = QUEEN; kind <= KNIGHT; ++kind) add<W>(g, move | kind << 32);
}

template <Walk W>
void add_pawn_move(Generator& g, MoveWord move, bool promotes) {
    if (promotes) {
        add_promotions<W>(g, move);
    } else {
        add<W>(g, move);
    }
}

// Lists the empty squares of the set, nearest first: that is ascending index on a
// climbing ray. Beyond MAX_MOVES the rest is dropped; the count is kept in a
// local, since a write through the list could otherwise be taken to change it.
template <Walk W, int Slot>
[[gnu::always_inline]] inline void add_quiet_targets(Generator& g, MoveWord piece, SquareSet targets) {
    if constexpr (W == Walk::Noisy) return;
    constexpr bool whole = W == Walk::Whole;
    Move* const entries = whole ? g.entries : g.quiet_entries;
    int count = whole ? g.count : g.quiet_count;
    const int room = W == Walk::Split ? MAX_MOVES - g.count : MAX_MOVES;
    for (; targets != 0 && count < room; ++count) {
        const int to = ascends(Slot) ? std::countr_zero(targets) : 63 - std::countl_zero(targets);
        targets ^= bit_at(to);
        const MoveWord word = piece | SQUARES.quiet_move_to[to];
        std::memcpy(&entries[count], &word, sizeof word);
    }
    (whole ? g.count : g.quiet_count) = count;
}

// One direction of a queen, rook or bishop, of the allowed squares: the empty
// squares up to the first piece met, then that piece when it is the opponent's.
template <Walk W, int Slot>
[[gnu::always_inline]] inline void slide(Generator& g, MoveWord piece, int from, SquareSet allowed) {
    const SquareSet ray = SLOT_RAYS.by_slot[from][Slot];
    const SquareSet blockers = ray & g.occupied;
    if (blockers == 0) {
        add_quiet_targets<W, Slot>(g, piece, ray & allowed);
        return;
    }
    const int first = ascends(Slot) ? std::countr_zero(blockers) : 63 - std::countl_zero(blockers);
    add_quiet_targets<W, Slot>(g, piece, (ray ^ SLOT_RAYS.by_slot[first][Slot]) & ~blockers & allowed);
    if ((bit_at(first) & g.theirs & allowed) != 0) {
        add<W>(g, piece | target_word(first, slot_holding(g.opponent_list, square_at(first))));
    }
}

// The slots of each slider in ascending order; the queen walks all eight.
template <Walk W, int Kind>
void slider_moves(Generator& g, int from, int piece_slot, SquareSet allowed) {
    if (allowed == 0) return;
    const MoveWord piece = piece_word(from, piece_slot);
    if constexpr (Kind != ROOK) slide<W, 1>(g, piece, from, allowed);
    if constexpr (Kind != BISHOP) slide<W, 2>(g, piece, from, allowed);
    if constexpr (Kind != ROOK) slide<W, 3>(g, piece, from, allowed);
    if constexpr (Kind != BISHOP) slide<W, 4>(g, piece, from, allowed);
    if constexpr (Kind != ROOK) slide<W, 5>(g, piece, from, allowed);
    if constexpr (Kind != BISHOP) slide<W, 6>(g, piece, from, allowed);
    if constexpr (Kind != ROOK) slide<W, 7>(g, piece, from, allowed);
    if constexpr (Kind != BISHOP) slide<W, 8>(g, piece, from, allowed);
}

// The jump order is (-1,-2), (-1,+2), (+1,-2), (+1,+2), then (-2,-1), (-2,+1),
// (+2,-1), (+2,+1): index steps -10, -6, +6, +10 to the neighbouring files, then
// -17, -15, +15, +17 two files away, each group in ascending index. A pinned
// knight never reaches its pin line, so allowed leaves it nothing.
template <Walk W>
void knight_moves(Generator& g, int from, int piece_slot, SquareSet allowed) {
    SquareSet targets = ATTACK_SETS.knight[from] & allowed;
    // A jump to an empty square takes nothing.
    if constexpr (W == Walk::Noisy) targets &= g.theirs;
    const SquareSet file = SquareSet{0xFF} << (from & ~7);
    const SquareSet next_files = file << 8 | file >> 8;
    for (SquareSet near = targets & next_files; near != 0; near &= near - 1) {
        add_target<W>(g, piece_word(from, piece_slot), std::countr_zero(near));
    }
    for (SquareSet far = targets & ~next_files; far != 0; far &= far - 1) {
        add_target<W>(g, piece_word(from, piece_slot), std::countr_zero(far));
    }
}

// Taking en passant: allowed when it lands on an answer to the check, or takes
// the pawn that gives it, and does not open the rank of both pawns to the king.
// The pawn taken stands beside the capturer, one rank behind the square passed over.
template <Walk W>
void en_passant(Generator& g, int from, int to, int piece_slot) {
    if ((g.evasions & bit_at(to)) == 0 && !g.pawn_gives_check) return;
    if (ep_exposes_king(g.pos, square_at(from))) return;
    const std::uint8_t captured = slot_holding(g.opponent_list, square_at((to & ~7) | (from & 7)));
    if (captured == NO_CAPTURE) return;
    add<W>(g, piece_word(from, piece_slot) | target_word(to, captured));
}

// One square forward, then from the starting rank a second one.
template <Walk W, bool White>
void pawn_pushes(Generator& g, int from, int piece_slot, SquareSet pin, bool promotes) {
    const int rank = from & 7;
    if (rank == (White ? 7 : 0)) return;
    // Only a push onto the last rank promotes.
    if (W == Walk::Noisy && !promotes) return;
    const int forward = White ? 1 : -1;
    const SquareSet allowed = pin & g.evasions;
    if ((g.occupied & bit_at(from + forward)) != 0) return;
    const MoveWord piece = piece_word(from, piece_slot);
    if ((allowed & bit_at(from + forward)) != 0) {
        add_pawn_move<W>(g, piece | target_word(from + forward, NO_CAPTURE), promotes);
    }
    if (rank != (White ? 1 : 6) || (g.occupied & bit_at(from + 2 * forward)) != 0) return;
    if ((allowed & bit_at(from + 2 * forward)) != 0) add<W>(g, piece | target_word(from + 2 * forward, NO_CAPTURE));
}

// A capture of the pawn on one of the squares it may take on (an opponent's piece
// or the en-passant square, on its pin line): the answer to a check is asked after
// the en-passant square, since taking the checking pawn that way answers it too.
template <Walk W>
void pawn_capture(Generator& g, int from, int to, int piece_slot, bool promotes) {
    if (square_at(to) == g.pos.ep_square) {
        en_passant<W>(g, from, to, piece_slot);
        return;
    }
    if ((g.evasions & bit_at(to)) == 0) return;
    const std::uint8_t captured = slot_holding(g.opponent_list, square_at(to));
    add_pawn_move<W>(g, piece_word(from, piece_slot) | target_word(to, captured), promotes);
}

// White: capture toward the a-file, push, capture toward the h-file. Black: both
// captures, then the push. Captures are made from the second to the seventh rank
// only, whichever the colour; a pawn pushes from every rank but its last, two
// squares from its starting rank, each push onto an empty square.
template <Walk W, bool White>
void pawn_moves(Generator& g, int from, int piece_slot, SquareSet pin) {
    const int rank = from & 7;
    const bool promotes = rank == (White ? 6 : 1);
    const int forward = White ? 1 : -1;
    const int toward_a = from - 8 + forward, toward_h = from + 8 + forward;
    // A white pawn takes where a black pawn would attack it from, and the other way round.
    const SquareSet takes = rank >= 1 && rank <= 6 ? ATTACK_SETS.pawn_attackers[White ? 1 : 0][from] : 0;
    const SquareSet captures = takes & pin & ~g.own & (g.theirs | g.ep_set);
    if (captures != 0 && (from >> 3) > 0 && (captures & bit_at(toward_a)) != 0) {
        pawn_capture<W>(g, from, toward_a, piece_slot, promotes);
    }
    if (White) pawn_pushes<W, White>(g, from, piece_slot, pin, promotes);
    if (captures != 0 && (from >> 3) < 7 && (captures & bit_at(toward_h)) != 0) {
        pawn_capture<W>(g, from, toward_h, piece_slot, promotes);
    }
    if (!White) pawn_pushes<W, White>(g, from, piece_slot, pin, promotes);
}

// Castling, once the king's step to the d- or f-file is known to be safe: the king on
// its own back rank, the right kept, not in check, and the squares between king and
// rook empty. The rook is not examined.
bool castling_allowed(const Generator& g, int king, bool queen_side) {
    const int back_rank = g.mover == WHITE ? 0 : 7;
    if ((king & 7) != back_rank || g.checks != 0) return false;
    const std::uint8_t right = queen_side ? (g.mover == WHITE ? CASTLE_WQ : CASTLE_BQ)
                                          : (g.mover == WHITE ? CASTLE_WK : CASTLE_BK);
    if ((g.pos.state & right) == 0) return false;
    const SquareSet between = queen_side ? bit_at(8 + back_rank) | bit_at(16 + back_rank) | bit_at(24 + back_rank)
                                         : bit_at(40 + back_rank) | bit_at(48 + back_rank);
    return (g.occupied & between) == 0;
}

// The slots 1..8 the king may not step along because it would retreat along the line
// of a slider that checks it: the king blocks that line, so attacked cannot see it.
unsigned retreat_slots(CheckInfo checks) {
    unsigned slots = 0;
    if (checks == 0) return slots;
    if (first_dir(checks) != 0) slots |= 1u << opposite_slot(first_dir(checks));
    if (second_dir(checks) != 0) slots |= 1u << opposite_slot(second_dir(checks));
    return slots;
}

// A step of the king in slots 1..8, each refused onto its own piece or an attacked
// square; from e1 or e8 the steps to the d- and f-files go on to castling, listed
// right after them.
template <Walk W>
void king_moves(Generator& g, int from, int piece_slot) {
    // Its steps onto empty squares and its castlings are quiet.
    constexpr bool noisy = W == Walk::Noisy;
    const unsigned refused = retreat_slots(g.checks);
    const bool castling_square = (from >> 3) == 4 && ((from & 7) == 0 || (from & 7) == 7);
    const SquareSet refused_squares = g.own | attacked_by_steppers(g);
    for (int slot = 1; slot < RAY_SLOTS; ++slot) {
        if (SLOT_RAYS.by_slot[from][slot] == 0 || (refused >> slot & 1) != 0) continue;
        const int step = SLOT_FILE_STEP[slot] * 8 + SLOT_RANK_STEP[slot];
        const int to = from + step;
        if (noisy && (g.theirs & bit_at(to)) == 0) continue;
        if ((refused_squares & bit_at(to)) != 0 || attacked_by_slider(g, to)) continue;
        add_target<W>(g, piece_word(from, piece_slot), to);
        if (noisy || !castling_square || (slot != 2 && slot != 6) || (g.occupied & bit_at(to)) != 0) continue;
        const int castle_to = to + step;
        if ((refused_squares & bit_at(castle_to)) != 0 || !castling_allowed(g, from, slot == 2) ||
            attacked_by_slider(g, castle_to)) {
            continue;
        }
        add_target<W>(g, piece_word(from, piece_slot), castle_to);
    }
}

// Which of the mover's pieces stand alone between their king and a rook, bishop or
// queen of the opponent on that line, and the line each is held to.
void find_pins(Generator& g) {
    g.pinned = 0;
    SquareSet pinners = (ATTACK_SETS.straight_lines[g.king] & g.their_straight) |
                        (ATTACK_SETS.diagonal_lines[g.king] & g.their_diagonal);
    for (; pinners != 0; pinners &= pinners - 1) {
        const int pinner = std::countr_zero(pinners);
        const SquareSet line = ATTACK_SETS.between[g.king][pinner];
        const SquareSet standing = line & g.occupied;
        if (standing == 0 || (standing & (standing - 1)) != 0 || (standing & g.own) == 0) continue;
        g.pinned |= standing;
        g.pin_line[std::countr_zero(standing)] = line | bit_at(pinner);
    }
}

// The checks on the mover's king read off the sets as find_checkers reads
// them off the board: along the eight lines in slot order, the first piece
// on each, then a knight. A pawn attacks from one square away on the two
// diagonals toward its own promotion, and a king from one square away counts
// like a queen when it comes first and only adds to the count after.
CheckInfo read_checkers(const Generator& g) {
    CheckInfo ci = 0;
    for (int slot = 1; slot < RAY_SLOTS; ++slot) {
        const SquareSet blockers = SLOT_RAYS.by_slot[g.king][slot] & g.occupied;
        if ((blockers & g.theirs) == 0) continue;
        const int first = ascends(slot) ? std::countr_zero(blockers) : 63 - std::countl_zero(blockers);
        const SquareSet piece = bit_at(first);
        SquareSet attackers = is_orthogonal_slot(slot) ? g.their_straight : g.their_diagonal;
        if ((ATTACK_SETS.king[g.king] & piece) != 0) {
            const bool pawn_slot = g.mover == WHITE ? (slot == 3 || slot == 5) : (slot == 1 || slot == 7);
            attackers |= g.their_kings | (pawn_slot ? g.their_pawns : 0);
        }
        if ((attackers & piece & g.theirs) == 0) continue;
        if ((piece & g.their_kings) != 0 && ci != 0) {
            ++ci;
        } else {
            ci = add_checker(ci, (piece & g.their_pawns) != 0 ? 0 : slot, SQUARES.of_index[first]);
        }
    }
    const SquareSet knights = ATTACK_SETS.knight[g.king] & g.their_knights;
    if (knights != 0) ci = add_checker(ci, 0, SQUARES.of_index[std::countr_zero(knights)]);
    return ci;
}

void set_up(Generator& g, const PieceSets& sets) {
    const bool white = g.mover == WHITE;
    const std::uint8_t opponent = opponent_of(g.mover);
    g.own = white ? sets.white : sets.black;
    g.theirs = white ? sets.black : sets.white;
    g.occupied = sets.white | sets.black;
    g.ep_set = (g.pos.ep_square & 0x88) == 0 ? bit_at(board_index(g.pos.ep_square)) : 0;
    const SquareSet queens = sets.of_kind(QUEEN);
    g.their_knights = g.theirs & sets.of_kind(KNIGHT);
    g.their_kings = g.theirs & sets.of_kind(KING);
    g.their_pawns = g.theirs & sets.of_kind(PAWN);
    g.their_straight = g.theirs & (sets.of_kind(ROOK) | queens);
    g.their_diagonal = g.theirs & (sets.of_kind(BISHOP) | queens);
    g.pawn_attackers = ATTACK_SETS.pawn_attackers[opponent == WHITE ? 0 : 1];
    const Square king = white ? g.pos.white_list[g.pos.white_king_slot] : g.pos.black_list[g.pos.black_king_slot];
    g.king = board_index(king);
    // The full check analysis only when there is a check to analyse.
    g.checks = attacked(g, g.king) ? read_checkers(g) : 0;
    if constexpr (SELF_CHECK) {
        self_check(g.checks == find_checkers(g.pos, king), "the checks read off the sets differ from the board's");
    }
    g.evasions = EVERY_SQUARE;
    g.pawn_gives_check = false;
    if (g.checks != 0) {
        const int checker = board_index(first_square(g.checks));
        g.evasions = bit_at(checker);
        if (first_dir(g.checks) != 0) g.evasions |= ATTACK_SETS.between[g.king][checker];
        g.pawn_gives_check = first_dir(g.checks) == 0 && kind_of(g.pos.board[checker]) == PAWN;
    }
    find_pins(g);
}

// The moves of the piece of the given kind on board index from, in list slot
// slot; free_targets are the squares it may reach if it is not pinned.
template <Walk W>
[[gnu::always_inline]] inline void piece_moves(Generator& g, int from, int kind, int slot, SquareSet free_targets) {
    SquareSet pin = EVERY_SQUARE;
    SquareSet allowed = free_targets;
    if ((g.pinned & bit_at(from)) != 0) {
        pin = g.pin_line[from];
        allowed &= pin;
    }
    switch (kind) {
        case KING: king_moves<W>(g, from, slot); break;
        case QUEEN: slider_moves<W, QUEEN>(g, from, slot, allowed); break;
        case ROOK: slider_moves<W, ROOK>(g, from, slot, allowed); break;
        case BISHOP: slider_moves<W, BISHOP>(g, from, slot, allowed); break;
        case KNIGHT: knight_moves<W>(g, from, slot, allowed); break;
        default:
            if (g.mover == WHITE) {
                pawn_moves<W, true>(g, from, slot, pin);
            } else {
                pawn_moves<W, false>(g, from, slot, pin);
            }
    }
}

// The squares a piece of the kind on board index from reaches, along each
// line up to and including the first piece met: its moves go nowhere else,
// and its captures land on an opponent's piece among them. Pawns are left
// out: they move by colour.
template <int Kind>
SquareSet piece_reach(int from, SquareSet occupied) {
    if constexpr (Kind == KING) return ATTACK_SETS.king[from];
    if constexpr (Kind == KNIGHT) return ATTACK_SETS.knight[from];
    if constexpr (Kind == BISHOP) return diagonal_reach(from, occupied);
    if constexpr (Kind == ROOK) return straight_reach(from, occupied);
    if constexpr (Kind == QUEEN) return queen_reach(from, occupied);
}

// The mover's pieces in list order. False at a corrupt list slot: a square
// off the board, or one that holds no piece.
template <Walk W>
bool walk_pieces(Generator& g) {
    const Square* own_list = g.mover == WHITE ? g.pos.white_list : g.pos.black_list;
    const bool double_check = checker_count(g.checks) > 1;
    const SquareSet free_targets = ~g.own & g.evasions;
    for (int i = 0; i < 16; ++i) {
        const Square s = own_list[i];
        if (s == NO_SQUARE) continue;
        if (file_of(s) > 7) return false;
        const int from = board_index(s);
        const int kind = kind_of(g.pos.board[from]);
        if (kind == NO_KIND || kind > PAWN) return false;
        if (double_check && kind != KING) continue;
        piece_moves<W>(g, from, kind, i, free_targets);
    }
    return true;
}

// Bit i set for each slot i of the list that holds a square, and for each
// that holds one off the board.
struct ListSlots {
    unsigned filled;
    unsigned off_board;
};

ListSlots list_slots(const Square* list) {
#if defined(__SSE2__)
    // Sixteen slots, sixteen bytes: one comparison for the empty ones, and a
    // square off the board has its top bit set.
    const __m128i squares = _mm_loadu_si128(reinterpret_cast<const __m128i*>(list));
    const unsigned empty = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(squares, _mm_set1_epi8(NO_SQUARE))));
    return {~empty & 0xFFFF, static_cast<unsigned>(_mm_movemask_epi8(squares))};
#else
    ListSlots slots = {0, 0};
    for (int i = 0; i < 16; ++i) {
        if (list[i] != NO_SQUARE) slots.filled |= 1u << i;
        if (file_of(list[i]) > 7) slots.off_board |= 1u << i;
    }
    return slots;
#endif
}

// Bit i set for each slot i of the list whose square is in the set, among
// the filled slots, which must all hold squares on the board.
unsigned slots_in(const Square* list, unsigned filled, SquareSet set) {
#if defined(__SSSE3__)
    // Byte f of the set is file f: each slot picks its file's byte, then the
    // bit of its rank out of it.
    const __m128i squares = _mm_loadu_si128(reinterpret_cast<const __m128i*>(list));
    const __m128i files = _mm_and_si128(_mm_srli_epi16(squares, 4), _mm_set1_epi8(0x0F));
    const __m128i ranks = _mm_and_si128(squares, _mm_set1_epi8(7));
    const __m128i file_bytes = _mm_shuffle_epi8(_mm_cvtsi64_si128(static_cast<long long>(set)), files);
    const __m128i rank_masks = _mm_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 0, 0, 0, 0, 0, 0, 0, 0);
    const __m128i rank_bits = _mm_shuffle_epi8(rank_masks, ranks);
    const __m128i missed = _mm_cmpeq_epi8(_mm_and_si128(file_bytes, rank_bits), _mm_setzero_si128());
    return ~static_cast<unsigned>(_mm_movemask_epi8(missed)) & filled;
#else
    unsigned slots = 0;
    for (unsigned left = filled; left != 0; left &= left - 1) {
        const int i = std::countr_zero(left);
        if ((set >> board_index(list[i]) & 1) != 0) slots |= 1u << i;
    }
    return slots;
#endif
}

// Whether every filled slot of the mover's list holds one of its pieces.
bool slots_hold_own_pieces(const Generator& g, const PieceSets& sets, const Square* own_list, unsigned filled) {
    SquareSet own_pieces = 0;
    for (int kind = KING; kind <= PAWN; ++kind) own_pieces |= g.own & sets.of_kind(kind);
    return slots_in(own_list, filled, own_pieces) == filled;
}

// What the capture walk finds of the mover's pieces other than pawns: those
// that take something, those that are not hemmed in by their own on every
// side they move to (only those can have a quiet move), and at most how
// many quiet moves they have.
struct PieceSurvey {
    SquareSet with_prey = 0;
    SquareSet free = 0;
    int bound = 0;
};

// The pieces of one kind: a piece steps onto the empty squares it reaches and
// takes the opponent's pieces among them. Every line it moves along starts
// with a square it reaches, so where all it reaches is its own side's, it has
// no move (a king's castling passes over one of its steps).
template <int Kind>
[[gnu::always_inline]] inline void survey_pieces(const Generator& g, const PieceSets& sets, PieceSurvey& survey) {
    for (SquareSet pieces = g.own & sets.of_kind(Kind); pieces != 0; pieces &= pieces - 1) {
        const int from = std::countr_zero(pieces);
        const SquareSet reach = piece_reach<Kind>(from, g.occupied);
        survey.bound += square_count(reach & ~g.occupied);
        // Set without a branch: whether a piece takes something or is hemmed
        // in follows no pattern from one node to the next.
        survey.with_prey |= SquareSet{(reach & g.theirs) != 0} << from;
        survey.free |= SquareSet{(reach & ~g.own) != 0} << from;
    }
}

// The walk of the captures and promotions, which counts at most how many
// quiet moves the pieces have: a king or a piece steps onto empty squares it
// reaches, two of them for a pawn's push, two more for the king's castling.
// A piece that reaches no opponent's piece, and a pawn that takes nothing and
// does not promote, has only quiet moves and is passed over. The pawns are
// told apart slot by slot in one go, and the other pieces kind by kind off
// the sets. False where a slot holds no piece of the mover (a square off the
// board, an empty one, the opponent's piece): the whole walk then goes its
// own way. Double check, where only the king moves, is rare enough to be left
// to the whole walk.
bool walk_noisy_moves(Generator& g, const PieceSets& sets) {
    const Square* own_list = g.mover == WHITE ? g.pos.white_list : g.pos.black_list;
    const ListSlots slots = list_slots(own_list);
    if ((slots.filled & slots.off_board) != 0 || checker_count(g.checks) > 1) return false;
    if (!g_lists_whole && !slots_hold_own_pieces(g, sets, own_list, slots.filled)) return false;
    if constexpr (SELF_CHECK) {
        self_check(slots_hold_own_pieces(g, sets, own_list, slots.filled), "a whole list holds a square of no own piece");
    }
    // The squares from which a pawn may take or promote: one rank behind and
    // a file beside each piece it could take, and the rank before its last.
    // A step off the a- or h-file wraps onto the far file, which only adds a
    // pawn to walk.
    const SquareSet prey = g.theirs | g.ep_set;
    constexpr SquareSet SEVENTH_RANK = 0x4040404040404040, SECOND_RANK = 0x0202020202020202;
    const SquareSet noisy_pawn_squares = g.mover == WHITE ? prey >> 9 | prey << 7 | SEVENTH_RANK
                                                          : prey >> 7 | prey << 9 | SECOND_RANK;
    const SquareSet own_pawns = g.own & sets.of_kind(PAWN);
    const unsigned pawn_slots = slots_in(own_list, slots.filled, own_pawns);
    unsigned noisy_slots = slots_in(own_list, pawn_slots, noisy_pawn_squares);
    // The other pieces are read off the sets kind by kind, and their slots
    // follow from their squares. A piece on the board that the list misses
    // is walked by neither walk: it only adds to the bound.
    PieceSurvey survey;
    survey_pieces<KING>(g, sets, survey);
    survey_pieces<QUEEN>(g, sets, survey);
    survey_pieces<ROOK>(g, sets, survey);
    survey_pieces<BISHOP>(g, sets, survey);
    survey_pieces<KNIGHT>(g, sets, survey);
    const unsigned piece_slots = slots.filled & ~pawn_slots;
    noisy_slots |= slots_in(own_list, piece_slots, survey.with_prey);
    const Piece* board = g.pos.board;
    const SquareSet free_targets = ~g.own & g.evasions;
    for (; noisy_slots != 0; noisy_slots &= noisy_slots - 1) {
        const int i = std::countr_zero(noisy_slots);
        const int from = board_index(own_list[i]);
        piece_moves<Walk::Noisy>(g, from, kind_of(board[from]), i, free_targets);
    }
    g.quiet_bound += survey.bound + 2 * std::popcount(pawn_slots) + 2 * square_count(g.own & sets.of_kind(KING));
    g.quiet_slots = pawn_slots | slots_in(own_list, piece_slots, survey.free);
    g.pawn_slots = pawn_slots;
    g.own_pawns = own_pawns;
    return true;
}

// The next piece the walk of the quiet moves comes to: its list slot, with
// its board index and kind, or -1 once every piece is walked. The capture
// walk left out the pieces hemmed in by their own on every side they move
// to, which have no move at all.
[[gnu::always_inline]] inline int next_walked_piece(Generator& g, int& from, int& kind) {
    if (g.quiet_slots == 0) return -1;
    const Square* own_list = g.mover == WHITE ? g.pos.white_list : g.pos.black_list;
    const int i = std::countr_zero(g.quiet_slots);
    g.quiet_slots &= g.quiet_slots - 1;
    from = board_index(own_list[i]);
    kind = kind_of(g.pos.board[from]);
    return i;
}

// The walk of the quiet moves goes on from the next slot, over squares the
// walk of the captures found sound, and stops after the first piece that
// lists one.
[[gnu::always_inline]] inline void walk_quiet_moves(Generator& g) {
    const SquareSet free_targets = ~g.own & g.evasions;
    const int listed = g.quiet_count;
    int from = 0, kind = 0;
    for (int i = next_walked_piece(g, from, kind); i >= 0; i = next_walked_piece(g, from, kind)) {
        piece_moves<Walk::Quiet>(g, from, kind, i, free_targets);
        if (g.quiet_count > listed) return;
    }
}

// The king's steps onto empty squares that nothing attacks once it has left,
// as king_moves refuses them: never back along the line of a checking slider.
SquareSet quiet_king_steps(const Generator& g, int from) {
    SquareSet steps = ATTACK_SETS.king[from] & ~g.occupied & ~attacked_by_steppers(g);
    for (unsigned refused = retreat_slots(g.checks); refused != 0; refused &= refused - 1) {
        steps &= ~(SLOT_RAYS.by_slot[from][std::countr_zero(refused)] & ATTACK_SETS.king[from]);
    }
    for (SquareSet left = steps; left != 0; left &= left - 1) {
        const int to = std::countr_zero(left);
        if (attacked_by_slider(g, to)) steps ^= bit_at(to);
    }
    return steps;
}

// The sides to which the king on board index from can castle, as king_moves
// allows it (bit 0 the queen's side, bit 1 the king's): from e1 or e8,
// through a step it can take safely, to a square nothing attacks.
unsigned castling_sides(const Generator& g, int from, SquareSet safe_steps) {
    if ((from >> 3) != 4) return 0;
    unsigned sides = 0;
    SquareSet stepper_attacks = 0;
    for (const int step : {-8, 8}) {
        if ((safe_steps & bit_at(from + step)) == 0 || !castling_allowed(g, from, step < 0)) continue;
        if (sides == 0) stepper_attacks = attacked_by_steppers(g);
        const int to = from + 2 * step;
        if ((stepper_attacks & bit_at(to)) == 0 && !attacked_by_slider(g, to)) sides |= step < 0 ? 1u : 2u;
    }
    return sides;
}

// The empty squares a piece's quiet moves go to, its pin and the answer to a
// check included.
SquareSet quiet_targets(const Generator& g, int from, int kind) {
    if (kind == KING) return quiet_king_steps(g, from);
    SquareSet allowed = ~g.occupied & g.evasions;
    if ((g.pinned & bit_at(from)) != 0) allowed &= g.pin_line[from];
    switch (kind) {
        case KNIGHT: return ATTACK_SETS.knight[from] & allowed;
        case PAWN: return quiet_pawn_pushes(g.mover, bit_at(from), ~g.occupied) & allowed;
        case BISHOP: return diagonal_reach(from, g.occupied) & allowed;
        case ROOK: return straight_reach(from, g.occupied) & allowed;
        default: return (diagonal_reach(from, g.occupied) | straight_reach(from, g.occupied)) & allowed;
    }
}

// Whether every piece of the opponent on the board stands in its list: where
// one does not, a move onto it takes nothing and is quiet, which no set of
// empty squares shows. Every slot is read the same way, with no branch on
// whether it is filled: which slots are changes from node to node and would
// be guessed wrong.
bool opponent_listed(const Generator& g) {
    const ListSlots slots = list_slots(g.opponent_list);
    if ((slots.filled & slots.off_board) != 0) return false;
    SquareSet listed = 0;
    for (int slot = 0; slot < 16; ++slot) {
        const SquareSet filled = slots.filled >> slot & 1;
        listed |= filled << (board_index(g.opponent_list[slot]) & 63);
    }
    return (g.theirs & ~listed) == 0;
}

// The quiet pushes of the pawns on the squares, as quiet_targets gives each
// pawn's: one square forward onto an empty one short of the last two ranks,
// from the starting rank a second, within the answer to a check, and along
// its pin for a pinned pawn. A board index climbs one a rank.
SquareSet pawn_pushes(const Generator& g, SquareSet pawns) {
    SquareSet pushes = 0;
    for (SquareSet pinned = pawns & g.pinned; pinned != 0; pinned &= pinned - 1) {
        pushes |= quiet_targets(g, std::countr_zero(pinned), PAWN);
    }
    return pushes | (quiet_pawn_pushes(g.mover, pawns & ~g.pinned, ~g.occupied) & g.evasions);
}

// The walk of a node in stages and, in a build that checks itself, the split
// walk it is compared with.
struct StagedWalk {
    std::optional<Generator> generator;
    MoveList checked_noisy;
    MoveList checked_quiet;
    // Taken a piece at a time: the piece found, whether the opponent's list
    // holds its pieces (known once asked), and how many quiet moves the
    // pieces before it had.
    QuietPiece piece;
    unsigned castlings;  // of a king, as castling_sides gives them
    int listed_asked;    // -1 until asked, then 0 or 1
    int walked;
    bool pawns_offered;  // whether the pawns came, or could not come, as one piece
};

// By the caller's walk number.
StagedWalk g_staged_walks[STAGED_WALKS];

// Whether the slots hold the mover's pawns on the board, one each.
bool pawns_listed_once(const Generator& g, const Square* own_list, unsigned pawns) {
    SquareSet squares = 0;
    for (unsigned left = pawns; left != 0; left &= left - 1) {
        squares |= bit_at(board_index(own_list[std::countr_zero(left)]));
    }
    return squares == g.own_pawns && square_count(squares) == std::popcount(pawns);
}

// The pawns still to walk as one piece, where they come next one after
// another, none of them walked yet, their slots hold the mover's pawns on
// the board one each, and they are at least two with a push between them.
// Pawns without a push are passed over at once.
bool offer_pawns(StagedWalk& staged_walk, QuietPiece& piece) {
    Generator& g = *staged_walk.generator;
    const unsigned pawns = g.quiet_slots & g.pawn_slots, others = g.quiet_slots & ~g.pawn_slots;
    if (pawns != g.pawn_slots || std::popcount(pawns) < 2 ||
        (others != 0 && pawns >> std::countr_zero(others) != 0)) {
        return false;
    }
    const Square* own_list = g.mover == WHITE ? g.pos.white_list : g.pos.black_list;
    if (!g_lists_whole && !pawns_listed_once(g, own_list, pawns)) return false;
    if constexpr (SELF_CHECK) self_check(pawns_listed_once(g, own_list, pawns), "a whole list misses a pawn");
    const SquareSet squares = g.own_pawns;
    const SquareSet targets = pawn_pushes(g, squares);
    if (targets == 0) {
        g.quiet_slots &= ~pawns;
        return false;
    }
    const int first = std::countr_zero(pawns);
    piece = {PAWNS_TOGETHER, board_index(own_list[first]), first, targets, staged_walk.listed_asked == 0};
    staged_walk.piece = piece;
    if constexpr (SELF_CHECK) {
        SquareSet each = 0;
        for (unsigned left = pawns; left != 0; left &= left - 1) {
            each |= quiet_targets(g, board_index(own_list[std::countr_zero(left)]), PAWN);
        }
        self_check(each == targets, "the pawns' pushes taken together differ from each pawn's");
    }
    return true;
}

// The quiet moves of the walk's current piece appended to the list, and in a
// build that checks itself compared with the split walk's. A king's steps
// are known from its targets, so they are listed straight from them in the
// order of its slots, each castling after the step it passes through; but
// where the opponent's list misses a piece, a step onto it is one more quiet
// move, which only the whole walk finds.
int append_piece_moves(StagedWalk& staged_walk, Move* entries, int count) {
    Generator& g = *staged_walk.generator;
    const QuietPiece& piece = staged_walk.piece;
    g.quiet_entries = entries;
    g.quiet_count = count;
    if (piece.kind == KING && staged_walk.listed_asked == 1) {
        // Every step is written, and counted only where it is a target: which
        // of them are differs from node to node, and a branch on it would be
        // guessed wrong. A step off the board is written, never counted.
        const MoveWord king = piece_word(piece.from, piece.slot);
        int listed = g.quiet_count;
        for (int slot = 1; slot < RAY_SLOTS && listed < MAX_MOVES; ++slot) {
            const int step = SLOT_FILE_STEP[slot] * 8 + SLOT_RANK_STEP[slot];
            const MoveWord word = king | SQUARES.quiet_move_to[(piece.from + step) & 63];
            std::memcpy(&entries[listed], &word, sizeof word);
            listed += (SLOT_RAYS.by_slot[piece.from][slot] & piece.targets) != 0;
            const unsigned side = slot == 2 ? 1 : slot == 6 ? 2 : 0;
            if ((staged_walk.castlings & side) != 0 && listed < MAX_MOVES) {
                const MoveWord castling = king | SQUARES.quiet_move_to[piece.from + 2 * step];
                std::memcpy(&entries[listed++], &castling, sizeof castling);
            }
        }
        g.quiet_count = listed;
    } else {
        piece_moves<Walk::Quiet>(g, piece.from, piece.kind, piece.slot, ~g.own & g.evasions);
    }
    const int added = g.quiet_count - count;
    if constexpr (SELF_CHECK) {
        const MoveList& checked = staged_walk.checked_quiet;
        self_check(staged_walk.walked + added <= checked.count &&
                       std::memcmp(checked.entries + staged_walk.walked, entries + count, sizeof(Move) * added) == 0,
                   "a piece's quiet moves differ from the split walk's");
    }
    staged_walk.walked += added;
    return added;
}

// The pawns taken as one piece passed over, as far as the first one on a
// square of held, each of them in a build that checks itself as the walk
// would pass it alone; their squares.
SquareSet pass_pawns(StagedWalk& staged_walk, SquareSet held) {
    Generator& g = *staged_walk.generator;
    const unsigned pawns = g.quiet_slots & g.pawn_slots;
    if (held == 0 && !SELF_CHECK) {
        g.quiet_slots &= ~pawns;
        return g.own_pawns;
    }
    const Square* own_list = g.mover == WHITE ? g.pos.white_list : g.pos.black_list;
    SquareSet passed = 0;
    for (unsigned left = pawns; left != 0; left &= left - 1) {
        const int slot = std::countr_zero(left), from = board_index(own_list[slot]);
        if ((held & bit_at(from)) != 0) break;
        g.quiet_slots &= ~(1u << slot);
        passed |= bit_at(from);
        if constexpr (SELF_CHECK) {
            staged_walk.piece = {PAWN, from, slot, quiet_targets(g, from, PAWN), false};
            MoveList listed;
            const int walked = staged_walk.walked;
            const int pushes = square_count(staged_walk.piece.targets);
            self_check(append_piece_moves(staged_walk, listed.entries, 0) == pushes,
                       "a pawn passed over has other moves than its pushes");
            staged_walk.walked = walked + pushes;
        }
    }
    return passed;
}

}  // namespace

bool g_lists_whole = false;

bool lists_whole(const Position& pos) {
    SquareSet listed[2] = {0, 0};
    for (int side = 0; side < 2; ++side) {
        const Square* list = side == 0 ? pos.white_list : pos.black_list;
        for (int slot = 0; slot < 16; ++slot) {
            const Square s = list[slot];
            if (s == NO_SQUARE) continue;
            if ((s & 0x88) != 0 || (listed[side] >> board_index(s) & 1) != 0) return false;
            if (colour_of(pos.board[board_index(s)]) != (side == 0 ? WHITE : BLACK)) return false;
            listed[side] |= bit_at(board_index(s));
        }
    }
    for (int index = 0; index < 64; ++index) {
        const Piece piece = pos.board[index];
        if (piece == 0) continue;
        const int kind = kind_of(piece);
        const int side = colour_of(piece) == WHITE ? 0 : colour_of(piece) == BLACK ? 1 : -1;
        if (side < 0 || kind == NO_KIND || kind > PAWN || piece != (colour_of(piece) | kind)) return false;
        if ((listed[side] >> index & 1) == 0) return false;
    }
    return true;
}

void generate_legal_moves(const Position& pos, MoveList& list) {
    Generator g(pos, list);
    set_up(g, read_piece_sets(pos));
    const bool finished = walk_pieces<Walk::Whole>(g);
    list.count = static_cast<std::uint16_t>(g.count);
    // A walk stopped at a corrupt slot reports neither check nor mate.
    list.in_check = finished && g.checks != 0;
    list.mated = finished && g.checks != 0 && g.count == 0;
    // Every byte of the list is defined: the moves, then zeros to the end.
    std::memset(list.entries + g.count, 0, (MAX_MOVES - g.count) * sizeof(Move));
    if constexpr (SELF_CHECK) {
        MoveList plain;
        generate_legal_moves_plain(pos, plain);
        self_check(std::memcmp(&plain, &list, sizeof list) == 0, "generation from square sets differs from the walk");
    }
}

void generate_split_moves(const Position& pos, MoveList& noisy, MoveList& quiet) {
    Generator g(pos, noisy);
    g.quiet_entries = quiet.entries;
    set_up(g, read_piece_sets(pos));
    const bool finished = walk_pieces<Walk::Split>(g);
    noisy.count = static_cast<std::uint16_t>(g.count);
    quiet.count = static_cast<std::uint16_t>(g.quiet_count);
    noisy.in_check = finished && g.checks != 0;
    noisy.mated = finished && g.checks != 0 && g.count + g.quiet_count == 0;
}

bool generate_noisy_moves(int walk, const Position& pos, const PieceSets& sets, MoveList& noisy) {
    StagedWalk& staged_walk = g_staged_walks[walk];
    Generator& g = staged_walk.generator.emplace(pos, noisy);
    set_up(g, sets);
    const bool finished = walk_noisy_moves(g, sets);
    noisy.count = static_cast<std::uint16_t>(g.count);
    noisy.in_check = finished && g.checks != 0;
    noisy.mated = 0;
    const bool staged = finished && g.count + g.quiet_bound <= MAX_MOVES;
    staged_walk.listed_asked = -1;
    staged_walk.walked = 0;
    staged_walk.pawns_offered = false;
    if constexpr (SELF_CHECK) {
        if (staged) {
            const MoveList& checked_noisy = staged_walk.checked_noisy;
            generate_split_moves(pos, staged_walk.checked_noisy, staged_walk.checked_quiet);
            self_check(checked_noisy.count == noisy.count && checked_noisy.in_check == noisy.in_check &&
                           std::memcmp(checked_noisy.entries, noisy.entries, sizeof(Move) * noisy.count) == 0 &&
                           staged_walk.checked_quiet.count <= g.quiet_bound,
                       "the captures and promotions walked alone differ from the split walk's");
        }
    }
    return staged;
}

bool next_quiet_piece(int walk, QuietPiece& piece, bool pawns_together) {
    StagedWalk& staged_walk = g_staged_walks[walk];
    Generator& g = *staged_walk.generator;
    if (staged_walk.listed_asked < 0) {
        if constexpr (SELF_CHECK) {
            self_check(!g_lists_whole || opponent_listed(g), "a board below a whole root misses a piece in its lists");
        }
        staged_walk.listed_asked = g_lists_whole || opponent_listed(g) ? 1 : 0;
    }
    if (pawns_together && !staged_walk.pawns_offered && (g.quiet_slots & (0u - g.quiet_slots) & g.pawn_slots) != 0) {
        staged_walk.pawns_offered = true;
        if (offer_pawns(staged_walk, piece)) return true;
    }
    int from = 0, kind = 0;
    for (int i = next_walked_piece(g, from, kind); i >= 0; i = next_walked_piece(g, from, kind)) {
        const SquareSet targets = quiet_targets(g, from, kind);
        staged_walk.castlings = kind == KING ? castling_sides(g, from, targets) : 0;
        const bool castles = staged_walk.castlings != 0;
        if (targets == 0 && !castles) continue;
        // Built whole before it is stored: a record read back just after one
        // of its bytes was written stalls the load.
        const QuietPiece found = {kind, from, i, targets, castles || staged_walk.listed_asked == 0};
        staged_walk.piece = found;
        piece = found;
        return true;
    }
    if constexpr (SELF_CHECK) {
        self_check(staged_walk.walked == staged_walk.checked_quiet.count, "the pieces walked missed quiet moves");
    }
    return false;
}

void list_quiet_piece(int walk, MoveList& quiet) {
    StagedWalk& staged_walk = g_staged_walks[walk];
    quiet.count = static_cast<std::uint16_t>(quiet.count + append_piece_moves(staged_walk, quiet.entries, quiet.count));
}

void pass_quiet_piece(int walk) {
    StagedWalk& staged_walk = g_staged_walks[walk];
    if (staged_walk.piece.kind == PAWNS_TOGETHER) {
        const QuietPiece pawns = staged_walk.piece;
        const int walked = staged_walk.walked;
        pass_pawns(staged_walk, 0);
        if constexpr (SELF_CHECK) {
            self_check(!pawns.must_list && staged_walk.walked - walked == square_count(pawns.targets),
                       "the pawns passed over have other moves than their pushes");
        }
        return;
    }
    const int targets = square_count(staged_walk.piece.targets);
    if constexpr (SELF_CHECK) {
        MoveList listed;
        const int walked = staged_walk.walked;
        self_check(append_piece_moves(staged_walk, listed.entries, 0) == targets && !staged_walk.piece.must_list,
                   "a piece passed over has other moves than its targets");
        staged_walk.walked = walked;
    }
    staged_walk.walked += targets;
}

SquareSet pass_quiet_pawns_before(int walk, SquareSet held) { return pass_pawns(g_staged_walks[walk], held); }

bool generate_next_quiet_moves(int walk, MoveList& quiet) {
    StagedWalk& staged_walk = g_staged_walks[walk];
    Generator& g = *staged_walk.generator;
    const int listed = quiet.count;
    g.quiet_entries = quiet.entries;
    g.quiet_count = listed;
    walk_quiet_moves(g);
    quiet.count = static_cast<std::uint16_t>(g.quiet_count);
    if constexpr (SELF_CHECK) {
        const bool over = g.quiet_slots == 0;
        const MoveList& checked = staged_walk.checked_quiet;
        self_check(std::memcmp(checked.entries + listed, quiet.entries + listed, sizeof(Move) * (quiet.count - listed)) ==
                           0 &&
                       (over ? quiet.count == checked.count : quiet.count <= checked.count),
                   "the quiet moves walked in stages differ from the split walk's");
    }
    return quiet.count > listed;
}
