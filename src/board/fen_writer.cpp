/*
 * Builds the text by appending each field in FEN order to one string, so the helpers add to what
 * is already there and never clear it.
 */
#include "board/fen_writer.h"

namespace {

// Position in the string must match the kind's value; '?' fills 0 and 7, which name no piece.
constexpr char KIND_LETTERS[] = "?kqrbnp?";  // by PieceKind

void write_board(const Position& pos, std::string& text) {
    for (int rank = 7; rank >= 0; --rank) {
        int empty = 0;
        for (int file = 0; file < 8; ++file) {
            const Piece piece = piece_on(pos, make_square(file, rank));
            if (piece == 0) {
                ++empty;
                continue;
            }
            // The run of empty squares is written before the piece that ends it, or after the
            // rank's last file: a lone white pawn on file 4 gives "4P3".
            if (empty > 0) text += static_cast<char>('0' + empty);
            empty = 0;
            text += piece_letter(piece);
        }
        if (empty > 0) text += static_cast<char>('0' + empty);
        if (rank > 0) text += '/';
    }
}

void write_castling(const Position& pos, std::string& text) {
    const std::size_t before = text.size();
    if (pos.state & CASTLE_WK) text += 'K';
    if (pos.state & CASTLE_WQ) text += 'Q';
    if (pos.state & CASTLE_BK) text += 'k';
    if (pos.state & CASTLE_BQ) text += 'q';
    // An unchanged length means no right was written, and the field may not be empty.
    if (text.size() == before) text += '-';
}

}  // namespace

char piece_letter(Piece piece) {
    const char letter = KIND_LETTERS[kind_of(piece)];
    return colour_of(piece) == WHITE ? static_cast<char>(letter - 'a' + 'A') : letter;
}

std::string fen_text(const Position& pos) {
    std::string text;
    write_board(pos, text);
    text += white_to_move(pos) ? " w " : " b ";
    write_castling(pos, text);
    text += ' ';
    if (pos.ep_square == NO_SQUARE) {
        text += '-';
    } else {
        text += static_cast<char>('a' + file_of(pos.ep_square));
        text += static_cast<char>('1' + rank_of(pos.ep_square));
    }
    text += ' ' + std::to_string(pos.halfmove_clock) + " 1";
    return text;
}
