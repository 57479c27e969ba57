// The board representation shared by the whole engine: square and piece codes
// and the 101-byte Position record, copied whole and never taken back.
#pragma once

#include <cstdint>

using Square = std::uint8_t;  // file in bits 4-6, rank in bits 0-2
using Piece = std::uint8_t;   // colour bit (WHITE or BLACK) ORed with a PieceKind; 0 is empty

enum PieceKind : std::uint8_t { NO_KIND = 0, KING = 1, QUEEN = 2, ROOK = 3, BISHOP = 4, KNIGHT = 5, PAWN = 6 };

constexpr std::uint8_t WHITE = 0x10;
constexpr std::uint8_t BLACK = 0x20;
constexpr std::uint8_t SIDE_MASK = 0x30;
constexpr std::uint8_t KIND_MASK = 7;

constexpr std::uint8_t CASTLE_WK = 1;  // king e1-g1, rook h1-f1
constexpr std::uint8_t CASTLE_WQ = 2;  // king e1-c1, rook a1-d1
constexpr std::uint8_t CASTLE_BK = 4;  // king e8-g8, rook h8-f8
constexpr std::uint8_t CASTLE_BQ = 8;  // king e8-c8, rook a8-d8

constexpr Square NO_SQUARE = 127;  // empty list slot, no en-passant square, a step off the board

constexpr int file_of(Square s) { return s >> 4; }
constexpr int rank_of(Square s) { return s & 7; }
constexpr int board_index(Square s) { return file_of(s) * 8 + rank_of(s); }
constexpr Square make_square(int file, int rank) { return static_cast<Square>(file << 4 | rank); }
// The square of a board index (0..63): board_index the other way round.
constexpr Square square_at(int index) { return make_square(index >> 3, index & 7); }
constexpr int kind_of(Piece p) { return p & KIND_MASK; }
constexpr int colour_of(Piece p) { return p & SIDE_MASK; }
constexpr std::uint8_t opponent_of(std::uint8_t side) { return side == WHITE ? BLACK : WHITE; }

struct Position {
    Piece board[64];               // by board index: file * 8 + rank
    std::uint8_t state;            // castling bits ORed with the side to move
    Square ep_square;              // square a double push passed over, or NO_SQUARE
    Square white_list[16];         // square of each white piece, NO_SQUARE when the slot is empty
    Square black_list[16];
    std::uint8_t white_king_slot;  // slot of white_list that holds the white king
    std::uint8_t black_king_slot;
    std::uint8_t halfmove_clock;   // kept but never read: there is no fifty-move rule
};
static_assert(sizeof(Position) == 101, "Position is a 101-byte record");

constexpr std::uint8_t side_to_move(const Position& pos) { return pos.state & SIDE_MASK; }
constexpr bool white_to_move(const Position& pos) { return side_to_move(pos) == WHITE; }
constexpr Piece piece_on(const Position& pos, Square s) { return pos.board[board_index(s)]; }

inline constexpr char START_FEN[] = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
