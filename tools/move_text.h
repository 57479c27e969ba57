// A move as the tools print it: UCI text, from square, to square and the
// lower-case letter of a promotion (e2e4, e7e8q).
#pragma once

#include <string>

#include "board/movegen.h"

inline std::string move_text_of(const Move& move) {
    constexpr char PROMOTION_LETTERS[] = "..qrbn";  // by the kind a pawn promotes to
    std::string text = {static_cast<char>('a' + file_of(move.from)), static_cast<char>('1' + rank_of(move.from)),
                        static_cast<char>('a' + file_of(move.to)), static_cast<char>('1' + rank_of(move.to))};
    if (move.promotion != 0) text += PROMOTION_LETTERS[move.promotion];
    return text;
}
