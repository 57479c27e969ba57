#include "board/fen.h"

#include <cstring>

#include "board/attacks.h"
#include "board/move_tables.h"

// Besides the reader's own rules, a text is refused when its position cannot arise in
// chess and would break the engine: not exactly one king per colour, a pawn on the
// first or last rank, the side not to move in check (the generator would offer to take
// a king), or the side to move in check from more pieces than chess allows (two
// knights, or more than two checkers: the generator trusts a check to have at most two
// lines and one knight). A board field that puts two pieces on one square is refused
// too, since a piece list would then hold a square that is not its piece's.
//
// An en-passant square that no double push just played could have left (wrong rank
// for the side to move, a file letter other than a..h, the square or the pawn's
// starting square occupied, no enemy pawn behind it, or the side to move in check with
// the pawn back on its starting square) is dropped, and the text accepted: interfaces
// send such squares and the position is otherwise sound.

namespace {

// Reads the characters of a NUL-terminated text one at a time, never past the end.
struct Cursor {
    const char* text;
    char peek(int ahead = 0) const {
        for (int i = 0; i < ahead; ++i) {
            if (text[i] == '\0') return '\0';
        }
        return text[ahead];
    }
    char take() { return *text == '\0' ? '\0' : *text++; }
    bool at_end() const { return *text == '\0'; }
};

// The piece a board letter names: upper case White, lower case Black; 0 for any
// other character.
Piece piece_from_letter(char letter) {
    switch (letter) {
        case 'K': return WHITE | KING;
        case 'Q': return WHITE | QUEEN;
        case 'R': return WHITE | ROOK;
        case 'B': return WHITE | BISHOP;
        case 'N': return WHITE | KNIGHT;
        case 'P': return WHITE | PAWN;
        case 'k': return BLACK | KING;
        case 'q': return BLACK | QUEEN;
        case 'r': return BLACK | ROOK;
        case 'b': return BLACK | BISHOP;
        case 'n': return BLACK | KNIGHT;
        case 'p': return BLACK | PAWN;
        default: return 0;
    }
}

// Slots are handed out in reading order, counted per colour; the king's slot is
// remembered for its colour.
bool place_piece(Position& pos, int& white_count, int& black_count, Piece piece, Square s) {
    if (pos.board[board_index(s)] != 0) return false;
    const bool white = colour_of(piece) == WHITE;
    int& count = white ? white_count : black_count;
    if (count == 16) return false;
    pos.board[board_index(s)] = piece;
    (white ? pos.white_list : pos.black_list)[count] = s;
    if (kind_of(piece) == KING) (white ? pos.white_king_slot : pos.black_king_slot) = static_cast<std::uint8_t>(count);
    ++count;
    return true;
}

// The board field, up to the blank that ends it.
bool read_board(Cursor& in, Position& pos) {
    int rank = 7, file = 0, white_count = 0, black_count = 0;
    for (char ch = in.take(); ch != ' '; ch = in.take()) {
        if (ch >= '1' && ch <= '8') {
            // The file only wraps: a well-formed rank leaves it back on the a-file.
            file = (file + ch - '0') % 8;
        } else if (ch == '/') {
            if (rank == 0) return false;
            --rank;
        } else {
            const Piece piece = piece_from_letter(ch);
            if (piece == 0 || !place_piece(pos, white_count, black_count, piece, make_square(file, rank))) return false;
            file = (file + 1) % 8;
        }
    }
    return true;
}

bool read_side(Cursor& in, Position& pos) {
    const char ch = in.take();
    if (ch == 'w' || ch == 'W') {
        pos.state = WHITE;
    } else if (ch == 'b' || ch == 'B') {
        pos.state = BLACK;
    } else {
        return false;
    }
    return true;
}

std::uint8_t castling_bit(char ch) {
    switch (ch) {
        case 'K': return CASTLE_WK;
        case 'Q': return CASTLE_WQ;
        case 'k': return CASTLE_BK;
        case 'q': return CASTLE_BQ;
        default: return 0;
    }
}

// Castling field after the blank that follows the side letter; false when the text
// ends before the blank that closes it.
bool read_castling(Cursor& in, Position& pos) {
    in.take();
    for (char ch = in.take(); ch != ' '; ch = in.take()) {
        if (ch == '\0') return false;
        pos.state |= castling_bit(ch);
    }
    return true;
}

// En-passant field; false for a square on a rank other than 3 or 6. Leaves the
// cursor after the field.
bool read_en_passant(Cursor& in, Position& pos) {
    const char letter = in.take();
    if (letter == '-' || in.at_end()) return true;
    const char digit = in.take();
    if (digit != '3' && digit != '6') return false;
    // Only the low bits of the letter count, so E6 names e6 like e6 does; any
    // other letter names no file a double push can have left.
    const bool file_letter = (letter >= 'a' && letter <= 'h') || (letter >= 'A' && letter <= 'H');
    pos.ep_square = file_letter ? square_from_text(letter, digit) : NO_SQUARE;
    return true;
}

// The clock is read only when at least two characters follow the blank after the
// en-passant field; the full-move number is never read.
void read_clock(Cursor& in, Position& pos) {
    if (in.at_end()) return;
    in.take();
    const char first = in.peek();
    const char second = in.peek(1);
    if (first == '\0' || second == '\0' || first < '1' || first > '9') return;
    pos.halfmove_clock = static_cast<std::uint8_t>(first - '0');
    if (second >= '0' && second <= '9')
        pos.halfmove_clock = static_cast<std::uint8_t>((first - '0') * 10 + second - '0');
}

bool read_fields(const char* text, Position& pos) {
    Cursor in{text};
    if (!read_board(in, pos) || !read_side(in, pos)) return false;
    if (in.at_end()) return true;
    if (!read_castling(in, pos)) return false;
    if (in.at_end()) return true;
    if (!read_en_passant(in, pos)) return false;
    read_clock(in, pos);
    return true;
}

Square king_square(const Position& pos, std::uint8_t side) {
    return side == WHITE ? pos.white_list[pos.white_king_slot] : pos.black_list[pos.black_king_slot];
}

bool one_king_each(const Position& pos) {
    int white_kings = 0, black_kings = 0;
    for (const Piece p : pos.board) {
        if (p == (WHITE | KING)) ++white_kings;
        if (p == (BLACK | KING)) ++black_kings;
    }
    return white_kings == 1 && black_kings == 1;
}

bool pawn_on_last_rank(const Position& pos) {
    for (int file = 0; file < 8; ++file) {
        if (kind_of(piece_on(pos, make_square(file, 0))) == PAWN) return true;
        if (kind_of(piece_on(pos, make_square(file, 7))) == PAWN) return true;
    }
    return false;
}

bool side_not_to_move_in_check(const Position& pos) {
    Position flipped = pos;
    flipped.state ^= SIDE_MASK;
    return square_attacked(flipped, king_square(flipped, side_to_move(flipped)));
}

int knight_checkers(const Position& pos, Square king) {
    const Ray& jumps = rays_at(KNIGHT_TABLE, king)[0];
    int count = 0;
    for (int n = 0; n < jumps.count; ++n) {
        if (piece_on(pos, jumps.targets[n]) == (opponent_of(side_to_move(pos)) | KNIGHT)) ++count;
    }
    return count;
}

// find_checkers records two checkers and stops at the first knight, which is all a
// game can bring about.
bool impossible_check(const Position& pos) {
    const Square king = king_square(pos, side_to_move(pos));
    return knight_checkers(pos, king) > 1 || checker_count(find_checkers(pos, king)) > 2;
}

// With the pawn back on its starting square the side now to move must not have been
// in check: it was the side not to move then.
bool ep_square_possible(const Position& pos) {
    const Square ep = pos.ep_square;
    const bool white = white_to_move(pos);
    if (rank_of(ep) != (white ? 5 : 2) || piece_on(pos, ep) != 0) return false;
    const Square pawn = white ? ep - 1 : ep + 1;
    const Square start = white ? ep + 1 : ep - 1;
    if (piece_on(pos, pawn) != (opponent_of(side_to_move(pos)) | PAWN) || piece_on(pos, start) != 0) return false;
    Position before = pos;
    before.board[board_index(start)] = before.board[board_index(pawn)];
    before.board[board_index(pawn)] = 0;
    return !square_attacked(before, king_square(before, side_to_move(before)));
}

bool position_possible(const Position& pos) {
    return one_king_each(pos) && !pawn_on_last_rank(pos) && !side_not_to_move_in_check(pos) && !impossible_check(pos);
}

}  // namespace

bool parse_fen(const char* text, Position* target) {
    if (text == nullptr || target == nullptr || g_move_tables == nullptr) return false;
    Position pos = {};
    std::memset(pos.white_list, NO_SQUARE, sizeof pos.white_list);
    std::memset(pos.black_list, NO_SQUARE, sizeof pos.black_list);
    pos.ep_square = NO_SQUARE;
    if (!read_fields(text, pos) || !position_possible(pos)) return false;
    if (pos.ep_square != NO_SQUARE && !ep_square_possible(pos)) pos.ep_square = NO_SQUARE;
    *target = pos;
    return true;
}
