#include "uci/position_command.h"

#include <cstring>

#include "board/fen.h"
#include "board/make_move.h"
#include "uci/storage.h"

Move g_pending_move = {};
bool g_position_set_up = false;

namespace {

// A FEN text has six fields; the separator after the sixth ends it.
constexpr int FEN_FIELDS = 6;

// A move word is taken six characters at a time, of which only five (two
// squares and a promotion letter) mean anything; the rest of a longer word is
// read as the next word.
constexpr int MOVE_WORD_LIMIT = 6;
constexpr int MOVE_TEXT_LETTERS = 5;

std::uint8_t promotion_kind(char letter) {
    switch (letter) {
        case 'q': case 'Q': return QUEEN;
        case 'r': case 'R': return ROOK;
        case 'b': case 'B': return BISHOP;
        case 'n': case 'N': return KNIGHT;
        default: return 0;
    }
}

// Every startpos or fen starts the game afresh: nothing of the previous game,
// its pending move included, carries over.
bool set_up_game(const char* fen) {
    g_pending_move = {};
    if (!parse_fen(fen, g_position)) return false;
    reset_history(*g_position);
    g_position_set_up = true;
    return true;
}

// Collects the FEN text into g_token. Blanks and tabs both end a field, but
// stay in the text, where the FEN reader takes a tab for an ordinary character.
void collect_fen() {
    pass_blanks();
    int length = 0;
    int fields = 0;
    while (length < TOKEN_BUFFER_SIZE - 1 && !at_line_end()) {
        const char c = g_line[g_cursor++];
        if (is_blank(c) && ++fields == FEN_FIELDS) break;
        g_token[length++] = c;
    }
    g_token[length] = '\0';
}

void read_move_word() {
    std::memset(move_text, 0, sizeof move_text);
    for (int length = 0; length < MOVE_WORD_LIMIT && !is_blank(g_line[g_cursor]) && !at_line_end();
         ++length, ++g_cursor) {
        if (length < MOVE_TEXT_LETTERS) move_text[length] = g_line[g_cursor];
    }
}

bool begins_with_square(const char* word) {
    return word[0] >= 'a' && word[0] <= 'h' && word[1] >= '1' && word[1] <= '8';
}

// The moves of a list, each matched against the legal moves of the game
// Position as it stands after the moves before it. Every matched move but the
// last is played; the last stays pending until the engine is asked to move.
Next read_move_list() {
    bool matched = false;
    for (;;) {
        read_move_word();
        if (!begins_with_square(move_text)) break;
        if (matched) play_pending_move();
        generate_legal_moves(*g_position, *g_game_moves);
        const int index = find_game_move(parse_move_text(move_text));
        if (index < 0) return Next::Stop;
        g_pending_move = g_game_moves->entries[index];
        matched = true;
        pass_blanks();
        if (at_line_end()) return Next::Continue;
    }
    // A word that is no move ends the list; it must be the last word of the line.
    return matched && at_line_end() ? Next::Continue : Next::Stop;
}

}  // namespace

void reset_history(const Position& pos) {
    std::memset(g_history, 0, sizeof(GameHistory));
    g_history->slots[CURRENT_HISTORY_SLOT] = pos;
}

void push_history(const Position& pos) {
    for (int slot = 0; slot < CURRENT_HISTORY_SLOT; ++slot) g_history->slots[slot] = g_history->slots[slot + 1];
    g_history->slots[CURRENT_HISTORY_SLOT] = pos;
}

ParsedMove parse_move_text(const char* text) {
    // Characters missing from a short text count as zero, which puts the
    // square off the board.
    char letters[MOVE_TEXT_LETTERS] = {};
    for (int i = 0; i < MOVE_TEXT_LETTERS && text[i] != '\0'; ++i) letters[i] = text[i];
    return {square_from_text(letters[0], letters[1]), square_from_text(letters[2], letters[3]),
            promotion_kind(letters[4])};
}

int find_game_move(const ParsedMove& move) {
    for (int i = 0; i < g_game_moves->count; ++i) {
        const Move& candidate = g_game_moves->entries[i];
        if (candidate.from == move.from && candidate.to == move.to && candidate.promotion == move.promotion) {
            return i;
        }
    }
    return -1;
}

void play_pending_move() {
    make_move(g_pending_move, *g_position);
    push_history(*g_position);
    g_pending_move = {};
}

bool move_pending() {
    constexpr Move no_move = {};
    return std::memcmp(&g_pending_move, &no_move, sizeof(Move)) != 0;
}

Next run_position_command() {
    pondering = false;
    bool game_changed = false;
    scan_word();
    if (word_begins_with("startpos")) {
        if (!set_up_game(START_FEN)) return Next::Stop;
        game_changed = true;
    } else if (word_begins_with("fen")) {
        collect_fen();
        if (!set_up_game(g_token)) return Next::Stop;
        game_changed = true;
    }
    // Any other word sets up nothing: a move list that follows is played on from
    // the current game Position.
    scan_word();
    if (word_begins_with("moves") && !at_line_end()) {
        pass_blanks();
        if (!g_position_set_up) return Next::Stop;
        if (!at_line_end()) {
            if (read_move_list() == Next::Stop) return Next::Stop;
            game_changed = true;
        }
    }
    if (game_changed) awaiting_position = false;
    return Next::Continue;
}
