// Arbitrary bytes as FEN text. Whatever the reader accepts must be a position
// the move generator and make_move can work on without leaving their buffers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "board/fen.h"
#include "board/make_move.h"
#include "board/movegen.h"
#include "uci/storage.h"

namespace {

// The position command hands the reader at most 255 characters.
constexpr std::size_t MAX_FEN = 255;

char g_text[MAX_FEN + 1];
MoveList g_moves;
MoveList g_replies;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The generator reads the move tables; the FEN reader needs nothing.
    if (!init_engine()) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > MAX_FEN) return -1;
    std::memcpy(g_text, data, size);
    g_text[size] = '\0';
    Position pos;
    if (!parse_fen(g_text, &pos)) return 0;
    generate_legal_moves(pos, g_moves);
    for (int i = 0; i < g_moves.count; ++i) {
        Position after = pos;
        make_move(g_moves.entries[i], after);
        generate_legal_moves(after, g_replies);
    }
    return 0;
}
