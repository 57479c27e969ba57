// The full evaluation read off square sets: the board bytes give each side's
// pawns, rooks and pieces as sets, and every term of a file or a rank becomes a
// few operations on bytes of those sets instead of a pass over counters.
#include "eval/evaluate_full.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>

#include "board/attacks.h"
#include "board/movegen.h"
#include "board/piece_sets.h"
#include "board/self_check.h"
#include "eval/full_eval_rules.h"
#include "eval/pawn_table.h"
#include "eval/structure_table.h"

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

SideSets read_side(const PieceSets& sets, std::uint8_t colour) {
    SideSets side;
    side.pawns = sets.of(colour, PAWN);
    side.rooks = sets.of(colour, ROOK);
    side.bishops = sets.of(colour, BISHOP);
    side.queens = square_count(sets.of(colour, QUEEN));
    side.material = PieceValues[QUEEN] * side.queens + PieceValues[ROOK] * square_count(side.rooks) +
                    PieceValues[BISHOP] * square_count(side.bishops) +
                    PieceValues[KNIGHT] * square_count(sets.of(colour, KNIGHT)) +
                    PieceValues[PAWN] * square_count(side.pawns);
    side.king = first_square(sets.of(colour, KING));
    return side;
}

// The files and the ranks on which a side's rooks stand without any of its
// own pawns; each line counts once however many rooks stand on it.
struct OpenLines {
    unsigned files;
    unsigned ranks;
};

OpenLines open_lines(SquareSet rooks, unsigned pawn_files, unsigned pawn_ranks) {
    return {occupied_files(rooks) & ~pawn_files, occupied_ranks(rooks) & ~pawn_ranks};
}

// What the open lines gain beside the enemy king.
int near_king_bonus(OpenLines lines, Square enemy_king) {
    return ROOK_FILE_NEAR_KING * std::popcount(lines.files & lines_near(file_of(enemy_king))) +
           ROOK_RANK_NEAR_KING * std::popcount(lines.ranks & lines_near(rank_of(enemy_king)));
}

// Rooks on files and on ranks that hold none of their own pawns, more beside
// the enemy king.
int rook_line_bonus(SquareSet rooks, Square enemy_king, unsigned pawn_files, unsigned pawn_ranks) {
    if (rooks == 0) return 0;
    const OpenLines lines = open_lines(rooks, pawn_files, pawn_ranks);
    return ROOK_FILE_BONUS * std::popcount(lines.files) + ROOK_RANK_BONUS * std::popcount(lines.ranks) +
           near_king_bonus(lines, enemy_king);
}

// Every square of a file below a pawn of the set (strictly), and above one.
constexpr SquareSet squares_below(SquareSet pawns) {
    SquareSet below = (pawns >> 1) & 0x7F7F7F7F7F7F7F7F;
    below |= (below >> 1) & 0x7F7F7F7F7F7F7F7F;
    below |= (below >> 2) & 0x3F3F3F3F3F3F3F3F;
    return below | ((below >> 4) & 0x0F0F0F0F0F0F0F0F);
}
constexpr SquareSet squares_above(SquareSet pawns) {
    SquareSet above = (pawns << 1) & 0xFEFEFEFEFEFEFEFE;
    above |= (above << 1) & 0xFEFEFEFEFEFEFEFE;
    above |= (above << 2) & 0xFCFCFCFCFCFCFCFC;
    return above | ((above << 4) & 0xF0F0F0F0F0F0F0F0);
}

constexpr SquareSet FIRST_AND_LAST_RANKS = 0x8181818181818181;

// What the pawns alone give one side: the files holding two of its pawns or
// more, and the passed-pawn terms of the furthest pawn of each file. A square
// is "stopped" when an enemy pawn stands ahead of it on its file; a pawn on a
// stopped square has no term, and each neighbouring file on which it would be
// stopped costs it its side bonus.
struct PawnTerms {
    int doubled_files;
    SquareSet passed;  // the pawns with a passed-pawn term
    int passed_value;  // their side bonuses and their worth by rank
};

