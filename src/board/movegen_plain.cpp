// The generator as a walk over the move tables, target by target: the reference
// that the generation from square sets is checked against, and the walk behind
// the mate probe.
#include "board/movegen.h"

#include <cstring>

#include "board/attacks.h"
#include "board/move_tables.h"
#include "board/self_check.h"

namespace {

constexpr int PROMOTION_PIECES = 4;  // queen, rook, bishop, knight
constexpr std::uint64_t EVERY_SQUARE = ~std::uint64_t{0};

constexpr std::uint64_t square_bit(Square s) { return std::uint64_t{1} << board_index(s); }

// What every piece of one generation call needs to know about the position.
struct Context {
    explicit Context(const Position& position);

    const Position& pos;
    std::uint8_t mover;
    std::uint8_t opponent;
    const Square* opponent_list;
    Square king;
    CheckInfo checks;
    // Squares a piece other than the king may move to: all of them out of check; in
    // single check the checker and, for a slider, the squares between it and the king.
    std::uint64_t evasion_targets;
    bool pawn_gives_check;
    KingExposure exposure;  // pin_slot is left unset where nothing is pinned
};

// Lists moves into a MoveList; the probe of has_legal_move stops at the first one.
struct ListSink {
    MoveList& list;
    static constexpr bool STOP_AT_FIRST = false;
    bool full() const { return list.count >= MAX_MOVES; }
    void add(const Move& m) { list.entries[list.count++] = m; }
    // Every byte of the list is defined: the moves, then zeros to the end.
    void clear_rest() { std::memset(list.entries + list.count, 0, (MAX_MOVES - list.count) * sizeof(Move)); }
    // Near the end of the list only the queen promotion still fits.
    void add_promotions(Move m) {
        if (list.count > MAX_MOVES - PROMOTION_PIECES) {
            m.promotion = QUEEN;
            add(m);
            return;
        }
        for (std::uint8_t kind = QUEEN; kind <= KNIGHT; ++kind) {
            m.promotion = kind;
            add(m);
        }
    }
};

// The probe only records that a move exists; its entry stays all zero.
struct ProbeSink {
    MoveList& list;
    static constexpr bool STOP_AT_FIRST = true;
    bool full() const { return false; }
    void add(const Move&) {
        list.count = 1;
        list.entries[0] = Move{};
    }
    void add_promotions(const Move& m) { add(m); }
    // A probe defines its first entry only.
    void clear_rest() { list.entries[0] = Move{}; }
};

std::uint64_t evasion_squares(Square king, CheckInfo ci) {
    if (ci == 0) return EVERY_SQUARE;
    const Square checker = first_square(ci);
    if (first_dir(ci) == 0) return square_bit(checker);
    std::uint64_t targets = 0;
    const Ray& line = rays_at(QUEEN_TABLE, king)[first_dir(ci)];
    for (int n = 0; n < line.count; ++n) {
        targets |= square_bit(line.targets[n]);
        if (line.targets[n] == checker) break;
    }
    return targets;
}

bool evades(const Context& c, Square q) { return c.checks == 0 || (c.evasion_targets & square_bit(q)) != 0; }

// Lowest slot of a piece list holding the square; NO_CAPTURE when none does.
std::uint8_t slot_holding(const Square* list, Square s) {
    for (std::uint8_t slot = 0; slot < 16; ++slot) {
        if (list[slot] == s) return slot;
    }
    return NO_CAPTURE;
}

Move make_entry(Square from, Square to, int piece_slot, std::uint8_t captured_slot) {
    return Move{from, to, static_cast<std::uint8_t>(piece_slot), captured_slot, 0, 0, 0};
}

template <typename Sink>
bool add_target(const Context& c, Sink& sink, Square from, Square to, int piece_slot, Piece occupant) {
    if (sink.full()) return false;
    const std::uint8_t captured = occupant != 0 ? slot_holding(c.opponent_list, to) : NO_CAPTURE;
    sink.add(make_entry(from, to, piece_slot, captured));
    return Sink::STOP_AT_FIRST;
}

// One slot of a queen, rook or bishop, up to and including the first piece met.
template <typename Sink>
[[gnu::always_inline]] inline bool slide(const Context& c, Sink& sink, Square s, int piece_slot, const Ray& ray) {
    for (int n = 0; n < ray.count; ++n) {
        const Square q = ray.targets[n];
        const Piece p = piece_on(c.pos, q);
        if (colour_of(p) == c.mover) return false;
        if (evades(c, q) && add_target(c, sink, s, q, piece_slot, p)) return true;
        if (p != 0) return false;
    }
    return false;
}

// The slots of each slider in ascending order; the queen walks all eight.
constexpr int ROOK_SLOTS[] = {2, 4, 6, 8};
constexpr int BISHOP_SLOTS[] = {1, 3, 5, 7};
constexpr int QUEEN_SLOTS[] = {1, 2, 3, 4, 5, 6, 7, 8};

template <int Kind>
constexpr const auto& slider_slots() {
    if constexpr (Kind == ROOK) {
        return ROOK_SLOTS;
    } else if constexpr (Kind == BISHOP) {
        return BISHOP_SLOTS;
    } else {
        return QUEEN_SLOTS;
    }
}

template <int Kind, typename Sink>
bool slider_moves(const Context& c, Sink& sink, Square s, int piece_slot, int pin) {
    const Ray* rays = rays_at(Kind - 1, s);
    if (pin != 0) {
        // Only along the pin line, both ways, in slot order; a slider that does not
        // move along it finds those slots empty in its table.
        const int low = pin < opposite_slot(pin) ? pin : opposite_slot(pin);
        return slide(c, sink, s, piece_slot, rays[low]) || slide(c, sink, s, piece_slot, rays[low + 4]);
    }
    for (const int slot : slider_slots<Kind>()) {
        if (slide(c, sink, s, piece_slot, rays[slot])) return true;
    }
    return false;
}

// A pinned knight can never move: no jump stays on the pin line.
template <typename Sink>
bool knight_moves(const Context& c, Sink& sink, Square s, int piece_slot, int pin) {
    if (pin != 0) return false;
    const Ray& jumps = rays_at(KNIGHT_TABLE, s)[0];
    for (int n = 0; n < jumps.count; ++n) {
        const Square q = jumps.targets[n];
        const Piece p = piece_on(c.pos, q);
        if (colour_of(p) == c.mover) continue;
        if (evades(c, q) && add_target(c, sink, s, q, piece_slot, p)) return true;
    }
    return false;
}

template <typename Sink>
bool add_pawn_target(Sink& sink, bool promotes, const Move& m) {
    if (sink.full()) return false;
    if (promotes) {
        sink.add_promotions(m);
    } else {
        sink.add(m);
    }
    return Sink::STOP_AT_FIRST;
}

template <typename Sink>
bool en_passant(const Context& c, Sink& sink, Square s, int piece_slot, Square q) {
    if (!evades(c, q) && !c.pawn_gives_check) return false;
    if (ep_exposes_king(c.pos, s)) return false;
    // The pawn taken stands beside the capturer, one rank behind the square passed over.
    const std::uint8_t captured = slot_holding(c.opponent_list, make_square(file_of(q), rank_of(s)));
    if (captured == NO_CAPTURE) return false;
    return add_pawn_target(sink, false, make_entry(s, q, piece_slot, captured));
}

template <typename Sink>
bool pawn_capture(const Context& c, Sink& sink, Square s, int piece_slot, const Ray& ray, bool promotes) {
    if (ray.count == 0) return false;
    const Square q = ray.targets[0];
    const Piece p = piece_on(c.pos, q);
    if (colour_of(p) == c.mover) return false;
    if (q == c.pos.ep_square) return en_passant(c, sink, s, piece_slot, q);
    if (colour_of(p) != c.opponent || !evades(c, q)) return false;
    return add_pawn_target(sink, promotes, make_entry(s, q, piece_slot, slot_holding(c.opponent_list, q)));
}

template <typename Sink>
bool pawn_pushes(const Context& c, Sink& sink, Square s, int piece_slot, const Ray& ray, bool promotes) {
    for (int n = 0; n < ray.count; ++n) {
        const Square q = ray.targets[n];
        if (piece_on(c.pos, q) != 0) return false;
        if (evades(c, q) && add_pawn_target(sink, promotes, make_entry(s, q, piece_slot, NO_CAPTURE))) return true;
    }
    return false;
}

bool pawn_slot_allowed(int pin, int slot) { return pin == 0 || slot == pin || slot == opposite_slot(pin); }

// White: capture toward the a-file, push, capture toward the h-file. Black: both
// captures, then the push. That is simply the table's slot order for each colour.
template <bool White, typename Sink>
bool pawn_moves(const Context& c, Sink& sink, Square s, int piece_slot, int pin) {
    constexpr int first_capture = White ? 3 : 1, second_capture = White ? 5 : 7, push = White ? 4 : 8;
    const Ray* rays = rays_at(PAWN_TABLE, s);
    const bool promotes = rank_of(s) == (White ? 6 : 1);
    if (pawn_slot_allowed(pin, first_capture) && pawn_capture(c, sink, s, piece_slot, rays[first_capture], promotes)) {
        return true;
    }
    if (White && pawn_slot_allowed(pin, push) && pawn_pushes(c, sink, s, piece_slot, rays[push], promotes)) {
        return true;
    }
    if (pawn_slot_allowed(pin, second_capture) &&
        pawn_capture(c, sink, s, piece_slot, rays[second_capture], promotes)) {
        return true;
    }
    return !White && pawn_slot_allowed(pin, push) && pawn_pushes(c, sink, s, piece_slot, rays[push], promotes);
}

constexpr int QUEEN_SIDE_SLOT = 2;

// Castling, once the king's step to the d- or f-file is known to be safe: the king on
// its own back rank, the right kept, not in check, and the squares between king and
// rook empty. The rook is not examined.
bool castling_allowed(const Context& c, Square king, int slot) {
    const int back_rank = c.mover == WHITE ? 0 : 7;
    if (rank_of(king) != back_rank || c.checks != 0) return false;
    const std::uint8_t right = slot == QUEEN_SIDE_SLOT ? (c.mover == WHITE ? CASTLE_WQ : CASTLE_BQ)
                                                       : (c.mover == WHITE ? CASTLE_WK : CASTLE_BK);
    if ((c.pos.state & right) == 0) return false;
    if (slot == QUEEN_SIDE_SLOT) {
        return piece_on(c.pos, make_square(3, back_rank)) == 0 && piece_on(c.pos, make_square(2, back_rank)) == 0 &&
               piece_on(c.pos, make_square(1, back_rank)) == 0;
    }
    return piece_on(c.pos, make_square(5, back_rank)) == 0 && piece_on(c.pos, make_square(6, back_rank)) == 0;
}

// The king blocks the line of a slider that checks it, so square_attacked cannot see
// that stepping straight back along that line stays in check.
bool retreats_along_check(const Context& c, int slot) {
    if (c.checks == 0) return false;
    return (first_dir(c.checks) != 0 && slot == opposite_slot(first_dir(c.checks))) ||
           (second_dir(c.checks) != 0 && slot == opposite_slot(second_dir(c.checks)));
}

template <typename Sink>
bool king_moves(const Context& c, Sink& sink, Square s, int piece_slot) {
    const Ray* rays = rays_at(KING_TABLE, s);
    for (int slot = 1; slot < RAY_SLOTS; ++slot) {
        const Ray& ray = rays[slot];
        if (ray.count == 0 || retreats_along_check(c, slot)) continue;
        for (int n = 0; n < ray.count; ++n) {
            const Square q = ray.targets[n];
            const Piece p = piece_on(c.pos, q);
            if (colour_of(p) == c.mover || (n == 1 && !castling_allowed(c, s, slot)) || square_attacked(c.pos, q)) {
                break;
            }
            if (add_target(c, sink, s, q, piece_slot, p)) return true;
            if (p != 0) break;
        }
    }
    return false;
}

int pin_line(const Context& c, Square s) {
    return (c.exposure.pinned & square_bit(s)) != 0 ? c.exposure.pin_slot[board_index(s)] : 0;
}

enum class Walk { Finished, Stopped, Corrupt };

template <typename Sink>
bool piece_moves(const Context& c, Sink& sink, Square s, int i, int kind) {
    switch (kind) {
        case KING: return king_moves(c, sink, s, i);
        case QUEEN: return slider_moves<QUEEN>(c, sink, s, i, pin_line(c, s));
        case ROOK: return slider_moves<ROOK>(c, sink, s, i, pin_line(c, s));
        case BISHOP: return slider_moves<BISHOP>(c, sink, s, i, pin_line(c, s));
        case KNIGHT: return knight_moves(c, sink, s, i, pin_line(c, s));
        default:
            return c.mover == WHITE ? pawn_moves<true>(c, sink, s, i, pin_line(c, s))
                                    : pawn_moves<false>(c, sink, s, i, pin_line(c, s));
    }
}

template <typename Sink>
Walk walk_pieces(const Context& c, Sink& sink) {
    const Square* own_list = c.mover == WHITE ? c.pos.white_list : c.pos.black_list;
    const bool double_check = checker_count(c.checks) > 1;
    for (int i = 0; i < 16; ++i) {
        const Square s = own_list[i];
        if (s == NO_SQUARE) continue;
        if (file_of(s) > 7) return Walk::Corrupt;
        const int kind = kind_of(piece_on(c.pos, s));
        if (kind == NO_KIND || kind > PAWN) return Walk::Corrupt;
        if (double_check && kind != KING) continue;
        if (piece_moves(c, sink, s, i, kind)) return Walk::Stopped;
    }
    return Walk::Finished;
}

Context::Context(const Position& position) : pos(position) {
    const bool white = white_to_move(pos);
    mover = side_to_move(pos);
    opponent = opponent_of(mover);
    opponent_list = white ? pos.black_list : pos.white_list;
    king = white ? pos.white_list[pos.white_king_slot] : pos.black_list[pos.black_king_slot];
    find_king_exposure(pos, king, exposure);
    // The full check analysis only when there is a check to analyse.
    checks = exposure.in_check ? find_checkers(pos, king) : 0;
    evasion_targets = evasion_squares(king, checks);
    pawn_gives_check = checks != 0 && first_dir(checks) == 0 && kind_of(piece_on(pos, first_square(checks))) == PAWN;
}

void set_outcome(MoveList& list, CheckInfo checks) {
    list.in_check = checks != 0;
    list.mated = list.count == 0 && checks != 0;
}

template <typename Sink>
void generate(const Position& pos, MoveList& list) {
    list.count = 0;
    list.mated = 0;
    list.in_check = 0;
    const Context c(pos);
    Sink sink{list};
    if (walk_pieces(c, sink) != Walk::Corrupt) set_outcome(list, c.checks);
    sink.clear_rest();
}

}  // namespace

