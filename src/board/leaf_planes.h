// The bit planes of a position one move on, worked out from the planes before
// the move without making it, and the questions a leaf asks of them. The
// search scores most leaves this way: building the leaf Position would cost
// more than everything it is asked.
#pragma once

#include <cstdint>

#include "board/attack_sets.h"
#include "board/movegen.h"
#include "board/piece_sets.h"
#include "board/position.h"

// Turns the planes of pos, in place, into those of the board that
// make_move(move, pos) leaves.
void move_sets(PieceSets& sets, const Position& pos, const Move& move);

// The same planes as a copy.
inline PieceSets sets_after_move(const PieceSets& sets, const Position& pos, const Move& move) {
    PieceSets after = sets;
    move_sets(after, pos, move);
    return after;
}

// The same for a move of the mover's piece of the given kind from board index
// from to the empty square at index to that takes nothing, promotes to nothing
// and is not castling: only the piece's own two squares change.
inline PieceSets sets_after_quiet_move(const PieceSets& sets, std::uint8_t mover, int kind, int from, int to) {
    // Every plane is written from the old one, none picked by an index, so
    // that the copy stays in registers.
    const SquareSet change = SquareSet{1} << from | SquareSet{1} << to;
    PieceSets after;
    after.white = sets.white ^ (mover == WHITE ? change : 0);
    after.black = sets.black ^ (mover == WHITE ? 0 : change);
    for (int k = 0; k < 8; ++k) after.kind[k] = sets.kind[k] ^ (k == kind ? change : 0);
    return after;
}

// Whether the side of the given colour, not in check, with its king on king,
// can be seen to have a legal move at a glance: a piece off every line through
// its king cannot be pinned, so any step it has onto a square free of its own
// pieces is legal; failing that, a step of the king onto a square nothing
// attacks. False means: no answer, ask the full probe.
bool has_quick_legal_move(const PieceSets& sets, std::uint8_t colour, Square king);

// Whether that side has a legal move at all, taking en passant aside: the
// quick look, then the moves its pinned pieces keep along their pins.
// Castling needs no look of its own: where it is allowed, so is the king's
// step it passes through.
bool has_legal_move_but_en_passant(const PieceSets& sets, std::uint8_t colour, Square king);

// The same for a side in check: a step of the king onto a square nothing
// attacks once it has left, or a piece that is not pinned taking the only
// checker or stepping between it and the king. Nothing else answers a check
// but taking en passant: false means mate, unless that can answer it.
bool has_quick_evasion(const PieceSets& sets, std::uint8_t colour, Square king);

// Whether a knight, bishop, rook or queen of the colour standing off every
// line through its king has a first step onto a square free of its own
// pieces. Such a piece cannot be pinned, so while its king is not in check
// the step is legal; and a move of the other side that takes nothing cannot
// change the answer, since it neither moves nor adds a piece of this colour.
bool has_loose_piece_step(const PieceSets& sets, std::uint8_t colour, Square king);

// The empty squares onto which a pawn of the colour standing off every line
// through its king can push one square. Such a pawn cannot be pinned, so
// while its king is not in check the push is legal; a move of the other side
// that takes nothing keeps it unless it lands on the square pushed to.
SquareSet loose_pawn_pushes(const PieceSets& sets, std::uint8_t colour, Square king);

// Whether the colour, while its king is not in check, keeps a move after the
// other side's piece from board index from takes its piece on board index
// taken (not en passant): a loose piece other than the one taken keeps its
// step, or a loose pawn its push onto a square the capture leaves empty.
bool keeps_move_after_capture(const PieceSets& sets, std::uint8_t colour, Square king, int from, int taken);

// The squares next to the king of the colour that it can step onto: free of
// its own pieces and attacked by nothing of the other side once it has left.
SquareSet safe_king_steps(const PieceSets& sets, std::uint8_t colour, Square king);

// Whether one of those steps stays safe after a quiet move of the other side
// that gives no check: the moving piece of the given kind, from board index
// from to the empty square at index to, does not land on it, does not attack
// it from its new square, and opens no line onto it by leaving its old one.
// Nothing else attacks anew: the move takes nothing and only adds a piece on
// to, which can only block a line.
bool quiet_move_keeps_king_step(const PieceSets& sets, SquareSet steps, std::uint8_t mover, int kind, int from, int to,
                                Square king);

// What it takes to tell whether a quiet move of the mover checks the enemy
// king: the occupied squares, and the mover's pieces that stand alone between
// the king and a rook, bishop or queen of the mover aimed at it.
struct CheckLines {
    SquareSet occupied;
    SquareSet discoverers;
    // By piece kind, the squares from which a piece of that kind may check
    // the king: a knight's or a pawn's attack on it, a slider's lines through
    // it, none for a king (which gives no check of its own) nor for the two
    // values of three bits that name no kind. Read by kind rather than asked
    // kind by kind, because the kinds of the pieces walked one after another
    // follow no pattern a branch could learn.
    SquareSet checking[KIND_MASK + 1];
    int king;  // board index of the enemy king
};

CheckLines check_lines(const PieceSets& sets, std::uint8_t mover, Square enemy_king);

// Whether a piece of the given kind moving from board index from to index to,
// promoting to nothing, gives check from its new square or may uncover one by
// leaving its old square. The square it goes to may be empty or hold the piece
// it takes: either way only its old square is left empty. Castling and en
// passant are not such moves: another piece leaves its square too.
inline bool quiet_move_may_check(const CheckLines& lines, int kind, int from, int to) {
    if ((lines.discoverers >> from & 1) != 0) return true;
    // Nothing stands between the king and a square from which a knight or a
    // pawn checks; a slider checks from a line through the king with nothing
    // between.
    return (lines.checking[kind] >> to & 1) != 0 &&
           (ATTACK_SETS.between[lines.king][to] & lines.occupied & ~(SquareSet{1} << from)) == 0;
}

// The targets from which a quiet move of one piece may give check: a knight
// or a pawn checks from the squares that attack the king, a slider from a
// line through it, and a piece that stands alone before a line of its own
// side may uncover one wherever it goes.
inline SquareSet checking_targets(const CheckLines& lines, int kind, int from, SquareSet targets) {
    if ((lines.discoverers >> from & 1) != 0) return targets;
    SquareSet checks = 0;
    for (SquareSet near = targets & lines.checking[kind]; near != 0; near &= near - 1) {
        const int to = std::countr_zero(near);
        if (quiet_move_may_check(lines, kind, from, to)) checks |= SquareSet{1} << to;
    }
    return checks;
}
