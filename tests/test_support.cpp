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
