#include "search/ordering.h"

#include <bit>
#include <cstring>
#include <optional>

#include "board/attack_sets.h"
#include "board/leaf_planes.h"
#include "board/make_move.h"
#include "board/self_check.h"
#include "board/slider_reach.h"
#include "eval/evaluate_full.h"
#include "search/node.h"

Position g_order_position;
std::uint32_t g_deep_filled[MAX_PLY] = {};

namespace {

// Bucket of a capture, indexed by attacker kind * 7 + victim kind. Victims come
// queen, rook, minor, pawn; for one victim the cheapest attacker first, a king
// counting like a pawn (it can only take what is undefended) and a bishop like
// a knight.
constexpr std::uint8_t CAPTURE_BUCKET[49] = {
    //  -  K   Q   R   B   N   P    victim
    0, 0, 0, 0, 0, 0, 0,           // (no attacker)
    0, 0, 1, 6, 10, 10, 14,        // king
    0, 0, 5, 9, 13, 13, 17,        // queen
    0, 0, 3, 8, 12, 12, 16,        // rook
    0, 0, 4, 7, 11, 11, 15,        // bishop
    0, 0, 4, 7, 11, 11, 15,        // knight
    0, 0, 1, 6, 10, 10, 14,        // pawn
};

constexpr int CHECK_BUCKET = 0;
constexpr int QUEEN_PROMOTION_BUCKET = 2;
constexpr int UNDER_PROMOTION_BUCKET = 10;
constexpr int QUEEN_ESCAPE_BUCKET = 18;
constexpr int QUEEN_THREAT_BUCKET = 19;
constexpr int ROOK_ESCAPE_BUCKET = 20;
constexpr int ROOK_THREAT_BUCKET = 21;
constexpr int MINOR_ESCAPE_BUCKET = 22;
constexpr int MINOR_THREAT_BUCKET = 23;
constexpr int OTHER_BUCKET = 24;
constexpr int FULL_BUCKET_COUNT = 25;
constexpr int QUICK_BUCKET_COUNT = DEEP_BUCKETS;

constexpr int MAX_RECORDED_MINORS = 4;
constexpr int MAX_RECORDED_ROOKS = 2;

// What the quiet moves of a node are judged against: the enemy pieces worth
// attacking and the own pieces already under attack.
struct ThreatRecord {
    Square enemy_minors[MAX_RECORDED_MINORS];
    int enemy_minor_count;
    Square enemy_rooks[MAX_RECORDED_ROOKS];
    int enemy_rook_count;
    Square enemy_queen;  // NO_SQUARE when the enemy has none
    Square attacked_minors[MAX_RECORDED_MINORS];
    int attacked_minor_count;
    bool own_rook_attacked;
    Square attacked_rook;
    bool own_queen_attacked;
};

// The node's sets, from which every attack question of the ordering is asked:
// the moves are classified without being made.
struct NodeSets {
    PieceSets sets;
    std::uint8_t mover;
    Square enemy_king;
    bool enemy_attacks(Square s) const { return attacked_by(sets, board_index(s), opponent_of(mover)); }
};

NodeSets node_sets(const Position& pos) {
    const bool white = white_to_move(pos);
    return {read_piece_sets(pos), side_to_move(pos),
            white ? pos.black_list[pos.black_king_slot] : pos.white_list[pos.white_king_slot]};
}

const Square* own_list(const Position& pos) { return white_to_move(pos) ? pos.white_list : pos.black_list; }
const Square* enemy_list(const Position& pos) { return white_to_move(pos) ? pos.black_list : pos.white_list; }

// An enemy piece the moves are judged against: whether the mover attacks it
// before any move, and its near squares, those a queen or a knight on it
// would reach. A move that neither leaves nor enters one of them starts and
// ends no attack on it: a piece that attacks it stands on one, a line to it
// opens only when its first piece leaves, and closes only when a piece
// enters the free stretch of it.
struct Target {
    Square square;
    SquareSet near;
    bool attacked;
};

Target watch(const NodeSets& node, Square s) {
    const int index = board_index(s);
    return {s, queen_reach(index, node.sets.white | node.sets.black) | ATTACK_SETS.knight[index],
            attacked_by(node.sets, index, node.mover)};
}

// The enemy king and the pieces the record holds, watched.
struct Targets {
    Target king;
    Target queen;
    Target rooks[MAX_RECORDED_ROOKS];
    Target minors[MAX_RECORDED_MINORS];
};

Targets watch_targets(const NodeSets& node, const ThreatRecord& threats) {
    Targets targets = {};
    targets.king = watch(node, node.enemy_king);
    if (threats.enemy_queen != NO_SQUARE) targets.queen = watch(node, threats.enemy_queen);
    for (int i = 0; i < threats.enemy_rook_count; ++i) targets.rooks[i] = watch(node, threats.enemy_rooks[i]);
    for (int i = 0; i < threats.enemy_minor_count; ++i) targets.minors[i] = watch(node, threats.enemy_minors[i]);
    return targets;
}

// What the mover attacks after one of its moves, target by target. A target
// whose near squares the move leaves alone is attacked as before; castling,
// whose rook moves too, and en passant, which takes a pawn off a third
// square, are asked of the sets after the move, worked out once, like a move
// that comes near.
class MoveAttacks {
  public:
    MoveAttacks(const NodeSets& node, const Position& pos, const Move& move)
        : node_(node), pos_(pos), move_(move), touched_(bit_of(move.from) | bit_of(move.to)) {
        const int kind = kind_of(piece_on(pos, move.from));
        const int step = board_index(move.to) - board_index(move.from);
        const bool castles = kind == KING && (step == 16 || step == -16);
        const bool en_passant = move.captured_slot != NO_CAPTURE && enemy_list(pos)[move.captured_slot] != move.to;
        plain_ = !castles && !en_passant;
    }