template <bool White>
PawnTerms pawn_terms(SquareSet own_pawns, SquareSet enemy_pawns) {
    const SquareSet behind_own = White ? squares_below(own_pawns) : squares_above(own_pawns);
    const SquareSet stopped = White ? squares_below(enemy_pawns) : squares_above(enemy_pawns);
    PawnTerms terms;
    terms.doubled_files = std::popcount(occupied_files(own_pawns & behind_own));
    // A pawn on its last rank (only a FEN puts one there) has nothing left to
    // cross; it keeps its material and no more.
    const SquareSet front = own_pawns & ~behind_own & ~FIRST_AND_LAST_RANKS & ~stopped;
    // Shifting by a file moves the neighbour's squares onto the pawn's file;
    // the board edge stops nothing.
    const SquareSet free_left = front & ~(stopped << 8);
    const SquareSet free_right = front & ~(stopped >> 8);
    terms.passed = free_left | free_right;
    terms.passed_value = PASSED_SIDE_BONUS * (square_count(free_left) + square_count(free_right));
    for (SquareSet passed = terms.passed; passed != 0; passed &= passed - 1) {
        const int index = std::countr_zero(passed);
        terms.passed_value += passed_pawn_value(White ? index % 8 : 7 - index % 8);
    }
    return terms;
}

void fill_pawn_entry(PawnEntry& entry, SquareSet white_pawns, SquareSet black_pawns) {
    const PawnTerms white = pawn_terms<true>(white_pawns, black_pawns);
    const PawnTerms black = pawn_terms<false>(black_pawns, white_pawns);
    entry = {};
    entry.pawns[0] = white_pawns;
    entry.pawns[1] = black_pawns;
    entry.passed[0] = white.passed;
    entry.passed[1] = black.passed;
    entry.passed_value[0] = static_cast<std::int16_t>(white.passed_value);
    entry.passed_value[1] = static_cast<std::int16_t>(black.passed_value);
    entry.doubled_files[0] = static_cast<std::uint8_t>(white.doubled_files);
    entry.doubled_files[1] = static_cast<std::uint8_t>(black.doubled_files);
    entry.pawn_files[0] = static_cast<std::uint8_t>(occupied_files(white_pawns));
    entry.pawn_files[1] = static_cast<std::uint8_t>(occupied_files(black_pawns));
    entry.pawn_ranks[0] = static_cast<std::uint8_t>(occupied_ranks(white_pawns));
    entry.pawn_ranks[1] = static_cast<std::uint8_t>(occupied_ranks(black_pawns));
    entry.filled = 1;
}

const PawnEntry& pawn_memo(SquareSet white_pawns, SquareSet black_pawns) {
    PawnEntry& entry = pawn_entry(white_pawns, black_pawns);
    if (entry.filled != 0 && entry.pawns[0] == white_pawns && entry.pawns[1] == black_pawns) {
        if constexpr (SELF_CHECK) {
            PawnEntry fresh;
            fill_pawn_entry(fresh, white_pawns, black_pawns);
            self_check(std::memcmp(&fresh, &entry, sizeof fresh) == 0, "stale pawn table entry");
        }
        return entry;
    }
    fill_pawn_entry(entry, white_pawns, black_pawns);
    return entry;
}

// One side's pawn terms: the doubled files, which cost more as the board
// empties, and the passed pawns, each with its king race.
template <bool White>
int pawn_bonus(const SideSets& own, const SideSets& enemy, const PawnEntry& pawns) {
    const int side = White ? 0 : 1;
    int bonus = doubled_pawn_penalty() * pawns.doubled_files[side] + pawns.passed_value[side];
    for (SquareSet passed = pawns.passed[side]; passed != 0; passed &= passed - 1) {
        bonus += king_race_bonus(std::countr_zero(passed) / 8, White, enemy.queens, own.king, enemy.king);
    }
    return bonus;
}

// The first two bishops in piece-list order: with two or fewer they are the
// whole set, in any order, since both are tested alike. A third bishop needs
// the list to tell which come first.
int bishop_aim_bonus(SquareSet bishops, Square enemy_king) {
    int bonus = 0;
    for (SquareSet b = bishops; b != 0; b &= b - 1) {
        bonus += bishop_aims_at(first_square(b), enemy_king) ? BISHOP_AIM_BONUS : 0;
    }
    return bonus;
}

