#include "board/move_tables.h"

#include <new>

MoveTables* g_move_tables = nullptr;

namespace {

struct Step {
    int file_step;
    int rank_step;
};

// The eight directions by slot; slot 0 stands for the knight and has no single step.
constexpr Step SLOT_STEPS[RAY_SLOTS] = {{0, 0},   {-1, -1}, {-1, 0},  {-1, +1}, {0, +1},
                                        {+1, +1}, {+1, 0},  {+1, -1}, {0, -1}};

// Knight jumps in the order the generator lists them.
constexpr Step KNIGHT_JUMPS[8] = {{-1, -2}, {-1, +2}, {+1, -2}, {+1, +2}, {-2, -1}, {-2, +1}, {+2, -1}, {+2, +1}};

constexpr int WHITE_PUSH_SLOT = 4, BLACK_PUSH_SLOT = 8;

// Squares a slider reaches along a slot before it leaves the board.
int slide_count(Square from, int slot) {
    int count = 0;
    for (Square s = offset_square(from, SLOT_STEPS[slot].file_step, SLOT_STEPS[slot].rank_step); s != NO_SQUARE;
         s = offset_square(s, SLOT_STEPS[slot].file_step, SLOT_STEPS[slot].rank_step)) {
        ++count;
    }
    return count;
}

bool slides_along(int table, int slot) {
    if (table == QUEEN_TABLE) return slot != 0;
    if (table == ROOK_TABLE) return slot != 0 && is_orthogonal_slot(slot);
    if (table == BISHOP_TABLE) return slot != 0 && !is_orthogonal_slot(slot);
    return false;
}

// The e-file squares of the back ranks carry the castling step as a second king target,
// whatever colour later stands there: the generator decides whether castling applies.
bool is_castling_square(Square s) { return file_of(s) == 4 && (rank_of(s) == 0 || rank_of(s) == 7); }

bool is_castling_slot(int slot) { return slot == 2 || slot == 6; }

int pawn_count(Square s, int slot) {
    const int rank = rank_of(s);
    const bool has_neighbour = offset_square(s, SLOT_STEPS[slot].file_step, SLOT_STEPS[slot].rank_step) != NO_SQUARE;
    switch (slot) {
        case WHITE_PUSH_SLOT: return rank == 7 ? 0 : rank == 1 ? 2 : 1;
        case BLACK_PUSH_SLOT: return rank == 0 ? 0 : rank == 6 ? 2 : 1;
        // Captures exist only from ranks 2 to 7, for both colours alike.
        case 1:
        case 3:
        case 5:
        case 7: return rank >= 1 && rank <= 6 && has_neighbour ? 1 : 0;
        default: return 0;
    }
}

int knight_count(Square s) {
    int count = 0;
    for (const Step& jump : KNIGHT_JUMPS) {
        if (offset_square(s, jump.file_step, jump.rank_step) != NO_SQUARE) ++count;
    }
    return count;
}

int target_count(int table, Square s, int slot) {
    if (table == KNIGHT_TABLE) return slot == 0 ? knight_count(s) : 0;
    if (table == PAWN_TABLE) return pawn_count(s, slot);
    if (slot == 0) return 0;
    if (table == KING_TABLE) {
        if (slide_count(s, slot) == 0) return 0;
        return is_castling_square(s) && is_castling_slot(slot) ? 2 : 1;
    }
    return slides_along(table, slot) ? slide_count(s, slot) : 0;
}

// Writes the targets of one slot, nearest first. Every kind but the knight steps
// along the slot's direction (pawn pushes and the king's castling step included).
void fill_targets(int table, Square s, int slot, int count, Square* out) {
    if (table == KNIGHT_TABLE) {
        for (const Step& jump : KNIGHT_JUMPS) {
            const Square q = offset_square(s, jump.file_step, jump.rank_step);
            if (q != NO_SQUARE) *out++ = q;
        }
        return;
    }
    for (int k = 1; k <= count; ++k) {
        *out++ = offset_square(s, SLOT_STEPS[slot].file_step * k, SLOT_STEPS[slot].rank_step * k);
    }
}

}  // namespace

Square offset_square(Square s, int file_step, int rank_step) {
    const int file = file_of(s) + file_step;
    const int rank = rank_of(s) + rank_step;
    if (file < 0 || file > 7 || rank < 0 || rank > 7) return NO_SQUARE;
    return make_square(file, rank);
}

bool build_move_table(int table, int file, int rank) {
    const Square s = make_square(file, rank);
    Ray* rays = g_move_tables->rays[table][file][rank];
    for (int slot = 0; slot < RAY_SLOTS; ++slot) {
        rays[slot].count = static_cast<std::int8_t>(target_count(table, s, slot));
        rays[slot].targets = nullptr;
    }
    for (int slot = 0; slot < RAY_SLOTS; ++slot) {
        const int count = rays[slot].count;
        if (count == 0) continue;
        if (g_move_tables->targets_used + count > MOVE_TABLE_TARGETS) return false;
        Square* out = g_move_tables->targets + g_move_tables->targets_used;
        fill_targets(table, s, slot, count, out);
        rays[slot].targets = out;
        g_move_tables->targets_used += count;
    }
    return true;
}

bool build_move_tables() {
    // Allocated once; a second build rewrites the same contents in place.
    if (g_move_tables == nullptr) g_move_tables = new (std::nothrow) MoveTables();
    if (g_move_tables == nullptr) return false;
    g_move_tables->targets_used = 0;
    for (int table = 0; table < MOVE_TABLE_COUNT; ++table) {
        for (int file = 0; file < 8; ++file) {
            for (int rank = 0; rank < 8; ++rank) {
                if (!build_move_table(table, file, rank)) return false;
            }
        }
    }
    return true;
}