    bool mover_attacks(const Target& target) {
        if (plain_ && (target.near & touched_) == 0) {
            if constexpr (SELF_CHECK) {
                self_check(attacked_after(target.square) == target.attacked,
                           "a move that came near no target changed what the mover attacks");
            }
            return target.attacked;
        }
        return attacked_after(target.square);
    }

  private:
    bool attacked_after(Square s) {
        if (!after_) after_ = sets_after_move(node_.sets, pos_, move_);
        return attacked_by(*after_, board_index(s), node_.mover);
    }

    const NodeSets& node_;
    const Position& pos_;
    const Move& move_;
    SquareSet touched_;
    bool plain_;
    std::optional<PieceSets> after_;
};

bool is_minor(int kind) { return kind == BISHOP || kind == KNIGHT; }

void record_enemy_piece(const Position& pos, Square s, ThreatRecord& threats) {
    const int kind = kind_of(piece_on(pos, s));
    if (is_minor(kind) && threats.enemy_minor_count < MAX_RECORDED_MINORS) {
        threats.enemy_minors[threats.enemy_minor_count++] = s;
    } else if (kind == ROOK && threats.enemy_rook_count < MAX_RECORDED_ROOKS) {
        threats.enemy_rooks[threats.enemy_rook_count++] = s;
    } else if (kind == QUEEN) {
        threats.enemy_queen = s;
    }
}

// Only the last rook and the last queen of the list decide whether "the" rook
// or queen is attacked; a rook found attacked earlier keeps its square.
void record_own_piece(const Position& pos, const NodeSets& node, Square s, ThreatRecord& threats) {
    const int kind = kind_of(piece_on(pos, s));
    if (is_minor(kind)) {
        if (threats.attacked_minor_count < MAX_RECORDED_MINORS && node.enemy_attacks(s)) {
            threats.attacked_minors[threats.attacked_minor_count++] = s;
        }
    } else if (kind == ROOK) {
        threats.own_rook_attacked = node.enemy_attacks(s);
        if (threats.own_rook_attacked) threats.attacked_rook = s;
    } else if (kind == QUEEN) {
        threats.own_queen_attacked = node.enemy_attacks(s);
    }
}

ThreatRecord build_threat_record(const Position& pos, const NodeSets& node) {
    ThreatRecord threats{};
    threats.enemy_queen = NO_SQUARE;
    threats.attacked_rook = NO_SQUARE;
    const Square* enemy = enemy_list(pos);
    const Square* own = own_list(pos);
    for (int k = 0; k < 16; ++k) {
        if (enemy[k] != NO_SQUARE) record_enemy_piece(pos, enemy[k], threats);
        if (own[k] != NO_SQUARE) record_own_piece(pos, node, own[k], threats);
    }
    return threats;
}

// Kind of the piece a capture takes, read where the enemy's list says it
// stands (for en passant that is not the destination); 0 for an empty square.
int victim_kind(const Position& pos, const Move& move) {
    return kind_of(piece_on(pos, enemy_list(pos)[move.captured_slot]));
}

int capture_bucket(int attacker, int victim) { return CAPTURE_BUCKET[attacker * 7 + victim]; }

bool any_attacked(MoveAttacks& after, const Target* targets, int count) {
    for (int i = 0; i < count; ++i) {
        if (after.mover_attacks(targets[i])) return true;
    }
    return false;
}

// Quiet moves once check, promotion and capture have been ruled out, judged
// by what the mover attacks once the move is made.
int quiet_bucket(const Position& pos, const NodeSets& node, MoveAttacks& after, const ThreatRecord& threats,
                 const Targets& targets, Move& move, int attacker, bool at_root) {
    if (threats.enemy_queen != NO_SQUARE && after.mover_attacks(targets.queen)) return QUEEN_THREAT_BUCKET;
    if (threats.own_queen_attacked && attacker == QUEEN && !node.enemy_attacks(move.to)) return QUEEN_ESCAPE_BUCKET;
    if (any_attacked(after, targets.rooks, threats.enemy_rook_count)) return ROOK_THREAT_BUCKET;
    if (threats.own_rook_attacked && move.from == threats.attacked_rook && !node.enemy_attacks(move.to)) {
        return ROOK_ESCAPE_BUCKET;
    }
    if (threats.enemy_minor_count > 0) {
        return any_attacked(after, targets.minors, threats.enemy_minor_count) ? MINOR_THREAT_BUCKET : OTHER_BUCKET;
    }
    if (threats.attacked_minor_count == 0) {
        // Nothing to threaten and nothing to save: at the root the static
        // value after the move is the best guess at its worth.
        if (at_root) {
            g_order_position = pos;
            make_move(move, g_order_position);
            move.score = evaluate_full(g_order_position);
        }
        return OTHER_BUCKET;
    }
    const bool moves_last_attacked_minor = move.from == threats.attacked_minors[threats.attacked_minor_count - 1];
    return moves_last_attacked_minor && !node.enemy_attacks(move.to) ? MINOR_ESCAPE_BUCKET : OTHER_BUCKET;
}

// Given instead of a bucket to a move that is judged with the quiet moves,
// after the checks, promotions and captures have been told apart.
constexpr int JUDGED_LATER = -1;

// The bucket of a check, a promotion or the capture of a piece: the moves
// that come before every quiet move. JUDGED_LATER for the others, which
// quiet_or_other_bucket tells apart.
int first_bucket(const Position& pos, MoveAttacks& after, const Target& king, const Move& move) {
    if (after.mover_attacks(king)) return CHECK_BUCKET;
    if (move.promotion != 0) return move.promotion == QUEEN ? QUEEN_PROMOTION_BUCKET : UNDER_PROMOTION_BUCKET;
    if (move.captured_slot != NO_CAPTURE) {
        const int victim = victim_kind(pos, move);
        if (victim != NO_KIND) return capture_bucket(kind_of(piece_on(pos, move.from)), victim);
    }
    return JUDGED_LATER;
}

// The bucket of a move that first_bucket left: a quiet move by what it
// threatens or saves, a capture that takes no piece last.
int quiet_or_other_bucket(const Position& pos, const NodeSets& node, MoveAttacks& after, const ThreatRecord& threats,
                          const Targets& targets, Move& move, bool at_root) {
    if (move.captured_slot != NO_CAPTURE) return OTHER_BUCKET;
    return quiet_bucket(pos, node, after, threats, targets, move, kind_of(piece_on(pos, move.from)), at_root);
}

int full_bucket(const Position& pos, const NodeSets& node, const ThreatRecord& threats, const Targets& targets,
                Move& move, bool at_root) {
    MoveAttacks after(node, pos, move);
    const int first = first_bucket(pos, after, targets.king, move);
    return first != JUDGED_LATER ? first : quiet_or_other_bucket(pos, node, after, threats, targets, move, at_root);
}

// The bucket of a move by what the move record and two board squares tell:
// promotions and captures by attacker and victim, everything else last.
int quick_bucket(const Position& pos, const Move& move, int under_promotion_bucket) {
    if (move.promotion != 0) return move.promotion == QUEEN ? QUEEN_PROMOTION_BUCKET : under_promotion_bucket;
    if (move.captured_slot == NO_CAPTURE) return DEEP_QUIET_BUCKET;
    const int victim = victim_kind(pos, move);
    return victim == NO_KIND ? DEEP_QUIET_BUCKET : capture_bucket(kind_of(piece_on(pos, move.from)), victim);
}

void empty_buckets(MoveList* buckets, int bucket_count) {
    for (int b = 0; b < bucket_count; ++b) buckets[b].count = 0;
}

void append(MoveList& bucket, const Move& move) { bucket.entries[bucket.count++] = move; }

// Every move went into exactly one bucket, so the buckets refill the list
// from next on.
void write_back(Move* next, const MoveList* buckets, int bucket_count) {
    for (int b = 0; b < bucket_count; ++b) {
        std::memcpy(next, buckets[b].entries, sizeof(Move) * buckets[b].count);
        next += buckets[b].count;
    }
}

// A stable insertion sort: moves of equal score keep the generator's order, so
// the engine's choice among them does not depend on the library's sort.
void sort_bucket(MoveList& bucket, int (*compare)(const void*, const void*)) {
    for (int i = 1; i < bucket.count; ++i) {
        const Move moving = bucket.entries[i];
        int j = i;
        for (; j > 0 && compare(&moving, &bucket.entries[j - 1]) < 0; --j) bucket.entries[j] = bucket.entries[j - 1];
        bucket.entries[j] = moving;
    }
}

// Deals the ply's list, of the board pos, into the deep buckets below Limit
// and sets their counts; false, part way, at a move whose bucket is not below
// Limit. Deep in the tree any promotion is searched as early as a queen's:
// the under-promotions share its bucket; ply 5 gives them theirs.
// The counts are kept here while the moves are dealt, so that storing a move
// does not make the compiler reload them. A bucket left out of the ply's mask
// always has a count of 0: only the buckets the last dealing filled need to be
// emptied, and only those this one fills get a count. The quiet bucket, which
// the split generation fills too, is always emptied when it is dealt into.
template <int Limit, int UnderPromotionBucket = QUEEN_PROMOTION_BUCKET>
bool deal_deep(std::int16_t ply, const Position& pos) {
    const MoveList& list = g_ply_moves[ply];
    MoveList* buckets = g_deep_buckets[ply];
    std::uint16_t counts[Limit] = {};
    std::uint32_t filled = 0;
    for (int i = 0; i < list.count; ++i) {
        const int b = quick_bucket(pos, list.entries[i], UnderPromotionBucket);
        if (b >= Limit) return false;
        buckets[b].entries[counts[b]++] = list.entries[i];
        filled |= 1u << b;
    }
    constexpr std::uint32_t DEALT = (1u << Limit) - 1;
    constexpr std::uint32_t QUIET = Limit > DEEP_QUIET_BUCKET ? 1u << DEEP_QUIET_BUCKET : 0;
    // The buckets to empty have a count of 0 here: one loop sets them and
    // the filled ones alike.
    for (std::uint32_t touched = ((g_deep_filled[ply] | QUIET) & DEALT) | filled; touched != 0;
         touched &= touched - 1) {
        const int b = std::countr_zero(touched);
        buckets[b].count = counts[b];
    }
    g_deep_filled[ply] = (g_deep_filled[ply] & ~DEALT) | filled;
    return true;
}

void order_full(std::int16_t ply, bool at_root) {
    const Position& pos = g_ply_positions[ply];
    MoveList& list = g_ply_moves[ply];
    const NodeSets node = node_sets(pos);
    const ThreatRecord threats = build_threat_record(pos, node);
    const Targets targets = watch_targets(node, threats);
    empty_buckets(g_order_buckets, FULL_BUCKET_COUNT);
    for (int i = 0; i < list.count; ++i) {
        Move& move = list.entries[i];
        append(g_order_buckets[full_bucket(pos, node, threats, targets, move, at_root)], move);
    }
    if (at_root) sort_bucket(g_order_buckets[OTHER_BUCKET], white_to_move(pos) ? compare_score_desc : compare_score_asc);
    write_back(list.entries, g_order_buckets, FULL_BUCKET_COUNT);
}

// A node ordered in two steps, kept from the first step to the second: its
// sets and enemy king, from which the first tells the checks, and where the
// moves judged later start in its list. What they are judged by is worked
// out in the second step, which a node cut off before does not reach.
struct TwoStepNode {
    NodeSets node;
    Target king;
    int later;
    // In a build that checks itself, the node's list as order_full orders
    // it, which each step's part is held to.
    MoveList whole;
};

TwoStepNode g_two_step_nodes[MAX_PLY];

void check_two_step_part(std::int16_t ply, int from, int to) {
    if constexpr (SELF_CHECK) {
        const Move* ordered = g_ply_moves[ply].entries + from;
        const Move* whole = g_two_step_nodes[ply].whole.entries + from;
        self_check(std::memcmp(ordered, whole, sizeof(Move) * (to - from)) == 0,
                   "a node ordered in two steps differs from its whole ordering");
    }
}

}  // namespace

