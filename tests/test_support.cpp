#include "test_support.h"

#include <gtest/gtest.h>

#include "board/fen.h"
#include "board/make_move.h"
#include "uci/storage.h"

void ensure_engine_initialised() {
    static const bool ready = init_engine();
    ASSERT_TRUE(ready);
}

std::string built_executable(const std::string& name) { return std::string(VORN_BUILD_DIR) + "/" + name; }

Position position_from(const char* fen) {
    ensure_engine_initialised();
    Position pos = {};
    EXPECT_TRUE(parse_fen(fen, &pos)) << fen;
    return pos;
}

std::string move_name(const Move& move) {
    constexpr char letters[] = "??qrbn";
    std::string text = {static_cast<char>('a' + file_of(move.from)), static_cast<char>('1' + rank_of(move.from)),
                        static_cast<char>('a' + file_of(move.to)), static_cast<char>('1' + rank_of(move.to))};
    if (move.promotion != 0) text += letters[move.promotion];
    return text;
}

bool move_is(const Move& move, const char* text) { return move_name(move) == text; }

int find_move(const MoveList& list, const char* text) {
    for (int i = 0; i < list.count; ++i) {
        if (move_is(list.entries[i], text)) return i;
    }
    return -1;
}

Move legal_move(const Position& pos, const char* text) {
    MoveList list{};
    generate_legal_moves(pos, list);
    const int index = find_move(list, text);
    EXPECT_GE(index, 0) << text << " is not legal";
    return index >= 0 ? list.entries[index] : Move{};
}

Position after_move(const Position& pos, const char* text) {
    Position after = pos;
    make_move(legal_move(pos, text), after);
    return after;
}

void walk_move_tree(const Position& pos, int depth, const MoveVisit& visit) {
    if (depth == 0) return;
    MoveList moves;
    generate_legal_moves(pos, moves);
    for (int i = 0; i < moves.count; ++i) {
        Position after = pos;
        make_move(moves.entries[i], after);
        visit(pos, moves.entries[i], after);
        walk_move_tree(after, depth - 1, visit);
    }
}
