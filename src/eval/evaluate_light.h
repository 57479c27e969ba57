// The light static evaluation used at crowded leaves: material, piece-square
// tables, king shelter and the early-queen penalty.
#pragma once

#include <cstdint>

#include <optional>

#include "board/piece_sets.h"
#include "board/position.h"

// One side's counters of a call, all signed 8-bit.
struct LightSide {
    std::int8_t pawn_mask[8];  // per file, bit r set by a pawn on own rank r; only ever tested for non-zero
    Square queen;              // square of the queen found last in the piece list
    Square king;               // a1 (0) when the side has no king
    std::int8_t bishop_count;
    std::int8_t queen_count;
};

// Counters of one call, cleared after the mate test.
struct LightScratch {
    LightSide white;
    LightSide black;
};
static_assert(sizeof(LightScratch) == 24, "the light counter block is 24 bytes");

extern LightScratch* g_light_scratch;  // allocated with the search storage

// What the pass over the piece lists collects, per side (White 0, Black 1),
// kept as sums and sets of slots so that a move can update it: a leaf's scan
// is its parent's with the few slots the move changed taken out and put back.
struct LightScan {
    std::int16_t score[2];         // material and square bonuses
    std::int8_t pieces[2];         // occupied list slots, kings included
    std::int8_t bishop_count[2];
    std::int8_t queen_count[2];
    std::uint16_t queen_slots[2];  // bit k set when list slot k holds a queen
    std::uint16_t king_slots[2];
    std::uint64_t pawns[2];        // bit board_index(s) for a pawn on s
};

// The material and square sums of a board (LightScan::score), from its planes.
void light_sums(const PieceSets& sets, std::int16_t sums[2]);

// The scan of pos from its piece lists.
LightScan scan_light(const Position& pos);

// The scan of after, a position one make_move away from before, whose scan is
// given. Only the list slots whose square changed are looked at: a piece keeps
// its kind unless it moves (a promotion moves the pawn), and a piece that is
// taken leaves its slot.
LightScan rescan_light(const LightScan& before_scan, const Position& before, const Position& after);

// Static score of pos from White's point of view, mate and stalemate included.
std::int16_t evaluate_light(const Position& pos);

// The same score, from the scan of pos, for a caller that already knows
// whether the side to move is in check.
std::int16_t evaluate_light(const Position& pos, const LightScan& scan, bool in_check);

// The score of a board, given as its bit planes and its sums of material and
// square bonuses (LightScan::score), whose side to move is known to have a
// legal move: what evaluate_light gives after its mate test. Empty when a side
// has two queens or more, since which one comes last in its list is not on
// the board.
std::optional<std::int16_t> evaluate_light_sets(const PieceSets& sets, const std::int16_t sums[2], bool white_to_move);

// The terms of the light evaluation that belong to one side and that a quiet
// move of its own can change: its king's shelter less its early-queen penalty,
// which reads the other side's piece count from g_white_pieces or
// g_black_pieces. The side must have one queen at most.
int light_side_terms(const PieceSets& sets, std::uint8_t colour);

// Whether a move of the side's piece of this kind from board index from to
// the empty square at index to, taking nothing and promoting to nothing,
// leaves light_side_terms as it was: a knight's or a bishop's always does, a
// pawn's or a rook's away from the squares its shelter looks at, a king's
// away from the squares of a castled king, and a queen's that does not cross
// into or out of the ranks where it is out early. Castling is no such move.
bool quiet_move_keeps_side_terms(std::uint8_t colour, int kind, int from, int to);

// The most that a quiet move (one that takes nothing, promotes to nothing and
// is not castling) of the colour's piece of this kind, from board index from
// to one of the targets, can raise the light evaluation for the colour: its
// own score less the other side's, the side-to-move term aside. Reads the
// piece counts from g_white_pieces and g_black_pieces; holds for a side with
// one queen at most.
int light_quiet_gain(std::uint8_t colour, int kind, int from, SquareSet targets);

// Whether light_quiet_gain(colour, kind, from, targets) is at most room,
// told for a pawn, knight or bishop from the targets at once.
bool light_quiet_gain_fits(std::uint8_t colour, int kind, int from, SquareSet targets, int room);

// How a capture changes the light evaluation's terms beyond the sums of
// material and square bonuses, for the capturing colour (its own terms less
// the other side's, the side-to-move term aside): the capture of the enemy's
// piece of kind victim on board index to by the colour's piece of this kind
// from board index from, promoting to nothing and not en passant, on the
// board of the planes. Read off the planes with the piece counts they hold,
// and one fewer for the enemy after the capture, as the evaluation of each
// board reads them. Holds for sides with one queen at most.
int light_capture_change(const PieceSets& sets, std::uint8_t colour, int kind, int from, int to, int victim);

// How far the light evaluation of a board, mate and stalemate aside, can
// stand from its sums of material and square bonuses and its side-to-move
// term, either way: the bishop count, one king's full shelter against the
// other's none, and a queen out early with sixteen pieces against it.
constexpr int LIGHT_TERMS_RANGE = 13 + 4 * 8 + 3 + 16;

// What light_quiet_gain never exceeds: a full shelter, which is more than a
// knight's, a pawn's or a bishop's best square and a queen's penalty.
constexpr int LIGHT_QUIET_GAIN_LIMIT = 4 * 8;