void order_moves_root(std::int16_t ply) { order_full(ply, true); }

void order_moves_full(std::int16_t ply) { order_full(ply, false); }

void order_moves_full_first(std::int16_t ply) {
    const Position& pos = g_ply_positions[ply];
    MoveList& list = g_ply_moves[ply];
    if constexpr (SELF_CHECK) {
        const MoveList generated = list;
        order_full(ply, false);
        g_two_step_nodes[ply].whole = list;
        list = generated;
    }
    TwoStepNode& two_step = g_two_step_nodes[ply];
    two_step.node = node_sets(pos);
    two_step.king = watch(two_step.node, two_step.node.enemy_king);
    // The moves judged later wait in the first quiet bucket, in the order
    // they were generated, and come back after the others.
    constexpr int WAITING = QUEEN_ESCAPE_BUCKET;
    empty_buckets(g_order_buckets, WAITING + 1);
    for (int i = 0; i < list.count; ++i) {
        const Move& move = list.entries[i];
        MoveAttacks after(two_step.node, pos, move);
        const int first = first_bucket(pos, after, two_step.king, move);
        append(g_order_buckets[first != JUDGED_LATER ? first : WAITING], move);
    }
    write_back(list.entries, g_order_buckets, WAITING + 1);
    two_step.later = list.count - g_order_buckets[WAITING].count;
    check_two_step_part(ply, 0, two_step.later);
}

