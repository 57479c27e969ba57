// Legal move generation in the engine's fixed order.
#pragma once

#include <cstdint>

#include "board/piece_sets.h"
#include "board/position.h"

constexpr int MAX_MOVES = 100;
constexpr std::uint8_t NO_CAPTURE = 16;

struct Move {  // copied and compared as 8 raw bytes
    Square from;
    Square to;                   // castling: the king's destination; en passant: the en-passant square
    std::uint8_t piece_slot;     // slot of the moving piece in the mover's list
    std::uint8_t captured_slot;  // slot of the captured piece in the opponent's list, or NO_CAPTURE
    std::uint8_t promotion;      // QUEEN, ROOK, BISHOP, KNIGHT, or 0
    std::uint8_t reserved;       // always 0
    std::int16_t score;
};
static_assert(sizeof(Move) == 8, "Move is an 8-byte record");

struct MoveList {
    std::uint16_t count;
    std::uint8_t mated;     // no legal move and in check
    std::uint8_t in_check;
    Move entries[MAX_MOVES];
};
static_assert(sizeof(MoveList) == 804, "MoveList is an 804-byte record");

// The pushes of the pawns that do not promote, all pawns at once: one square
// forward onto an empty one short of the last two ranks, then from the
// starting rank a second. A board index climbs one a rank, so a push is a
// shift by one; no branch asks which rank a pawn is on.
inline SquareSet quiet_pawn_pushes(std::uint8_t mover, SquareSet pawns, SquareSet empty) {
    constexpr SquareSet RANK = 0x0101010101010101;  // the first rank, by index
    if (mover == WHITE) {
        const SquareSet single = (pawns & ~(RANK << 6 | RANK << 7)) << 1 & empty;
        return single | ((single & RANK << 2) << 1 & empty);
    }
    const SquareSet single = (pawns & ~(RANK | RANK << 1)) >> 1 & empty;
    return single | ((single & RANK << 5) >> 1 & empty);
}

// The scratch list of has_legal_move, allocated with the search storage.
extern MoveList* g_probe_moves;

// Whether each piece on the board stands in its own colour's list, once, and
// the lists hold nothing else: as a position read from a FEN text, and every
// position make_move reaches from one, always does.
bool lists_whole(const Position& pos);

// Set by a search for the time it runs, where its root position's lists are
// whole: the walks in stages need not then ask it again of every board.
extern bool g_lists_whole;

// Lists every legal move of the side to move into list, from scratch. Beyond
// MAX_MOVES the surplus is dropped.
void generate_legal_moves(const Position& pos, MoveList& list);

// The same moves dealt, as they are generated, into two lists: quiet takes
// those that neither capture nor promote and noisy the others, each list in
// the order of the whole one. The flags are set on noisy; only the listed
// entries of either list are written.
void generate_split_moves(const Position& pos, MoveList& noisy, MoveList& quiet);

// The same list, byte for byte, from a plain walk over the move tables: slower,
// kept as the reference the fast generation is compared with.
void generate_legal_moves_plain(const Position& pos, MoveList& list);

// Rewrites g_probe_moves: count 1 when the mover has a legal move, else 0, with
// mated and in_check as generate_legal_moves would set them, and an all-zero
// first entry. That is all a probe reports: the later entries are not cleared.
void has_legal_move(const Position& pos);

// The same for a caller that already knows whether the mover is in check.
void has_legal_move(const Position& pos, bool in_check);

// Generation in two stages, for a node that searches its captures and
// promotions before its quiet moves, and its quiet moves in the order they
// are generated: the quiet moves need not be listed until the others have
// failed to cut the node off, nor all at once.
//
// Nodes whose stages are walked at the same time, one inside the other, use
// walks of different numbers, below STAGED_WALKS.
constexpr int STAGED_WALKS = 3;

// Lists the captures and promotions into noisy, as generate_split_moves
// would, with in_check set and mated left 0, and readies walk number walk for
// the quiet moves. sets are the position's planes, read_piece_sets(pos).
// False where the stages do not stand in for the split walk: at a corrupt
// list, in double check, or where the moves might be more than MAX_MOVES,
// whose cut falls in the order of the whole list.
bool generate_noisy_moves(int walk, const Position& pos, const PieceSets& sets, MoveList& noisy);

// After generate_noisy_moves readied the walk for a position, which must stay
// in place: appends to quiet the quiet moves of the next piece that has any,
// in the split walk's order, and tells whether it appended any. False once
// every piece is walked.
bool generate_next_quiet_moves(int walk, MoveList& quiet);

// The same walk of the quiet moves taken a piece at a time, for a node that
// may count a piece's moves without searching them: the next piece that may
// have a quiet move, with the squares those moves go to.
struct QuietPiece {
    int kind;
    int from;           // board index
    int slot;           // in the mover's list
    SquareSet targets;  // the empty squares its quiet moves go to, castling aside
    // Its moves are more than its targets (a king that may castle), or the
    // lists disagree with the board: they must be listed, not counted.
    bool must_list;
};

// The kind of a piece that stands for all the mover's pawns at once, none
// of them walked yet; from and slot are then the first pawn's.
constexpr int PAWNS_TOGETHER = 7;

// Goes on to the next piece of walk number walk that may have a quiet move;
// false once every piece is walked. The piece is then either listed or
// passed over before the next is asked for. Once, where pawns_together asks
// for it and the pawns still to walk come next one after another, at least
// two of them with a push, they come as one piece of kind PAWNS_TOGETHER,
// which is never listed: it is either passed over, or the pawns come one by
// one from the next call on.
bool next_quiet_piece(int walk, QuietPiece& piece, bool pawns_together);

// Appends to quiet the quiet moves of the piece next_quiet_piece found, in
// the split walk's order.
void list_quiet_piece(int walk, MoveList& quiet);

// Passes over that piece, whose moves are as many as its targets: all the
// pawns' where it stands for them.
void pass_quiet_piece(int walk);

// Where the piece stands for the pawns, passes over those of them that come
// before the first one on a square of held (in the order of the walk) and
// tells their squares; the others come one by one from the next piece on.
SquareSet pass_quiet_pawns_before(int walk, SquareSet held);

