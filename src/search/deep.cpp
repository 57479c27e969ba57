#include "search/deep.h"

#include <bit>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "board/attack_sets.h"
#include "board/attacks.h"
#include "board/leaf_planes.h"
#include "board/make_move.h"
#include "board/piece_sets.h"
#include "board/self_check.h"
#include "eval/evaluate_full.h"
#include "eval/evaluate_light.h"
#include "eval/piece_square_tables.h"
#include "eval/score.h"
#include "search/node.h"
#include "search/node_memo.h"
#include "search/ordering.h"

int g_deep_bucket_index[MAX_PLY] = {};
int g_deep_move_index[MAX_PLY] = {};

namespace {

int occupied_slots(const Square* list) {
    int count = 0;
    for (int slot = 0; slot < 16; ++slot) count += list[slot] != NO_SQUARE;
    return count;
}

// A capture or promotion onto a square the opponent already covered is
// counted as losing the piece that moved, valued as it stood before the move
// (a promoting pawn is a pawn). The attack is judged before the move, so an
// attack that only opens behind the moving piece does not count.
// attacked(s) tells whether the opponent of the mover attacks s before the move.
template <typename Attacked>
[[gnu::always_inline]] inline int threat_correction(bool white_at_leaf, int ply, Attacked attacked) {
    const int parent = ply - 1;
    const int bucket = g_deep_bucket_index[parent];
    if (bucket >= DEEP_QUIET_BUCKET) return 0;
    const Move& last = g_deep_buckets[parent][bucket].entries[g_deep_move_index[parent]];
    if (!attacked(last.to)) return 0;
    const int value = PieceValues[kind_of(piece_on(g_ply_positions[ply - 2], last.from))];
    return white_at_leaf ? -value : value;
}

bool crowded(const LightScan& scan) { return scan.pieces[0] + scan.pieces[1] > FULL_EVAL_MAX_PIECES; }

// The leaf with the scan of its board and whether its side to move is in
// check, both of which the parent works out from the move that led here more
// cheaply than the leaf could from the board.
std::int16_t evaluate_leaf(const Position& leaf, int ply, const LightScan& scan, bool in_check) {
    const Position& before = g_ply_positions[ply - 2];
    const int correction =
        threat_correction(white_to_move(leaf), ply, [&](Square s) { return square_attacked(before, s); });
    g_white_pieces = scan.pieces[0];
    g_black_pieces = scan.pieces[1];
    const std::int16_t e = crowded(scan) ? evaluate_light(leaf, scan, in_check) : evaluate_full(leaf, in_check);
    if (e >= LEAF_MATE_BOUND || e <= -LEAF_MATE_BOUND) return e;
    return static_cast<std::int16_t>(e - correction);
}

// The scan of a leaf from its parent's. Below a node that is not crowded every
// leaf takes the full evaluation, which reads only the piece counts, so only
// those are kept up: a move loses the opponent at most the piece in its
// captured slot.
LightScan leaf_scan(const LightScan& parent_scan, const Position& pos, const Move& move, const Position& leaf) {
    if (crowded(parent_scan)) return rescan_light(parent_scan, pos, leaf);
    const int opponent = white_to_move(pos) ? 1 : 0;
    const Square* opponent_list = opponent == 1 ? pos.black_list : pos.white_list;
    LightScan counts = {};
    counts.pieces[0] = parent_scan.pieces[0];
    counts.pieces[1] = parent_scan.pieces[1];
    if (move.captured_slot != NO_CAPTURE && opponent_list[move.captured_slot] != NO_SQUARE) --counts.pieces[opponent];
    return counts;
}

// What a leaf's parent hands down: its bit planes, its kings, and the whole
// scan on a crowded board, whose leaves take the light evaluation from it,
// else only the piece counts.
struct LeafParent {
    std::uint8_t mover;  // the side to move, whose moves lead to the leaves
    PieceSets sets;
    LightScan scan;   // the counts, with the sums on a crowded board; whole once scan_taken
    bool scan_taken;  // made leaves below a crowded board need the whole scan
    Square kings[2];  // White's, Black's
    // The parent's static terms, worked out at the first leaf that can reuse
    // them: the evaluation with White to move, less the side-to-move term and,
    // on a crowded board, less the sums. NO_SCORE when the planes cannot tell.
    bool terms_taken;
    int terms;
    // For the quiet moves, worked out at the first one: whether the opponent
    // keeps a move after any quiet move that gives no check, the lines along
    // which a quiet move could give one, and on a crowded board the mover's
    // own light terms, which its quiet moves can change; else whether the
    // short cut scores the board.
    bool quiet_taken;
    bool lines_taken;  // the check lines, which captures ask for too
    bool opponent_keeps_move;
    SquareSet opponent_pushes;  // where the opponent keeps a pawn's push
    SquareSet opponent_steps;   // where the opponent's king can step
    CheckLines check_lines;
    int mover_terms;
    bool short_cut;
    // For the mover's king steps, where the full evaluation scores the
    // leaves, worked out at the first one: what they can change, and those
    // terms with the king where it stands.
    bool king_taken;
    KingShares king_shares;
    int king_terms;
    // For the quiet moves that may be passed over, worked out at the first.
    bool quiet_base_taken;
    std::optional<int> quiet_base;
    // Whether the first capture or promotion has been scored.
    bool noisy_scored;
};

// The material and square sums of the leaf: the parent's, less the piece that
// left its square and the piece taken, plus the piece that arrived (a
// promoting pawn arrives as its new piece), with a castling rook moved too.
// What a piece of the side adds to that side's sums on the square, by the
// board's byte.
int sum_of(int side, Piece piece, Square s) { return PIECE_SQUARE_VALUES[side][kind_of(piece)][board_index(s)]; }

void move_sums(std::int16_t sums[2], const Position& pos, const Move& move) {
    const int own = white_to_move(pos) ? 0 : 1;
    const Piece moving = piece_on(pos, move.from);
    // A pawn reaching the last rank arrives as its promotion piece.
    const bool promotes = kind_of(moving) == PAWN && (rank_of(move.to) == 0 || rank_of(move.to) == 7);
    const Piece arriving = promotes ? static_cast<Piece>(move.promotion) : moving;
    int own_sum = sums[own] - sum_of(own, moving, move.from) + sum_of(own, arriving, move.to);
    if (move.captured_slot != NO_CAPTURE) {
        const Square taken = (own == 0 ? pos.black_list : pos.white_list)[move.captured_slot];
        if (taken != NO_SQUARE) {
            sums[1 - own] = static_cast<std::int16_t>(sums[1 - own] - sum_of(1 - own, piece_on(pos, taken), taken));
        }
    }
    if (kind_of(moving) == KING) {
        const RookJump jump = castling_rook(move.from, move.to);
        const Piece piece = jump.corner == NO_SQUARE ? 0 : piece_on(pos, jump.corner);
        if (piece != 0 && colour_of(piece) == side_to_move(pos)) {
            own_sum += sum_of(own, piece, jump.destination) - sum_of(own, piece, jump.corner);
        }
    }
    sums[own] = static_cast<std::int16_t>(own_sum);
}

// What the node above a leaf parent hands down to it just before searching
// it: its planes and, where the board above was crowded, its sums, worked out
// from the node's own and the move for less than reading them off the board.
// The leaf parent takes them once; one that finds none reads its board.
struct HandedDown {
    bool ready;
    PieceSets sets;
    std::int16_t sums[2];
};

HandedDown g_handed_down[MAX_PLY];

// A node's planes and, where its children are leaf parents on a crowded
// board, its sums, from which each child's are worked out.
struct ChildPlanes {
    PieceSets sets;
    std::int16_t sums[2];
    bool hands_down;
    bool crowded_board;
};

ChildPlanes child_planes(const Position& pos, int ply) {
    ChildPlanes planes;
    planes.sets = read_piece_sets(pos);
    planes.hands_down = ply + 2 >= g_search_depth;
    planes.crowded_board = square_count(planes.sets.white | planes.sets.black) > FULL_EVAL_MAX_PIECES;
    if (planes.hands_down && planes.crowded_board) light_sums(planes.sets, planes.sums);
    return planes;
}

void hand_down(const ChildPlanes& planes, const Position& pos, const Move& move, int child_ply) {
    if (!planes.hands_down) return;
    HandedDown& handed = g_handed_down[child_ply];
    // Moved where they are kept: a copy returned would be written in parts
    // and read back whole.
    handed.sets = planes.sets;
    move_sets(handed.sets, pos, move);
    if (planes.crowded_board) {
        handed.sums[0] = planes.sums[0];
        handed.sums[1] = planes.sums[1];
        move_sums(handed.sums, pos, move);
    }
    handed.ready = true;
}

// The child after the move, searched on the ply's working copy, which is set
// back to the node after.
std::int16_t search_child(const Position* pos, const ChildPlanes& planes, const Move& move, int ply, std::int16_t low,
                          std::int16_t high) {
    Position& work = g_ply_positions[ply];
    hand_down(planes, *pos, move, ply + 1);
    make_move(move, work);
    ++g_search_nodes;
    const std::int16_t s = search_deep(&work, ply + 1, low, high);
    work = *pos;
    return s;
}

// A node's children searched one by one. Where they are remembered (above
// the leaf parents), the memo entry of the next child in line is asked for
// while this one is searched.
struct ChildSearch {
    const Position* pos;
    const ChildPlanes& planes;
    int ply;
    std::int16_t operator()(const Move& move, std::int16_t low, std::int16_t high) const {
        return search_child(pos, planes, move, ply, low, high);
    }
    void prefetch(const Move& next, std::int16_t low, std::int16_t high) const {
        if (!planes.hands_down) node_memo_prefetch_child(*pos, next, ply + 1, low, high);
    }
};

LeafParent leaf_parent(const Position& pos, int ply) {
    LeafParent parent;
    HandedDown& handed = g_handed_down[ply];
    const bool was_handed = handed.ready;
    handed.ready = false;
    parent.sets = was_handed ? handed.sets : read_piece_sets(pos);
    parent.scan = {};
    parent.scan_taken = false;
    parent.terms_taken = false;
    parent.quiet_taken = false;
    parent.lines_taken = false;
    parent.king_taken = false;
    parent.quiet_base_taken = false;
    parent.noisy_scored = false;
    parent.scan.pieces[0] = static_cast<std::int8_t>(square_count(parent.sets.white));
    parent.scan.pieces[1] = static_cast<std::int8_t>(square_count(parent.sets.black));
    // A crowded board was crowded above too, so its sums were handed down.
    if (crowded(parent.scan)) {
        if (was_handed) {
            parent.scan.score[0] = handed.sums[0];
            parent.scan.score[1] = handed.sums[1];
        } else {
            light_sums(parent.sets, parent.scan.score);
        }
    }
    if constexpr (SELF_CHECK) {
        const PieceSets read = read_piece_sets(pos);
        self_check(std::memcmp(&read, &parent.sets, sizeof read) == 0, "the handed-down planes differ from the board");
        const LightScan full = scan_light(pos);
        self_check(parent.scan.pieces[0] == full.pieces[0] && parent.scan.pieces[1] == full.pieces[1],
                   "the board and the piece lists count different pieces");
        self_check(!crowded(full) || (parent.scan.score[0] == full.score[0] && parent.scan.score[1] == full.score[1]),
                   "the planes' sums differ from the scan of the lists");
    }
    parent.kings[0] = pos.white_list[pos.white_king_slot];
    parent.kings[1] = pos.black_list[pos.black_king_slot];
    parent.mover = side_to_move(pos);
    return parent;
}

// The scan a made leaf is evaluated from starts at the parent's whole scan.
const LightScan& whole_scan(LeafParent& parent, const Position& pos) {
    if (crowded(parent.scan) && !parent.scan_taken) {
        parent.scan = scan_light(pos);
        parent.scan_taken = true;
    }
    return parent.scan;
}

// A quiet move of a piece that no term but the sums looks at leaves every
// other term of the evaluation as it was: a knight for both evaluations, a
// bishop for the light one (its count stays), a queen for the full one (the
// full evaluation only asks whether a side has one).
bool keeps_static_terms(const Position& pos, const Move& move, bool crowded_board) {
    if (move.captured_slot != NO_CAPTURE) return false;
    const int kind = kind_of(piece_on(pos, move.from));
    return kind == KNIGHT || kind == (crowded_board ? BISHOP : QUEEN);
}

[[gnu::noinline]] void take_terms(LeafParent& parent, bool crowded_board) {
    parent.terms_taken = true;
    const std::optional<std::int16_t> e = crowded_board ? evaluate_light_sets(parent.sets, parent.scan.score, true)
                                                        : evaluate_full_sets(parent.sets, true);
    parent.terms = NO_SCORE;
    if (e) {
        const int sums = crowded_board ? parent.scan.score[0] - parent.scan.score[1] : 0;
        parent.terms = *e - SIDE_TO_MOVE_BONUS - sums;
    }
}

// Worked out once, at the first leaf that asks; most leaves only read them.
inline int parent_terms(LeafParent& parent, bool crowded_board) {
    if (!parent.terms_taken) take_terms(parent, crowded_board);
    return parent.terms;
}

// The lines along which a move of the mover may give check.
const CheckLines& mover_check_lines(LeafParent& parent) {
    if (!parent.lines_taken) {
        parent.lines_taken = true;
        parent.check_lines = check_lines(parent.sets, parent.mover, parent.kings[parent.mover == WHITE ? 1 : 0]);
    }
    return parent.check_lines;
}

[[gnu::noinline]] void take_quiet(LeafParent& parent, const Position& pos) {
    parent.quiet_taken = true;
    const bool white = white_to_move(pos);
    const Square opponent_king = parent.kings[white ? 1 : 0];
    parent.opponent_keeps_move = has_loose_piece_step(parent.sets, white ? BLACK : WHITE, opponent_king);
    parent.opponent_pushes =
        parent.opponent_keeps_move ? 0 : loose_pawn_pushes(parent.sets, white ? BLACK : WHITE, opponent_king);
    parent.opponent_steps =
        parent.opponent_keeps_move ? 0 : safe_king_steps(parent.sets, white ? BLACK : WHITE, opponent_king);
    mover_check_lines(parent);
    if (crowded(parent.scan)) {
        parent.mover_terms = light_side_terms(parent.sets, side_to_move(pos));
        return;
    }
    parent.short_cut = full_eval_short_cut(parent.sets);
}

// A quiet move by the piece it moves and its two board indexes.
struct QuietMove {
    std::uint8_t mover;
    int kind;
    int from;
    int to;
    PieceSets after(const PieceSets& sets) const { return sets_after_quiet_move(sets, mover, kind, from, to); }
    int sign() const { return mover == WHITE ? 1 : -1; }
};

// Kept out of the loop over the leaves: a pawn move scored afresh.
[[gnu::noinline]] int fresh_quiet_full_terms(const LeafParent& parent, const QuietMove& quiet) {
    const std::optional<std::int16_t> e = evaluate_full_sets(quiet.after(parent.sets), true);
    if (!e) return NO_SCORE;
    return *e - SIDE_TO_MOVE_BONUS;
}

// Worked out at the mover's first king step.
[[gnu::noinline]] void take_king_shares(LeafParent& parent, const QuietMove& quiet) {
    parent.king_taken = true;
    parent.king_shares = read_king_shares(parent.sets, quiet.mover);
    parent.king_terms = king_square_terms(parent.king_shares, quiet.from);
}

// The full evaluation after a quiet move, less the side-to-move term: a
// knight or a queen leaves the parent's terms as they were, a rook, bishop or
// king changes only the terms its own square takes part in (where the short
// cut scores the board, only a king's step changes anything: the mating
// net), and a pawn move is scored afresh. NO_SCORE where the parent's terms
// cannot be read.
inline int quiet_full_terms(LeafParent& parent, const QuietMove& quiet) {
    if (quiet.kind == PAWN) return fresh_quiet_full_terms(parent, quiet);
    const int terms = parent_terms(parent, false);
    if (terms == NO_SCORE || quiet.kind == KNIGHT || quiet.kind == QUEEN) return terms;
    if (parent.short_cut) {
        return quiet.kind == KING ? terms + short_cut_king_step(parent.sets, quiet.mover, quiet.to) : terms;
    }
    if (quiet.kind == KING) {
        if (!parent.king_taken) take_king_shares(parent, quiet);
        return terms + king_square_terms(parent.king_shares, quiet.to) - parent.king_terms;
    }
    return terms + quiet_line_change(parent.sets, quiet.mover, quiet.kind, quiet.from, quiet.to);
}

// The light evaluation after a quiet move, less the side-to-move term: the
// parent's terms with the mover's own terms taken again where the move can
// change them, and the moving piece's square bonus taken for its new square.
// NO_SCORE where the parent's terms cannot be read.
[[gnu::always_inline]] inline int quiet_light_terms(LeafParent& parent, const QuietMove& quiet) {
    int terms = parent_terms(parent, true);
    if (terms == NO_SCORE) return NO_SCORE;
    if (!quiet_move_keeps_side_terms(quiet.mover, quiet.kind, quiet.from, quiet.to)) {
        terms += quiet.sign() * (light_side_terms(quiet.after(parent.sets), quiet.mover) - parent.mover_terms);
    }
    const int own = quiet.mover == WHITE ? 0 : 1;
    const int moved = PIECE_SQUARE_VALUES[own][quiet.kind][quiet.to] - PIECE_SQUARE_VALUES[own][quiet.kind][quiet.from];
    return terms + parent.scan.score[0] - parent.scan.score[1] + quiet.sign() * moved;
}

// A leaf after castling on a crowded board, which stays crowded: the king
// and the rook move, which changes the mover's sums and its own terms and
// nothing else the light evaluation reads. NO_SCORE where the castling
// gives check, where the opponent is not seen to keep a move (the leaf might
// be mate or stalemate), or where the parent's terms cannot be read. Kept out
// of the loop over the leaves.
[[gnu::noinline]] int castling_leaf(const Position& pos, LeafParent& parent, const Move& move) {
    if (!crowded(parent.scan)) return NO_SCORE;
    const PieceSets after = sets_after_move(parent.sets, pos, move);
    const std::uint8_t opponent = opponent_of(parent.mover);
    const Square opponent_king = parent.kings[opponent == WHITE ? 0 : 1];
    if (attacked_by(after, board_index(opponent_king), parent.mover) ||
        !has_quick_legal_move(after, opponent, opponent_king)) {
        return NO_SCORE;
    }
    const int terms = parent_terms(parent, true);
    if (terms == NO_SCORE) return NO_SCORE;
    std::int16_t sums[2] = {parent.scan.score[0], parent.scan.score[1]};
    move_sums(sums, pos, move);
    const int sign = parent.mover == WHITE ? 1 : -1;
    const int own_terms = sign * (light_side_terms(after, parent.mover) - parent.mover_terms);
    const int side_to_move = parent.mover == WHITE ? -SIDE_TO_MOVE_BONUS : SIDE_TO_MOVE_BONUS;
    return terms + own_terms + sums[0] - sums[1] + side_to_move;
}

// A leaf after a quiet move (one that takes nothing, promotes to nothing and
// is not castling) that gives no check and leaves the opponent a move, either
// because the parent's opponent keeps one after any such move or because the
// leaf's planes show one: the leaf is neither mate nor stalemate, so it is
// worth its evaluation, and that differs from the parent's only in the terms
// the moving piece takes part in. A quiet move loses no piece to a threat.
// Castling is told by castling_leaf. NO_SCORE where this cannot be told.
[[gnu::always_inline]] inline int quiet_leaf(const Position& pos, LeafParent& parent, const Move& move) {
    const QuietMove quiet = {parent.mover, kind_of(piece_on(pos, move.from)), board_index(move.from),
                             board_index(move.to)};
    g_white_pieces = parent.scan.pieces[0];
    g_black_pieces = parent.scan.pieces[1];
    if (!parent.quiet_taken) take_quiet(parent, pos);
    // Castling, asked in one branch that is almost never taken.
    if ((quiet.kind == KING) & (quiet.from - quiet.to == 16 || quiet.to - quiet.from == 16)) {
        return castling_leaf(pos, parent, move);
    }
    if (quiet_move_may_check(parent.check_lines, quiet.kind, quiet.from, quiet.to)) return NO_SCORE;
    const bool white_at_leaf = parent.mover != WHITE;
    // Where the parent cannot vouch for the opponent's move, the leaf's
    // planes are asked for one.
    const Square opponent_king = parent.kings[white_at_leaf ? 0 : 1];
    if (!parent.opponent_keeps_move && (parent.opponent_pushes & ~(SquareSet{1} << quiet.to)) == 0 &&
        !quiet_move_keeps_king_step(parent.sets, parent.opponent_steps, quiet.mover, quiet.kind, quiet.from, quiet.to,
                                    opponent_king) &&
        !has_quick_legal_move(quiet.after(parent.sets), opponent_of(quiet.mover), opponent_king)) {
        return NO_SCORE;
    }
    const int terms = crowded(parent.scan) ? quiet_light_terms(parent, quiet) : quiet_full_terms(parent, quiet);
    if (terms == NO_SCORE) return NO_SCORE;
    return terms + (white_at_leaf ? SIDE_TO_MOVE_BONUS : -SIDE_TO_MOVE_BONUS);
}

// Whether the move is a pawn's push of two squares, after which the
// opponent may take en passant.
bool opens_en_passant(const Position& pos, const Move& move) {
    const int step = board_index(move.to) - board_index(move.from);
    return kind_of(piece_on(pos, move.from)) == PAWN && (step == 2 || step == -2);
}

// Any other leaf: a capture, a promotion, castling, or a quiet move whose
// check or whose opponent's reply the parent could not vouch for. Its planes
// are worked out to test it for check and for a reply; NO_SCORE where they
// cannot tell.
int leaf_from_planes(const Position& pos, LeafParent& parent, const Move& move, int ply) {
    const bool white_at_leaf = !white_to_move(pos);
    const std::uint8_t leaf_side = white_at_leaf ? WHITE : BLACK;
    const Square leaf_king = parent.kings[white_at_leaf ? 0 : 1];
    const PieceSets leaf = sets_after_move(parent.sets, pos, move);
    LightScan counts = parent.scan;
    const int opponent = white_at_leaf ? 0 : 1;
    const Square* opponent_list = opponent == 1 ? pos.black_list : pos.white_list;
    if (move.captured_slot != NO_CAPTURE && opponent_list[move.captured_slot] != NO_SQUARE) --counts.pieces[opponent];
    g_white_pieces = counts.pieces[0];
    g_black_pieces = counts.pieces[1];
    const bool crowded_board = crowded(counts);
    // The full evaluation's memo line is asked for while the leaf is tested
    // for check and for a reply.
    if (!crowded_board && !keeps_static_terms(pos, move, false)) prefetch_full_eval(leaf);
    // A leaf in check is worth its evaluation as well, once it is seen to
    // have a move: only mate and stalemate depend on the check.
    const bool in_check = attacked_by(leaf, board_index(leaf_king), side_to_move(pos));
    const std::uint8_t defender = white_at_leaf ? WHITE : BLACK;
    const auto defended = [&](Square s) { return attacked_by(parent.sets, board_index(s), defender); };
    if (in_check ? !has_quick_evasion(leaf, leaf_side, leaf_king)
                 : !has_legal_move_but_en_passant(leaf, leaf_side, leaf_king)) {
        // Mate, or a stalemate's 0 less the threat correction, unless
        // taking en passant is a way out.
        if (opens_en_passant(pos, move)) return NO_SCORE;
        if (in_check) return no_move_score(true, white_at_leaf, g_search_depth);
        return static_cast<std::int16_t>(-threat_correction(white_at_leaf, ply, defended));
    }
    if (crowded_board) move_sums(counts.score, pos, move);
    std::optional<std::int16_t> e;
    if (keeps_static_terms(pos, move, crowded_board)) {
        // The counts are the parent's: nothing was taken.
        if (const int terms = parent_terms(parent, crowded_board); terms != NO_SCORE) {
            const int sums = crowded_board ? counts.score[0] - counts.score[1] : 0;
            e = static_cast<std::int16_t>(terms + sums + (white_at_leaf ? SIDE_TO_MOVE_BONUS : -SIDE_TO_MOVE_BONUS));
        }
    } else {
        e = crowded_board ? evaluate_light_sets(leaf, counts.score, white_at_leaf)
                          : evaluate_full_sets(leaf, white_at_leaf);
    }
    if (!e) return NO_SCORE;
    if (*e >= LEAF_MATE_BOUND || *e <= -LEAF_MATE_BOUND) return *e;
    return static_cast<std::int16_t>(*e - threat_correction(white_at_leaf, ply, defended));
}

// The leaf made on the parent's working copy and evaluated from its board.
// The copy is taken here: most leaf parents make no leaf at all.
std::int16_t made_leaf(const Position& pos, const LightScan& scan, const Move& move, Position& work, int ply) {
    work = pos;
    make_move(move, work);
    return evaluate_leaf(work, ply, leaf_scan(scan, pos, move, work), gives_check(pos, move, work));
}

// A leaf's score as the parent works it out, which a build that checks
// itself compares with the made leaf's.
std::int16_t checked_leaf(std::int16_t quick, const Position& pos, LeafParent& parent, const Move& move,
                          Position& work, int ply) {
    if constexpr (SELF_CHECK) {
        self_check(quick == made_leaf(pos, whole_scan(parent, pos), move, work, ply),
                   "a leaf scored from its parent differs from the made leaf");
    }
    return quick;
}

// Kept out of the loop over the leaves, which mostly takes the quiet ones.
[[gnu::noinline]] std::int16_t score_leaf_from_planes(const Position& pos, LeafParent& parent, const Move& move,
                                                      Position& work, int ply) {
    const int quick = leaf_from_planes(pos, parent, move, ply);
    if (quick == NO_SCORE) return made_leaf(pos, whole_scan(parent, pos), move, work, ply);
    return checked_leaf(static_cast<std::int16_t>(quick), pos, parent, move, work, ply);
}

// Inlined, quiet leaf and all, into the loop over a leaf parent's moves (the
// loops below ask for that of their lambdas too), so that the most common
// leaf costs no call.
[[gnu::always_inline]] inline std::int16_t score_leaf(const Position& pos, LeafParent& parent, const Move& move,
                                                      Position& work, int ply) {
    ++g_search_nodes;
    if (move.captured_slot == NO_CAPTURE && move.promotion == 0) {
        if (const int quiet = quiet_leaf(pos, parent, move); quiet != NO_SCORE) {
            return checked_leaf(static_cast<std::int16_t>(quiet), pos, parent, move, work, ply);
        }
    }
    return score_leaf_from_planes(pos, parent, move, work, ply);
}

// A leaf parent's walk, ply 5's, and that of the deep ply just above the
// leaf parents where the search is deep enough to have one, each of which
// waits while its children below are searched.
constexpr int LEAF_PARENT_WALK = 0;
constexpr int PLY5_WALK = 1;
constexpr int ABOVE_LEAF_PARENTS_WALK = 2;

// Whether the opponent keeps a move after every quiet move of a piece to one
// of the targets that gives no check: a piece's step that no such move can
// take away, or a pawn's push onto a square that not every target blocks.
bool opponent_keeps_move(const LeafParent& parent, SquareSet targets) {
    if (parent.opponent_keeps_move) return true;
    const SquareSet pushes = parent.opponent_pushes;
    return (pushes & (pushes - 1)) != 0 || (pushes & ~targets) != 0;
}

// The parent's terms, with its sums on a crowded board, as the mover counts
// them (from White's side for White, negated for Black), less the
// opponent's side-to-move term: what a leaf is worth to the mover besides
// what its move changes. NO_SCORE where the parent's terms cannot be read.
int mover_base(LeafParent& parent) {
    const bool crowded_board = crowded(parent.scan);
    if (!parent.terms_taken) {
        // The terms read the piece counts, which the leaves before changed.
        g_white_pieces = parent.scan.pieces[0];
        g_black_pieces = parent.scan.pieces[1];
    }
    const int terms = parent_terms(parent, crowded_board);
    if (terms == NO_SCORE) return NO_SCORE;
    const int sign = parent.mover == WHITE ? 1 : -1;
    const int sums = crowded_board ? parent.scan.score[0] - parent.scan.score[1] : 0;
    return sign * (terms + sums) - SIDE_TO_MOVE_BONUS;
}

// What a leaf after a quiet move is worth to the mover (its score from
// White's side for White, negated for Black) besides what the moving piece
// gains, unless the move mates or stalemates: the parent's terms less the
// opponent's side-to-move term. Worked out at the first piece that asks.
// Empty where the parent's terms cannot be read.
const std::optional<int>& quiet_base(const Position& pos, LeafParent& parent) {
    if (parent.quiet_base_taken) return parent.quiet_base;
    parent.quiet_base_taken = true;
    parent.quiet_base.reset();
    g_white_pieces = parent.scan.pieces[0];
    g_black_pieces = parent.scan.pieces[1];
    if (!parent.quiet_taken) take_quiet(parent, pos);
    if (const int base = mover_base(parent); base != NO_SCORE) parent.quiet_base = base;
    return parent.quiet_base;
}

// The most a quiet move of the piece can gain the mover over the parent's
// terms.
int quiet_piece_gain(LeafParent& parent, const QuietPiece& piece) {
    if (crowded(parent.scan)) return light_quiet_gain(parent.mover, piece.kind, piece.from, piece.targets);
    if (parent.short_cut) return piece.kind == KING ? short_cut_king_gain(parent.sets, parent.mover, piece.targets) : 0;
    if (piece.kind == KING) {
        if (!parent.king_taken) take_king_shares(parent, {parent.mover, KING, piece.from, piece.from});
        return king_step_gain(parent.king_shares, piece.from, piece.targets);
    }
    return full_quiet_gain(parent.sets, parent.mover, piece.kind, piece.from, piece.targets);
}

// Whether the gain of the king's steps, where the full evaluation scores the
// leaves and the short cut does not, fits in room: at once where the terms
// its square holds do. Kept out of the loop over the pieces.
[[gnu::noinline]] bool king_gain_fits(LeafParent& parent, const QuietPiece& piece, int room) {
    if (!parent.king_taken) take_king_shares(parent, {parent.mover, KING, piece.from, piece.from});
    return king_step_gain_limit(parent.mover == WHITE, parent.king_terms) <= room ||
           king_step_gain(parent.king_shares, piece.from, piece.targets) <= room;
}

// Whether that gain fits in room. Where room is above what any piece of its
// kind can gain, the gain is not worked out.
bool quiet_gain_fits(LeafParent& parent, const QuietPiece& piece, int room) {
    if (crowded(parent.scan)) {
        return room >= LIGHT_QUIET_GAIN_LIMIT ||
               light_quiet_gain_fits(parent.mover, piece.kind, piece.from, piece.targets, room);
    }
    const bool capped = room >= FULL_QUIET_GAIN_LIMIT && piece.kind != PAWN && piece.kind != KING;
    if (piece.kind == KING && !parent.short_cut) return king_gain_fits(parent, piece, room);
    return capped || quiet_piece_gain(parent, piece) <= room;
}

// Whether no leaf after a quiet move of the piece can pass edge, the bound
// the mover holds (alpha for White, beta for Black) from its side, unless the
// move mates: neither its evaluation nor, where the opponent may be left
// without a move, the stalemate's 0.
bool quiet_piece_falls_short(const Position& pos, LeafParent& parent, const QuietPiece& piece, int edge) {
    const std::optional<int>& base = quiet_base(pos, parent);
    if (!base || *base > edge) return false;
    if (edge < 0 && !opponent_keeps_move(parent, piece.targets)) return false;
    return quiet_gain_fits(parent, piece, edge - *base);
}

// Whether a quiet move of the piece to board index to, which may give check,
// is seen not to mate: it does not check after all, or the checked king has
// an answer.
bool check_is_answered(const LeafParent& parent, const QuietPiece& piece, int to) {
    const std::uint8_t opponent = opponent_of(parent.mover);
    const Square king = parent.kings[opponent == WHITE ? 0 : 1];
    const PieceSets leaf = sets_after_quiet_move(parent.sets, parent.mover, piece.kind, piece.from, to);
    return !attacked_by(leaf, board_index(king), parent.mover) || has_quick_evasion(leaf, opponent, king);
}

// Whether every quiet move of the piece to one of the targets, each of which
// may give check, is seen not to mate.
bool checks_are_answered(const LeafParent& parent, const QuietPiece& piece, SquareSet checks) {
    for (; checks != 0; checks &= checks - 1) {
        if (!check_is_answered(parent, piece, std::countr_zero(checks))) return false;
    }
    return true;
}

// In a build that checks itself, the leaf of a move passed over is made and
// held to its piece's bound and to the edge it was passed over by.
void check_quiet_bound(const Position& pos, LeafParent& parent, const QuietPiece& piece, int to, int edge, int ply) {
    if constexpr (SELF_CHECK) {
        const Move move = {square_at(piece.from), square_at(to), static_cast<std::uint8_t>(piece.slot), NO_CAPTURE, 0, 0, 0};
        const int sign = parent.mover == WHITE ? 1 : -1;
        const int worth = sign * made_leaf(pos, whole_scan(parent, pos), move, g_ply_positions[ply], ply + 1);
        const int bound = *quiet_base(pos, parent) + quiet_piece_gain(parent, piece);
        self_check(worth <= edge && (worth <= bound || worth == 0), "a quiet leaf is worth more than its bound");
    }
}

// The pushes among the targets that are those of the mover's pawns on the
// squares. The targets hold no promotion, so the pushes of a pawn on the rank
// before its last fall outside them either way.
SquareSet own_pushes(const LeafParent& parent, SquareSet pawns, SquareSet targets) {
    return targets & quiet_pawn_pushes(parent.mover, pawns, ~(parent.sets.white | parent.sets.black));
}

// Of the mover's pawns, taken together with their pushes to the targets,
// those whose pushes are not seen to fall short of edge as each pawn's would
// alone (quiet_piece_falls_short, with no push that may give check): all of
// them where the parent's terms cannot be read or pass edge, where the
// pawns' moves must be listed, or where a stalemate would pass edge and the
// opponent may be left without a move; else those that may uncover a line,
// push onto a square from which a pawn checks, or gain more than the room
// below edge. The light evaluation must score the leaves.
SquareSet pawns_held_back(const Position& pos, LeafParent& parent, const QuietPiece& pawns, int edge) {
    const SquareSet squares = parent.sets.of(parent.mover, PAWN);
    const std::optional<int>& base = quiet_base(pos, parent);
    if (!base || *base > edge || pawns.must_list) return squares;
    if (edge < 0 && !opponent_keeps_move(parent, pawns.targets)) return squares;
    const CheckLines& lines = parent.check_lines;
    const SquareSet checking = lines.checking[PAWN];
    SquareSet held = squares & lines.discoverers;
    const int room = edge - *base;
    if ((pawns.targets & checking) == 0 && held == 0 && room >= LIGHT_QUIET_GAIN_LIMIT) return 0;
    for (SquareSet left = squares & ~held; left != 0; left &= left - 1) {
        const int from = std::countr_zero(left);
        const SquareSet pushes = own_pushes(parent, SquareSet{1} << from, pawns.targets);
        if ((pushes & checking) != 0 || !light_quiet_gain_fits(parent.mover, PAWN, from, pushes, room)) {
            held |= SquareSet{1} << from;
        }
    }
    return held;
}

// How many pushes the pawns on the squares passed have among the targets.
int pushes_passed(const LeafParent& parent, SquareSet passed, SquareSet targets) {
    return square_count(own_pushes(parent, passed, targets));
}

// In a build that checks itself, every leaf after a push of the pawns passed
// over is made and held to its own pawn's bound and to edge.
void check_pawns_passed(const Position& pos, LeafParent& parent, SquareSet passed, SquareSet targets, int edge,
                        int ply) {
    if constexpr (SELF_CHECK) {
        const Square* own_list = parent.mover == WHITE ? pos.white_list : pos.black_list;
        for (SquareSet left = passed; left != 0; left &= left - 1) {
            const int from = std::countr_zero(left);
            int slot = 0;
            while (own_list[slot] == NO_SQUARE || board_index(own_list[slot]) != from) ++slot;
            const QuietPiece pawn = {PAWN, from, slot, own_pushes(parent, SquareSet{1} << from, targets), false};
            for (SquareSet each = pawn.targets; each != 0; each &= each - 1) {
                check_quiet_bound(pos, parent, pawn, std::countr_zero(each), edge, ply);
            }
        }
    }
}

// Of the pawns taken together, passes over those that come before the
// first held back: where none is, their moves are all the targets. Kept out
// of the loop over the pieces.
[[gnu::noinline]] void pass_pawns_falling_short(const Position& pos, LeafParent& parent, const QuietPiece& pawns,
                                                int edge, int ply) {
    const SquareSet held = pawns_held_back(pos, parent, pawns, edge);
    if (held == parent.sets.of(parent.mover, PAWN)) return;
    const SquareSet passed = pass_quiet_pawns_before(LEAF_PARENT_WALK, held);
    const int moves = held == 0 ? square_count(pawns.targets) : pushes_passed(parent, passed, pawns.targets);
    if constexpr (SELF_CHECK) {
        self_check(moves == pushes_passed(parent, passed, pawns.targets), "the pawns' pushes are not each one pawn's");
    }
    check_pawns_passed(pos, parent, passed, pawns.targets, edge, ply);
    g_search_nodes += moves;
}

// A capture that takes the piece standing on its square: neither a
// promotion nor en passant.
bool plain_capture(const Position& pos, const LeafParent& parent, const Move& move) {
    if (move.promotion != 0 || move.captured_slot == NO_CAPTURE) return false;
    const Square* enemy_list = parent.mover == WHITE ? pos.black_list : pos.white_list;
    return enemy_list[move.captured_slot] == move.to;
}

// What a plain capture adds to the mover's sums against the opponent's: the
// capturer's move, and the piece it takes.
int capture_sums_gain(const Position& pos, const LeafParent& parent, const Move& move) {
    const int side = parent.mover == WHITE ? 0 : 1;
    const Piece moving = piece_on(pos, move.from), taken = piece_on(pos, move.to);
    return sum_of(side, moving, move.to) - sum_of(side, moving, move.from) + sum_of(1 - side, taken, move.to);
}

// A capture's leaf on a crowded board, worth to the mover (its score from
// White's side for White, negated for Black) its light evaluation told from
// the parent's terms and the few the capture changes, less the piece lost
// where the square was covered: a capture that cannot give check leaves no
// mate. That loss is kept in lost, since should the opponent be left without
// a move, the leaf is a stalemate's 0 less it instead. NO_SCORE for
// promotions, en passant, checks and where the parent's terms cannot be
// read. The board must stay crowded after a capture.
int capture_worth(const Position& pos, LeafParent& parent, const Move& move, int& lost) {
    if (!plain_capture(pos, parent, move)) return NO_SCORE;
    const int kind = kind_of(piece_on(pos, move.from));
    const int from = board_index(move.from), to = board_index(move.to);
    if (quiet_move_may_check(mover_check_lines(parent), kind, from, to)) return NO_SCORE;
    const int base = mover_base(parent);
    if (base == NO_SCORE) return NO_SCORE;
    lost = attacked_by(parent.sets, to, opponent_of(parent.mover)) ? PieceValues[kind] : 0;
    const int victim = kind_of(piece_on(pos, move.to));
    return base + capture_sums_gain(pos, parent, move) +
           light_capture_change(parent.sets, parent.mover, kind, from, to, victim) - lost;
}

// In a build that checks itself, the leaf of a capture passed over is made
// and held to the edge it was passed over by.
void check_capture_passed(const Position& pos, LeafParent& parent, const Move& move, int edge, int ply) {
    if constexpr (SELF_CHECK) {
        const int sign = parent.mover == WHITE ? 1 : -1;
        const int worth = sign * made_leaf(pos, whole_scan(parent, pos), move, g_ply_positions[ply], ply + 1);
        self_check(worth <= edge, "a capture's leaf passed over is worth more than its window");
    }
}

// Where a leaf stands against the window, where that is told without
// scoring it: short of the bound the mover holds, so that it changes nothing
// but the node count, or past the bound the opponent holds, so that it cuts
// the node off whatever it is worth; or its score, told more cheaply than the
// ordinary way.
enum class Reach { UNTOLD, FALLS_SHORT, CUTS_OFF, SCORED };

// A leaf told without being made or scored from its own planes, with its
// score where it was SCORED.
struct Told {
    Reach reach;
    std::int16_t score = 0;
};

// A capture's leaf on a crowded board told from the sums alone, before the
// parent's terms are worked out: it is worth to the mover its sums after the
// capture less the opponent's side-to-move term and the piece lost where the
// square was covered, give or take LIGHT_TERMS_RANGE; or, should the opponent
// be left without a move, a stalemate's 0 less that loss, or a mate where the
// capture may give check. low and high are the window from the mover's side
// (alpha and beta for White, -beta and -alpha for Black). Promotions and en
// passant are left untold. The board must stay crowded after a capture.
Reach capture_reach(const Position& pos, LeafParent& parent, const Move& move, int low, int high) {
    if (!plain_capture(pos, parent, move)) return Reach::UNTOLD;
    const int sums = (parent.mover == WHITE ? 1 : -1) * (parent.scan.score[0] - parent.scan.score[1]) +
                     capture_sums_gain(pos, parent, move);
    // An evaluation past the mate bound would be taken as it stands, without
    // the loss: no board's material comes near it.
    if (std::abs(sums) + SIDE_TO_MOVE_BONUS + LIGHT_TERMS_RANGE >= LEAF_MATE_BOUND) return Reach::UNTOLD;
    // The leaf is worth worth less the loss, give or take the terms: where
    // the loss cannot move it across a bound, the square's guard is not asked.
    const int kind = kind_of(piece_on(pos, move.from));
    const int worth = sums - SIDE_TO_MOVE_BONUS, at_risk = PieceValues[kind];
    const bool may_fall_short = worth - at_risk + LIGHT_TERMS_RANGE <= low;
    const bool may_cut_off = worth - LIGHT_TERMS_RANGE >= high;
    if (!may_fall_short && !may_cut_off) return Reach::UNTOLD;
    const int from = board_index(move.from), to = board_index(move.to);
    const std::uint8_t opponent = opponent_of(parent.mover);
    const int lost = attacked_by(parent.sets, to, opponent) ? at_risk : 0;
    const auto opponent_keeps_move = [&] {
        return keeps_move_after_capture(parent.sets, opponent, parent.kings[opponent == WHITE ? 0 : 1], from, to);
    };
    if (worth - lost + LIGHT_TERMS_RANGE <= low) {
        if (quiet_move_may_check(mover_check_lines(parent), kind, from, to)) return Reach::UNTOLD;
        return -lost <= low || opponent_keeps_move() ? Reach::FALLS_SHORT : Reach::UNTOLD;
    }
    // A mate is worth more to the mover than any bound below it.
    const int mate = MATE_SCORE - MATE_PLY_PENALTY * g_search_depth;
    if (worth - lost - LIGHT_TERMS_RANGE >= high && high <= mate && (-lost >= high || opponent_keeps_move())) {
        return Reach::CUTS_OFF;
    }
    return Reach::UNTOLD;
}

// In a build that checks itself, the leaf of a capture counted without being
// scored is made and held to its bounds from the sums, and to the side of the
// window it was told to stand on.
void check_capture_reach(const Position& pos, LeafParent& parent, const Move& move, Reach reach, int low, int high,
                         int ply) {
    if constexpr (SELF_CHECK) {
        const int sign = parent.mover == WHITE ? 1 : -1;
        const int worth = sign * made_leaf(pos, whole_scan(parent, pos), move, g_ply_positions[ply], ply + 1);
        self_check(reach == Reach::FALLS_SHORT ? worth <= low : worth >= high,
                   "a capture's leaf counted without being scored stands elsewhere in the window");
        std::int16_t sums[2] = {parent.scan.score[0], parent.scan.score[1]};
        move_sums(sums, pos, move);
        const int lost = attacked_by(parent.sets, board_index(move.to), opponent_of(parent.mover))
                             ? PieceValues[kind_of(piece_on(pos, move.from))]
                             : 0;
        const int told = sign * (sums[0] - sums[1]) - SIDE_TO_MOVE_BONUS - lost;
        self_check(std::abs(worth - told) <= LIGHT_TERMS_RANGE || worth == -lost || worth >= LEAF_MATE_BOUND,
                   "a capture's leaf stands farther from its sums than the light terms reach");
    }
}

// A bucket that is filled before it is searched.
bool no_more_moves(MoveList&) { return false; }

// The moves of bucket b in order, with the two index globals telling the ply
// below which move led to it; score_move gives the score of a move searched
// inside the window (alpha, beta) the node has reached, and more_moves, asked
// once the bucket's moves are searched, appends any it has left. True when a
// move cuts the node off. A score_move that can prefetch is told the next
// move of the bucket before each search; one that can pass a move over counts
// it without scoring it where it cannot change the window, cuts the node off
// without scoring it where it would whatever its score, or gives its score
// where it can tell it more cheaply.
template <typename ScoreMove, typename MoreMoves>
bool bucket_cuts_off(int ply, int b, bool white, std::int16_t& alpha, std::int16_t& beta, ScoreMove score_move,
                     MoreMoves more_moves) {
    MoveList& bucket = g_deep_buckets[ply][b];
    g_deep_bucket_index[ply] = b;
    for (int m = 0; m < bucket.count || more_moves(bucket); ++m) {
        g_deep_move_index[ply] = m;
        if constexpr (requires { score_move.prefetch(bucket.entries[m], alpha, beta); }) {
            if (m + 1 < bucket.count) score_move.prefetch(bucket.entries[m + 1], alpha, beta);
        }
        Told told = {Reach::UNTOLD};
        if constexpr (requires { score_move.reach(bucket.entries[m], alpha, beta); }) {
            told = score_move.reach(bucket.entries[m], alpha, beta);
            if (told.reach == Reach::FALLS_SHORT) continue;
            if (told.reach == Reach::CUTS_OFF) return true;
        }
        const std::int16_t s = told.reach == Reach::SCORED ? told.score : score_move(bucket.entries[m], alpha, beta);
        bucket.entries[m].score = s;
        if (score_cuts_off(white, s, alpha, beta)) return true;
    }
    return false;
}

// A leaf parent's quiet moves piece by piece, in the order they are
// generated. A leaf whose worth to the mover cannot pass the bound the mover
// holds (alpha for White, beta for Black) changes nothing but the node count,
// and is counted without being scored: all of a piece's leaves at once where
// each of its moves that may give check is seen not to mate, else those seen
// not to mate. A king's castling, whose rook moves too, is always scored.
// Where the node found its first piece already, piece holds it; where nothing
// can be passed over, the bucket may hold the first moves listed. True when a
// move cuts the node off.
template <typename ScoreMove>
bool quiet_pieces_cut_off(const Position& pos, LeafParent& parent, int ply, std::int16_t& alpha, std::int16_t& beta,
                          QuietPiece& piece, bool piece_found, ScoreMove score_move) {
    const bool white = parent.mover == WHITE;
    MoveList& bucket = g_deep_buckets[ply][DEEP_QUIET_BUCKET];
    g_deep_bucket_index[ply] = DEEP_QUIET_BUCKET;
    // The gains read the piece counts, which the captures' leaves changed.
    g_white_pieces = parent.scan.pieces[0];
    g_black_pieces = parent.scan.pieces[1];
    if (!quiet_base(pos, parent)) {
        // Nothing can be passed over: the moves are listed as the walk goes.
        const auto more_quiet_moves = [](MoveList& listed) { return generate_next_quiet_moves(LEAF_PARENT_WALK, listed); };
        return bucket_cuts_off(ply, DEEP_QUIET_BUCKET, white, alpha, beta,
                               [&](const Move& move, std::int16_t, std::int16_t) { return score_move(move); },
                               more_quiet_moves);
    }
    const bool pawns_together = crowded(parent.scan);
    if (!piece_found && !next_quiet_piece(LEAF_PARENT_WALK, piece, pawns_together)) return false;
    do {
        // Of the pawns that come as one piece, those before the first whose
        // pushes are not seen to fall short are passed over; the others come
        // one by one from the next piece on.
        if (piece.kind == PAWNS_TOGETHER) {
            pass_pawns_falling_short(pos, parent, piece, white ? alpha : -beta, ply);
            continue;
        }
        const bool falls_short = quiet_piece_falls_short(pos, parent, piece, white ? alpha : -beta);
        const SquareSet checks =
            falls_short ? checking_targets(parent.check_lines, piece.kind, piece.from, piece.targets) : 0;
        if (falls_short && !piece.must_list && checks_are_answered(parent, piece, checks)) {
            if constexpr (SELF_CHECK) {
                for (SquareSet targets = piece.targets; targets != 0; targets &= targets - 1) {
                    check_quiet_bound(pos, parent, piece, std::countr_zero(targets), white ? alpha : -beta, ply);
                }
            }
            pass_quiet_piece(LEAF_PARENT_WALK);
            g_search_nodes += square_count(piece.targets);
            continue;
        }
        const int first = bucket.count;
        list_quiet_piece(LEAF_PARENT_WALK, bucket);
        for (int m = first; m < bucket.count; ++m) {
            const Move& move = bucket.entries[m];
            const int to = board_index(move.to);
            const SquareSet arrival = SquareSet{1} << to;
            if (falls_short && (arrival & piece.targets) != 0 &&
                ((arrival & checks) == 0 || check_is_answered(parent, piece, to))) {
                check_quiet_bound(pos, parent, piece, to, white ? alpha : -beta, ply);
                ++g_search_nodes;
                continue;
            }
            g_deep_move_index[ply] = m;
            const std::int16_t s = score_move(move);
            bucket.entries[m].score = s;
            if (score_cuts_off(white, s, alpha, beta)) return true;
        }
    } while (next_quiet_piece(LEAF_PARENT_WALK, piece, pawns_together));
    return false;
}

// The buckets below the quiet one that hold a move, from the lowest.
template <typename ScoreMove>
bool noisy_buckets_cut_off(int ply, bool white, std::int16_t& alpha, std::int16_t& beta, ScoreMove score_move) {
    constexpr std::uint32_t NOISY_BUCKETS = (1u << DEEP_QUIET_BUCKET) - 1;
    for (std::uint32_t filled = g_deep_filled[ply] & NOISY_BUCKETS; filled != 0; filled &= filled - 1) {
        if (bucket_cuts_off(ply, std::countr_zero(filled), white, alpha, beta, score_move, no_more_moves)) return true;
    }
    return false;
}

// The node's moves bucket by bucket.
template <typename ScoreMove>
std::int16_t search_buckets(int ply, bool white, std::int16_t alpha, std::int16_t beta, ScoreMove score_move) {
    if (noisy_buckets_cut_off(ply, white, alpha, beta, score_move) ||
        bucket_cuts_off(ply, DEEP_QUIET_BUCKET, white, alpha, beta, score_move, no_more_moves)) {
        return node_cutoff_score(white, alpha, beta);
    }
    return node_final_score(white, alpha, beta);
}

// A node whose children are leaves, each scored from this node's planes
// where that can be done, without being made.
std::int16_t search_leaf_parent(const Position* pos, int ply, std::int16_t alpha, std::int16_t beta) {
    LeafParent parent = leaf_parent(*pos, ply);
    Position& work = g_ply_positions[ply];
    return search_buckets(ply, white_to_move(*pos), alpha, beta,
                          [&](const Move& move, std::int16_t, std::int16_t) __attribute__((always_inline)) {
                              return score_leaf(*pos, parent, move, work, ply + 1);
                          });
}

// A node in stages: its captures and promotions are dealt and searched first,
// and its quiet moves, which come last in the order the generator gives them,
// are walked piece by piece only while none has cut the node off. Most nodes
// are cut off before their last piece is walked. The walk number keeps apart
// the nodes that are in stages at the same time. NO_SCORE where the stages
// cannot stand in for the whole list; nothing is searched then.
template <typename ScoreMove>
int search_in_stages(const Position* pos, int ply, std::int16_t alpha, std::int16_t beta, int walk,
                     const PieceSets& sets, bool (*deal)(std::int16_t), ScoreMove score_move) {
    MoveList& noisy = g_ply_moves[ply];
    MoveList& quiet = g_deep_buckets[ply][DEEP_QUIET_BUCKET];
    if (!generate_noisy_moves(walk, *pos, sets, noisy)) return NO_SCORE;
    const bool white = white_to_move(*pos);
    const auto more_quiet_moves = [walk](MoveList& bucket) { return generate_next_quiet_moves(walk, bucket); };
    quiet.count = 0;
    if (noisy.count == 0 && !more_quiet_moves(quiet)) return no_move_score(noisy.in_check != 0, white, ply);
    g_ply_positions[ply] = *pos;
    if (!deal(static_cast<std::int16_t>(ply))) return NO_SCORE;
    if (noisy_buckets_cut_off(ply, white, alpha, beta, score_move) ||
        bucket_cuts_off(ply, DEEP_QUIET_BUCKET, white, alpha, beta, score_move, more_quiet_moves)) {
        return node_cutoff_score(white, alpha, beta);
    }
    return node_final_score(white, alpha, beta);
}

// A node above the leaves in stages, each child searched on its own with
// the node's planes handed down.
int children_in_stages(const Position* pos, int ply, std::int16_t alpha, std::int16_t beta, int walk,
                       bool (*deal)(std::int16_t)) {
    const ChildPlanes planes = child_planes(*pos, ply);
    return search_in_stages(pos, ply, alpha, beta, walk, planes.sets, deal, ChildSearch{pos, planes, ply});
}

// Whether the leaves after the captures take the light evaluation, the
// board staying crowded with a piece fewer.
bool crowded_after_capture(const LeafParent& parent) {
    return parent.scan.pieces[0] + parent.scan.pieces[1] - 1 > FULL_EVAL_MAX_PIECES;
}

// The captures and promotions of a leaf parent in stages. Where the board
// stays crowded after a capture, a capture whose leaf is told from the sums
// to fall short of the window or to cut the node off is counted without being
// scored. Of the others the first is scored whatever it is worth: it cuts the
// node off often, and then the parent's terms are not needed. After it, a
// capture whose leaf the parent's terms tell is counted where it falls short
// of the window, else scored from them. On a thinner board every leaf is
// scored from its own planes.
struct NoisyLeaves {
    const Position& pos;
    LeafParent& parent;
    Position& work;
    int ply;
    bool crowded;  // whether the board stays crowded after a capture
    std::int16_t operator()(const Move& move, std::int16_t, std::int16_t) const __attribute__((always_inline)) {
        return score_leaf(pos, parent, move, work, ply + 1);
    }
    Told reach(const Move& move, std::int16_t alpha, std::int16_t beta) const {
        if (!crowded) return {Reach::UNTOLD};
        const bool white = parent.mover == WHITE;
        const int low = white ? alpha : -beta, high = white ? beta : -alpha;
        if (const Reach told = capture_reach(pos, parent, move, low, high); told != Reach::UNTOLD) {
            check_capture_reach(pos, parent, move, told, low, high, ply);
            ++g_search_nodes;
            return {told};
        }
        if (!parent.noisy_scored) {
            parent.noisy_scored = true;
            return {Reach::UNTOLD};
        }
        return told_from_terms(move, low);
    }
    // After the first, a capture's leaf told from the parent's terms: counted
    // where it falls short of low, else scored where the opponent keeps a move.
    Told told_from_terms(const Move& move, int low) const {
        int lost = 0;
        const int worth = capture_worth(pos, parent, move, lost);
        if (worth == NO_SCORE) return {Reach::UNTOLD};
        if (worth <= low && -lost <= low) {
            check_capture_passed(pos, parent, move, low, ply);
            ++g_search_nodes;
            return {Reach::FALLS_SHORT};
        }
        const std::uint8_t opponent = opponent_of(parent.mover);
        const Square king = parent.kings[opponent == WHITE ? 0 : 1];
        if (!keeps_move_after_capture(parent.sets, opponent, king, board_index(move.from), board_index(move.to))) {
            return {Reach::UNTOLD};
        }
        ++g_search_nodes;
        const auto score = static_cast<std::int16_t>(parent.mover == WHITE ? worth : -worth);
        return {Reach::SCORED, checked_leaf(score, pos, parent, move, work, ply + 1)};
    }
};

// A leaf parent in stages, its quiet moves taken piece by piece. NO_SCORE
// where the stages cannot stand in for the whole list; nothing is searched
// then.
int search_staged_leaf_parent(const Position* pos, int ply, std::int16_t alpha, std::int16_t beta) {
    LeafParent parent = leaf_parent(*pos, ply);
    MoveList& noisy = g_ply_moves[ply];
    if (!generate_noisy_moves(LEAF_PARENT_WALK, *pos, parent.sets, noisy)) return NO_SCORE;
    const bool white = white_to_move(*pos);
    // Without captures or promotions, the first quiet moves tell whether the
    // side to move has a move at all: the first piece's, or where none can be
    // passed over, the first listed.
    QuietPiece piece;
    bool piece_found = false;
    MoveList& quiet = g_deep_buckets[ply][DEEP_QUIET_BUCKET];
    quiet.count = 0;
    if (noisy.count == 0) {
        const bool any = quiet_base(*pos, parent)
                             ? (piece_found = next_quiet_piece(LEAF_PARENT_WALK, piece, crowded(parent.scan)))
                                                  : generate_next_quiet_moves(LEAF_PARENT_WALK, quiet);
        if (!any) return no_move_score(noisy.in_check != 0, white, ply);
    }
    if (!order_noisy_moves_deep(static_cast<std::int16_t>(ply), *pos)) return NO_SCORE;
    Position& work = g_ply_positions[ply];
    const auto score_move = [&](const Move& move) __attribute__((always_inline)) {
        return score_leaf(*pos, parent, move, work, ply + 1);
    };
    const NoisyLeaves noisy_leaves = {*pos, parent, work, ply, crowded_after_capture(parent)};
    if (noisy_buckets_cut_off(ply, white, alpha, beta, noisy_leaves) ||
        quiet_pieces_cut_off(*pos, parent, ply, alpha, beta, piece, piece_found, score_move)) {
        return node_cutoff_score(white, alpha, beta);
    }
    return node_final_score(white, alpha, beta);
}

// The node's moves and its working copy as start_node sets them up for
// order_moves_deep, with the moves generated straight into the buckets: the
// quiet ones into theirs, the others into the ply's list and dealt from there.
std::optional<std::int16_t> start_deep_node(const Position* pos, int ply) {
    MoveList& noisy = g_ply_moves[ply];
    MoveList* buckets = g_deep_buckets[ply];
    generate_split_moves(*pos, noisy, buckets[DEEP_QUIET_BUCKET]);
    if (noisy.count + buckets[DEEP_QUIET_BUCKET].count == 0) {
        return no_move_score(noisy.mated != 0, white_to_move(*pos), ply);
    }
    g_ply_positions[ply] = *pos;
    if (!order_noisy_moves_deep(static_cast<std::int16_t>(ply), *pos)) return start_node(pos, ply, order_moves_deep);
    if constexpr (SELF_CHECK) {
        DeepBucketSet split;
        std::memcpy(split, buckets, sizeof split);
        start_node(pos, ply, order_moves_deep);
        for (int b = 0; b < DEEP_BUCKETS; ++b) {
            self_check(split[b].count == buckets[b].count &&
                           std::memcmp(split[b].entries, buckets[b].entries, sizeof(Move) * split[b].count) == 0,
                       "a bucket of the split generation differs from the whole list's");
        }
    }
    return std::nullopt;
}

// Ply 5's dealing, which a build that checks itself compares with the quick
// ordering of the whole list: read bucket by bucket, the captures and
// promotions come in its order, and its next move is a quiet one.
bool deal_ply5(std::int16_t ply) {
    if (!order_noisy_moves_quick(ply)) return false;
    if constexpr (SELF_CHECK) {
        MoveList& list = g_ply_moves[ply];
        generate_legal_moves(g_ply_positions[ply], list);
        order_moves_quick(ply);
        int next = 0;
        bool same = true;
        for (int b = 0; b < DEEP_QUIET_BUCKET; ++b) {
            const MoveList& bucket = g_deep_buckets[ply][b];
            for (int m = 0; m < bucket.count && same; ++m, ++next) {
                same = next < list.count && std::memcmp(&bucket.entries[m], &list.entries[next], sizeof(Move)) == 0;
            }
        }
        const bool quiet_next = next == list.count || (list.entries[next].captured_slot == NO_CAPTURE &&
                                                       list.entries[next].promotion == 0);
        self_check(same && quiet_next, "ply 5's captures dealt in stages differ from the quick ordering");
    }
    return true;
}

}  // namespace