int full_order_later_moves(std::int16_t ply) { return g_two_step_nodes[ply].later; }

void order_moves_full_later(std::int16_t ply) {
    const Position& pos = g_ply_positions[ply];
    MoveList& list = g_ply_moves[ply];
    const TwoStepNode& two_step = g_two_step_nodes[ply];
    const ThreatRecord threats = build_threat_record(pos, two_step.node);
    const Targets targets = watch_targets(two_step.node, threats);
    empty_buckets(g_order_buckets + QUEEN_ESCAPE_BUCKET, FULL_BUCKET_COUNT - QUEEN_ESCAPE_BUCKET);
    for (int i = two_step.later; i < list.count; ++i) {
        Move& move = list.entries[i];
        MoveAttacks after(two_step.node, pos, move);
        const int b = quiet_or_other_bucket(pos, two_step.node, after, threats, targets, move, false);
        append(g_order_buckets[b], move);
    }
    write_back(list.entries + two_step.later, g_order_buckets + QUEEN_ESCAPE_BUCKET,
               FULL_BUCKET_COUNT - QUEEN_ESCAPE_BUCKET);
    check_two_step_part(ply, two_step.later, list.count);
}

void order_moves_quick(std::int16_t ply) {
    const Position& pos = g_ply_positions[ply];
    MoveList& list = g_ply_moves[ply];
    empty_buckets(g_order_buckets, QUICK_BUCKET_COUNT);
    for (int i = 0; i < list.count; ++i) {
        append(g_order_buckets[quick_bucket(pos, list.entries[i], UNDER_PROMOTION_BUCKET)], list.entries[i]);
    }
    write_back(list.entries, g_order_buckets, QUICK_BUCKET_COUNT);
}