void generate_legal_moves_plain(const Position& pos, MoveList& list) { generate<ListSink>(pos, list); }

namespace {

// A piece that shares no line with its own king can never be pinned.
bool shares_line(Square a, Square b) {
    const int files_apart = file_of(a) - file_of(b);
    const int ranks_apart = rank_of(a) - rank_of(b);
    return files_apart == 0 || ranks_apart == 0 || files_apart == ranks_apart || files_apart == -ranks_apart;
}

bool free_or_enemy(const Position& pos, Square q, std::uint8_t mover) { return colour_of(piece_on(pos, q)) != mover; }

// Out of check, any step that a piece which cannot be pinned makes on an empty
// board onto a square free of its own pieces is legal: a knight's jump, a
// slider's first step, a pawn's single push or its capture of an enemy piece.
bool has_unpinned_step(const Position& pos, Square s, int kind, std::uint8_t mover) {
    if (kind == KNIGHT) {
        const Ray& jumps = rays_at(KNIGHT_TABLE, s)[0];
        for (int n = 0; n < jumps.count; ++n) {
            if (free_or_enemy(pos, jumps.targets[n], mover)) return true;
        }
        return false;
    }
    const Ray* rays = rays_at(kind - 1, s);
    if (kind == PAWN) {
        const bool white = mover == WHITE;
        const Ray& push = rays[white ? 4 : 8];
        if (push.count > 0 && piece_on(pos, push.targets[0]) == 0) return true;
        const int captures[2] = {white ? 3 : 1, white ? 5 : 7};
        for (const int slot : captures) {
            if (rays[slot].count > 0 && colour_of(piece_on(pos, rays[slot].targets[0])) == opponent_of(mover)) {
                return true;
            }
        }
        return false;
    }
    for (int slot = 1; slot < RAY_SLOTS; ++slot) {
        if (rays[slot].count > 0 && free_or_enemy(pos, rays[slot].targets[0], mover)) return true;
    }
    return false;
}

// Out of check no enemy line runs through the king's square, so a step of the
// king onto a square free of its own pieces is legal exactly when nothing
// attacks that square now.
bool king_can_step(const Position& pos, Square king) {
    const std::uint8_t mover = side_to_move(pos);
    const Ray* rays = rays_at(KING_TABLE, king);
    for (int slot = 1; slot < RAY_SLOTS; ++slot) {
        if (rays[slot].count == 0) continue;
        const Square q = rays[slot].targets[0];
        if (free_or_enemy(pos, q, mover) && !square_attacked(pos, q)) return true;
    }
    return false;
}

// Whether a legal move can be seen without the full walk, out of check: a
// piece that cannot be pinned with a step to make, or else a safe step of the
// king. Most positions settle this way at their first piece, which matters
// because both evaluations ask at every leaf. No answer (false) means: run the
// walk. A corrupt slot also sends the question to the walk, which knows what
// to make of it.
bool quick_legal_move(const Position& pos, Square king) {
    const std::uint8_t mover = side_to_move(pos);
    const Square* own_list = mover == WHITE ? pos.white_list : pos.black_list;
    for (int i = 0; i < 16; ++i) {
        const Square s = own_list[i];
        if (s == NO_SQUARE) continue;
        if (file_of(s) > 7) return false;
        const int kind = kind_of(piece_on(pos, s));
        if (kind == NO_KIND || kind > PAWN) return false;
        if (kind == KING || shares_line(s, king)) continue;
        if (has_unpinned_step(pos, s, kind, mover)) return true;
    }
    return king_can_step(pos, king);
}

}  // namespace

// What the probe reports is its count, its flags and an all-zero first entry.
void has_legal_move(const Position& pos) { has_legal_move(pos, mover_in_check(pos)); }

void has_legal_move(const Position& pos, bool in_check) {
    MoveList& probe = *g_probe_moves;
    const Square king = white_to_move(pos) ? pos.white_list[pos.white_king_slot] : pos.black_list[pos.black_king_slot];
    if (!in_check && quick_legal_move(pos, king)) {
        if constexpr (SELF_CHECK) {
            generate<ProbeSink>(pos, probe);
            self_check(probe.count == 1, "the quick probe saw a legal move that the walk does not find");
        }
        probe.count = 1;
        probe.mated = 0;
        probe.in_check = 0;
        probe.entries[0] = Move{};
        return;
    }
    generate<ProbeSink>(pos, probe);
}