void count_pieces(const Position& pos) {
    g_white_pieces = occupied_slots(pos.white_list);
    g_black_pieces = occupied_slots(pos.black_list);
}

int search_ply5_in_stages(const Position* pos, int ply, std::int16_t alpha, std::int16_t beta) {
    // Only above the deep plies: a leaf straight below would read the bucket
    // globals of its parent's ply.
    if (ply + 1 >= g_search_depth) return NO_SCORE;
    return children_in_stages(pos, ply, alpha, beta, PLY5_WALK, deal_ply5);
}

namespace {

// The dealing of the deep ply just above the leaf parents, which a build
// that checks itself compares with the deep ordering of the whole list: its
// buckets of captures and promotions come out the same.
bool deal_above_leaf_parents(std::int16_t ply) {
    if (!order_noisy_moves_deep(ply, g_ply_positions[ply])) return false;
    if constexpr (SELF_CHECK) {
        DeepBucketSet dealt;
        std::memcpy(dealt, g_deep_buckets[ply], sizeof dealt);
        const std::uint32_t filled = g_deep_filled[ply];
        MoveList& list = g_ply_moves[ply];
        const MoveList noisy = list;
        generate_legal_moves(g_ply_positions[ply], list);
        order_moves_deep(ply);
        bool same = true;
        for (int b = 0; b < DEEP_QUIET_BUCKET; ++b) {
            same = same && dealt[b].count == g_deep_buckets[ply][b].count &&
                   std::memcmp(dealt[b].entries, g_deep_buckets[ply][b].entries, sizeof(Move) * dealt[b].count) == 0;
        }
        self_check(same, "the captures dealt in stages above the leaf parents differ from the deep ordering");
        // The buckets are put back as the stages dealt them: the quiet one
        // is filled as the walk goes.
        std::memcpy(g_deep_buckets[ply], dealt, sizeof dealt);
        g_deep_filled[ply] = filled;
        list = noisy;
    }
    return true;
}

// A deep node whose children are leaf parents, in stages where it can be:
// most of them are cut off by one of their first moves.
int search_above_leaf_parents(const Position* pos, int ply, std::int16_t alpha, std::int16_t beta) {
    return children_in_stages(pos, ply, alpha, beta, ABOVE_LEAF_PARENTS_WALK, deal_above_leaf_parents);
}

// The node procedure with its moves taken bucket by bucket; the two index
// globals tell the leaf below which move led to it.
std::int16_t search_deep_node(const Position* pos, int ply, std::int16_t alpha, std::int16_t beta) {
    const bool children_are_leaves = ply + 1 >= g_search_depth;
    if (children_are_leaves) {
        const int s = search_staged_leaf_parent(pos, ply, alpha, beta);
        if (s != NO_SCORE) return static_cast<std::int16_t>(s);
    } else if (ply + 2 == g_search_depth) {
        const int s = search_above_leaf_parents(pos, ply, alpha, beta);
        if (s != NO_SCORE) return static_cast<std::int16_t>(s);
    }
    if (const std::optional<std::int16_t> no_move = start_deep_node(pos, ply)) return *no_move;
    if (children_are_leaves) return search_leaf_parent(pos, ply, alpha, beta);
    const ChildPlanes planes = child_planes(*pos, ply);
    return search_buckets(ply, white_to_move(*pos), alpha, beta, ChildSearch{pos, planes, ply});
}

}  // namespace

// A node met before in this search, with the same window, is remembered;
// what its parent handed down for it is then left unread.
std::int16_t search_deep(const Position* pos, int ply, std::int16_t alpha, std::int16_t beta) {
    if (ply >= g_search_depth) return evaluate_leaf(*pos, ply, scan_light(*pos), mover_in_check(*pos));
    if (ply + 1 >= g_search_depth) return search_deep_node(pos, ply, alpha, beta);
    return remembered_search(pos, ply, alpha, beta, search_deep_node, [ply] { g_handed_down[ply].ready = false; });
}