bool order_split_moves_quick(std::int16_t ply) {
    const Position& pos = g_ply_positions[ply];
    MoveList& list = g_ply_moves[ply];
    empty_buckets(g_order_buckets, DEEP_QUIET_BUCKET);
    for (int i = 0; i < list.count; ++i) {
        const int b = quick_bucket(pos, list.entries[i], UNDER_PROMOTION_BUCKET);
        if (b == DEEP_QUIET_BUCKET) return false;
        append(g_order_buckets[b], list.entries[i]);
    }
    list.count = static_cast<std::uint16_t>(list.count + g_order_buckets[DEEP_QUIET_BUCKET].count);
    write_back(list.entries, g_order_buckets, QUICK_BUCKET_COUNT);
    return true;
}

void order_moves_deep(std::int16_t ply) { deal_deep<DEEP_BUCKETS>(ply, g_ply_positions[ply]); }

bool order_noisy_moves_deep(std::int16_t ply, const Position& pos) { return deal_deep<DEEP_QUIET_BUCKET>(ply, pos); }

bool order_noisy_moves_quick(std::int16_t ply) {
    return deal_deep<DEEP_QUIET_BUCKET, UNDER_PROMOTION_BUCKET>(ply, g_ply_positions[ply]);
}

int compare_score_desc(const void* a, const void* b) {
    return static_cast<const Move*>(b)->score - static_cast<const Move*>(a)->score;
}

int compare_score_asc(const void* a, const void* b) {
    return static_cast<const Move*>(a)->score - static_cast<const Move*>(b)->score;
}