int listed_bishop_aim_bonus(const Position& pos, std::uint8_t colour, Square enemy_king) {
    const Square* list = colour == WHITE ? pos.white_list : pos.black_list;
    int bonus = 0;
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

// Everything the file and rank terms, the bishops' terms and the king race
// read, besides the two stored piece counts. The list is read only for a side
// with a third bishop.
int structural_score(const Position* pos, const SideSets& white, const SideSets& black) {
    const int white_bishops = square_count(white.bishops);
    const int black_bishops = square_count(black.bishops);
    const int bishop_term = white_bishops > black_bishops   ? BISHOP_COUNT_BONUS
                            : black_bishops > white_bishops ? -BISHOP_COUNT_BONUS
                                                            : 0;
    const int white_aim = white_bishops > 2 ? listed_bishop_aim_bonus(*pos, WHITE, black.king)
                                            : bishop_aim_bonus(white.bishops, black.king);
    const int black_aim = black_bishops > 2 ? listed_bishop_aim_bonus(*pos, BLACK, white.king)
                                            : bishop_aim_bonus(black.bishops, white.king);
    const PawnEntry& pawns = pawn_memo(white.pawns, black.pawns);
    const int white_lines = rook_line_bonus(white.rooks, black.king, pawns.pawn_files[0], pawns.pawn_ranks[0]);
    const int black_lines = rook_line_bonus(black.rooks, white.king, pawns.pawn_files[1], pawns.pawn_ranks[1]);
    return bishop_term + white_lines + pawn_bonus<true>(white, black, pawns) + white_aim -
           (black_lines + pawn_bonus<false>(black, white, pawns) + black_aim);
}

bool has_third_bishop(const SideSets& white, const SideSets& black) {
    return square_count(white.bishops) > 2 || square_count(black.bishops) > 2;
}

StructureKey structure_key(const SideSets& white, const SideSets& black) {
    StructureKey key = {};
    key.pawns[0] = white.pawns;
    key.pawns[1] = black.pawns;
    key.rooks[0] = white.rooks;
    key.rooks[1] = black.rooks;
    key.bishops[0] = white.bishops;
    key.bishops[1] = black.bishops;
    // The eight bytes from the kings on are written as one word: the hash
    // reads them as one, and a word read back from eight separate byte
    // writes stalls the load.
    const std::uint64_t tail = std::uint64_t{white.king} | std::uint64_t{black.king} << 8 |
                               std::uint64_t{white.queens > 0} << 16 | std::uint64_t{black.queens > 0} << 24 |
                               std::uint64_t{static_cast<std::uint8_t>(g_white_pieces)} << 32 |
                               std::uint64_t{static_cast<std::uint8_t>(g_black_pieces)} << 40 | std::uint64_t{1} << 48;
    static_assert(offsetof(StructureKey, kings) == 48 && offsetof(StructureKey, queens) == 50 &&
                  offsetof(StructureKey, pieces) == 52 && offsetof(StructureKey, filled) == 54 &&
                  std::endian::native == std::endian::little);
    std::memcpy(reinterpret_cast<unsigned char*>(&key) + offsetof(StructureKey, kings), &tail, sizeof tail);
    return key;
}

// With a third bishop the set no longer tells which two come first in the
// list, so such rare positions are scored every time.
int memo_structural_score(const Position* pos, const SideSets& white, const SideSets& black) {
    if (has_third_bishop(white, black)) return structural_score(pos, white, black);
    const StructureKey key = structure_key(white, black);
    StructureEntry& entry = structure_entry(key);
    if (same_key(entry.key, key)) {
        if constexpr (SELF_CHECK) {
            self_check(entry.score == structural_score(pos, white, black), "stale structure table entry");
        }
        return entry.score;
    }
    entry.key = key;
    entry.score = structural_score(pos, white, black);
    return entry.score;
}

// Material less the enemy's, with the bishop-count term: all the score a
// board under the short cut has besides the short cut itself.
int with_bishop_count(const SideSets& white, const SideSets& black) {
    const int white_bishops = square_count(white.bishops);
    const int black_bishops = square_count(black.bishops);
    const int bishop_term = white_bishops > black_bishops   ? BISHOP_COUNT_BONUS
                            : black_bishops > white_bishops ? -BISHOP_COUNT_BONUS
                                                            : 0;
    return white.material - black.material + bishop_term;
}

// Whether the elementary-ending short cut scores the board, which it judges
// by the material with the bishop-count term and by the piece counts.
bool short_cut_taken(const SideSets& white, const SideSets& black) {
    std::int16_t white_score = static_cast<std::int16_t>(white.material);
    std::int16_t black_score = static_cast<std::int16_t>(black.material);
    const int white_bishops = square_count(white.bishops);
    const int black_bishops = square_count(black.bishops);
    if (white_bishops > black_bishops) white_score += BISHOP_COUNT_BONUS;
    if (black_bishops > white_bishops) black_score += BISHOP_COUNT_BONUS;
    return short_cut_applies(white_score, black_score);
}

constexpr int side_term(bool white_to_move) { return white_to_move ? SIDE_TO_MOVE_BONUS : -SIDE_TO_MOVE_BONUS; }

// The score after the mate test. pos is read only for a side with a third
// bishop, and may be null where there is none.
std::int16_t score_sets(const PieceSets& sets, bool white_to_move, const Position* pos) {
    const SideSets white = read_side(sets, WHITE);
    const SideSets black = read_side(sets, BLACK);
    if (short_cut_taken(white, black)) {
        return static_cast<std::int16_t>(with_bishop_count(white, black) + short_cut_bonus(white, black) +
                                         side_term(white_to_move));
    }
    return static_cast<std::int16_t>(white.material - black.material + memo_structural_score(pos, white, black) +
                                     side_term(white_to_move));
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
    const std::int16_t score = score_sets(read_piece_sets(pos), white_to_move(pos), &pos);
    if constexpr (SELF_CHECK) {
        self_check(score == evaluate_full_plain(pos, in_check), "evaluate_full disagrees with its plain reading");
    }
    return score;
}

bool full_eval_short_cut(const PieceSets& sets) {
    return short_cut_taken(read_side(sets, WHITE), read_side(sets, BLACK));
}

void prefetch_full_eval(const PieceSets& sets) {
    const SideSets white = read_side(sets, WHITE);
    const SideSets black = read_side(sets, BLACK);
    __builtin_prefetch(&structure_entry(structure_key(white, black)));
}

std::optional<std::int16_t> evaluate_full_sets(const PieceSets& sets, bool white_to_move) {
    if (square_count(sets.of(WHITE, BISHOP)) > 2 || square_count(sets.of(BLACK, BISHOP)) > 2) return std::nullopt;
    return score_sets(sets, white_to_move, nullptr);
}

int quiet_line_change(const PieceSets& sets, std::uint8_t colour, int kind, int from, int to) {
    const Square enemy_king = first_square(sets.of(colour == WHITE ? BLACK : WHITE, KING));
    int change = 0;
    if (kind == BISHOP) {
        change = BISHOP_AIM_BONUS *
                 (bishop_aims_at(square_at(to), enemy_king) - bishop_aims_at(square_at(from), enemy_king));
    } else {
        const SquareSet rooks = sets.of(colour, ROOK);
        const SquareSet pawns = sets.of(colour, PAWN);
        const unsigned files = occupied_files(pawns);
        const unsigned ranks = occupied_ranks(pawns);
        const SquareSet moved = rooks ^ (SquareSet{1} << from | SquareSet{1} << to);
        change = rook_line_bonus(moved, enemy_king, files, ranks) - rook_line_bonus(rooks, enemy_king, files, ranks);
    }
    return colour == WHITE ? change : -change;
}

// The files of a side's passed pawns that race the enemy king.
unsigned racing_files(SquareSet passed, bool white, int enemy_queens) {
    unsigned files = 0;
    for (; passed != 0; passed &= passed - 1) {
        const int file = std::countr_zero(passed) / 8;
        if (pawn_races(file, white, enemy_queens)) files |= 1u << file;
    }
    return files;
}

KingShares read_king_shares(const PieceSets& sets, std::uint8_t colour) {
    const bool white = colour == WHITE;
    const std::uint8_t enemy = white ? BLACK : WHITE;
    const PawnEntry& pawns = pawn_memo(sets.of(WHITE, PAWN), sets.of(BLACK, PAWN));
    const int o = white ? 0 : 1;
    const int e = 1 - o;
    KingShares shares;
    const OpenLines lines = open_lines(sets.of(enemy, ROOK), pawns.pawn_files[e], pawns.pawn_ranks[e]);
    shares.enemy_files = lines.files;
    shares.enemy_ranks = lines.ranks;
    shares.enemy_bishops = sets.of(enemy, BISHOP);
    shares.escorted_files = racing_files(pawns.passed[o], white, square_count(sets.of(enemy, QUEEN)));
    shares.chased_files = racing_files(pawns.passed[e], !white, square_count(sets.of(colour, QUEEN)));
    shares.white = white;
    return shares;
}

int king_square_terms(const KingShares& shares, int index) {
    const Square king = square_at(index);
    int terms = bishop_aim_bonus(shares.enemy_bishops, king) +
                near_king_bonus({shares.enemy_files, shares.enemy_ranks}, king);
    for (unsigned files = shares.escorted_files; files != 0; files &= files - 1) {
        terms += race_escort_share(std::countr_zero(files), king);
    }
    for (unsigned files = shares.chased_files; files != 0; files &= files - 1) {
        terms += race_defender_share(std::countr_zero(files), !shares.white, king);
    }
    // Every one of them counts against the king's side.
    return shares.white ? -terms : terms;
}

namespace {

// The squares of the file ahead of a pawn on board index from, up to the
// last rank, as its side marches.
SquareSet squares_ahead(int from, bool white) {
    const SquareSet file = SquareSet{0xFF} << (from & ~7);
    const SquareSet above = file & ~((SquareSet{2} << from) - 1);
    return white ? above : file & ((SquareSet{1} << from) - 1);
}

// A pawn's push changes only its own file's passed-pawn term and the rank it
// leaves, which may open to the side's rooks: the enemy's pawns stand where
// they stood, and a pawn moving on can only stop being ahead of them. The
// pawn's term can only rise if it is the front pawn of its file with no enemy
// pawn ahead, where it gains its worth by rank and, if it was not passed
// before, its side bonus and race as well.
int pawn_push_gain(const PieceSets& sets, std::uint8_t colour, int from, SquareSet targets) {
    const bool white = colour == WHITE;
    const SquareSet own_pawns = sets.of(colour, PAWN);
    const SquareSet enemy_pawns = sets.of(white ? BLACK : WHITE, PAWN);
    const SquareSet rank = SquareSet{0x0101010101010101} << (from & 7);
    const bool rank_opens = (sets.of(colour, ROOK) & rank) != 0 && (own_pawns & rank) == (SquareSet{1} << from);
    const int opened = rank_opens ? ROOK_RANK_BONUS + ROOK_RANK_NEAR_KING : 0;
    const SquareSet ahead = squares_ahead(from, white);
    if (((own_pawns | enemy_pawns) & ahead) != 0) return opened;
    const int furthest = white ? 63 - std::countl_zero(targets) : std::countr_zero(targets);
    const auto own_rank = [white](int index) { return white ? index & 7 : 7 - (index & 7); };
    const PawnEntry& pawns = pawn_memo(sets.of(WHITE, PAWN), sets.of(BLACK, PAWN));
    const int gained_worth = passed_pawn_value(own_rank(furthest));
    if ((pawns.passed[white ? 0 : 1] >> from & 1) != 0) {
        return opened + gained_worth - passed_pawn_value(own_rank(from)) + PASSED_SIDE_BONUS;
    }
    const std::uint8_t enemy = white ? BLACK : WHITE;
    const int race = king_race_bonus(from / 8, white, square_count(sets.of(enemy, QUEEN)),
                                     first_square(sets.of(colour, KING)), first_square(sets.of(enemy, KING)));
    return opened + gained_worth + 2 * PASSED_SIDE_BONUS + std::max(race, 0);
}

}  // namespace

int full_quiet_gain(const PieceSets& sets, std::uint8_t colour, int kind, int from, SquareSet targets) {
    switch (kind) {
        case PAWN: return pawn_push_gain(sets, colour, from, targets);
        // A rook changes either its file or its rank: at most one line opens.
        case ROOK: return ROOK_FILE_BONUS + ROOK_FILE_NEAR_KING;
        case BISHOP: {
            const Square enemy_king = first_square(sets.of(colour == WHITE ? BLACK : WHITE, KING));
            if (bishop_aims_at(square_at(from), enemy_king)) return 0;
            for (; targets != 0; targets &= targets - 1) {
                if (bishop_aims_at(square_at(std::countr_zero(targets)), enemy_king)) return BISHOP_AIM_BONUS;
            }
            return 0;
        }
        // Only whether a side has a queen counts, and no term looks at a knight.
        default: return 0;
    }
}

int short_cut_king_step(const PieceSets& sets, std::uint8_t colour, int to) {
    SideSets white = read_side(sets, WHITE);
    SideSets black = read_side(sets, BLACK);
    const int before = short_cut_bonus(white, black);
    (colour == WHITE ? white : black).king = square_at(to);
    return short_cut_bonus(white, black) - before;
}

int short_cut_king_gain(const PieceSets& sets, std::uint8_t colour, SquareSet targets) {
    const int sign = colour == WHITE ? 1 : -1;
    int best = sign * short_cut_king_step(sets, colour, std::countr_zero(targets));
    for (SquareSet left = targets & (targets - 1); left != 0; left &= left - 1) {
        best = std::max(best, sign * short_cut_king_step(sets, colour, std::countr_zero(left)));
    }
    return best;
}

int king_step_gain(const KingShares& shares, int from, SquareSet targets) {
    const int sign = shares.white ? 1 : -1;
    int best = sign * king_square_terms(shares, std::countr_zero(targets));
    for (SquareSet left = targets & (targets - 1); left != 0; left &= left - 1) {
        best = std::max(best, sign * king_square_terms(shares, std::countr_zero(left)));
    }
    return best - sign * king_square_terms(shares, from);
}

