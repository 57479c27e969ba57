// Small helpers shared by the search tests: positions from FEN text and moves
// from UCI text.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "board/fen.h"
#include "board/make_move.h"
#include "board/movegen.h"
#include "board/position.h"
#include "search/node.h"
#include "test_support.h"

inline bool move_is(const Move& move, const char* text) {
    const std::uint8_t promotion = text[4] == 'q'   ? QUEEN
                                   : text[4] == 'r' ? ROOK
                                   : text[4] == 'b' ? BISHOP
                                   : text[4] == 'n' ? KNIGHT
                                                    : 0;
    return move.from == square_from_text(text[0], text[1]) && move.to == square_from_text(text[2], text[3]) &&
           move.promotion == promotion;
}

inline std::string move_name(const Move& move) {
    constexpr char letters[] = "??qrbn";
    std::string text = {static_cast<char>('a' + file_of(move.from)), static_cast<char>('1' + rank_of(move.from)),
                        static_cast<char>('a' + file_of(move.to)), static_cast<char>('1' + rank_of(move.to))};
    if (move.promotion != 0) text += letters[move.promotion];
    return text;
}

// Index of the move in the list, or -1.
inline int find_move(const MoveList& list, const char* text) {
    for (int i = 0; i < list.count; ++i) {
        if (move_is(list.entries[i], text)) return i;
    }
    return -1;
}

// The legal move of pos written as text; fails the test when there is none.
inline Move legal_move(const Position& pos, const char* text) {
    MoveList list{};
    generate_legal_moves(pos, list);
    const int index = find_move(list, text);
    EXPECT_GE(index, 0) << text << " is not legal";
    return index >= 0 ? list.entries[index] : Move{};
}

inline Position after_move(const Position& pos, const char* text) {
    Position after = pos;
    make_move(legal_move(pos, text), after);
    return after;
}

// What a node does before it orders: its position copied into the ply's working
// copy and its moves generated into the ply's list.
inline void set_up_ply(int ply, const Position& pos) {
    g_ply_positions[ply] = pos;
    generate_legal_moves(pos, g_ply_moves[ply]);
}

inline bool same_position(const Position& a, const Position& b) { return std::memcmp(&a, &b, sizeof(Position)) == 0; }
