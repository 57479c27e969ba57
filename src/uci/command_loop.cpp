#include "uci/command_loop.h"

#include <cstring>
#include <new>

#include "board/move_tables.h"
#include "uci/engine_id.h"
#include "uci/go_command.h"
#include "uci/position_command.h"
#include "uci/storage.h"

std::FILE* g_uci_out = nullptr;
int g_cursor = 0;
char move_text[8] = {};
bool awaiting_position = true;
bool pondering = false;
bool g_lenient = false;

namespace {

bool g_init_failed = false;

// The longest line text the buffer takes: its newline and the NUL must fit too.
constexpr int MAX_LINE_TEXT = LINE_BUFFER_SIZE - 2;

// The buffers live for the whole process. A second start in the same process
// (the tests and the fuzzer drive the loop many times) finds them allocated and
// clears them, so that every start sees them as new.
bool provide_text_buffer(char*& buffer, int size) {
    if (buffer == nullptr) {
        buffer = new (std::nothrow) char[size]();
        return buffer != nullptr;
    }
    std::memset(buffer, 0, size);
    return true;
}

// Closes the length characters at the start of g_line as a line. Windows GUIs
// end their lines with CR LF: the CR belongs to the line end, so that
// "isready\r\n" is isready alone on its line. False when the text and its line
// end do not fit the buffer.
bool close_line(int length) {
    if (length > 0 && g_line[length - 1] == '\r') --length;
    if (length > MAX_LINE_TEXT) return false;
    g_line[length] = '\n';
    g_line[length + 1] = '\0';
    return true;
}

// Reads one line into g_line; false at the end of the input, on a read error,
// and for a line too long for the buffer. Such a line cannot be obeyed as sent
// (cut, a move list would set up a position the GUI never meant), so it ends the
// process like every other input the engine cannot follow. A NUL byte ends the
// line's text: what follows it up to the newline is read and ignored. The end of
// the input ends a last line that has no newline.
bool read_line(std::FILE* in) {
    int length = 0;
    int bytes_read = 0;
    bool text_ended = false;
    for (int c = std::getc(in); c != '\n'; c = std::getc(in)) {
        if (c == EOF) {
            if (std::ferror(in) || bytes_read == 0) return false;
            break;
        }
        ++bytes_read;
        if (c == '\0') text_ended = true;
        if (text_ended) continue;
        if (length == MAX_LINE_TEXT + 1) return false;
        g_line[length++] = static_cast<char>(c);
    }
    return close_line(length);
}

void write_uci_replies() {
    std::fprintf(g_uci_out, "id name %s %s\n", ENGINE_NAME, ENGINE_VERSION);
    std::fprintf(g_uci_out, "id author %s\n", ENGINE_AUTHOR);
    std::fprintf(g_uci_out, "uciok\n");
}

// A word alone on its line. Only its beginning counts, so ucinewgame is
// answered like uci; a word the engine does not know, and an empty line, do
// nothing.
Next run_word_alone() {
    Next next = Next::Continue;
    if (word_begins_with("uci")) {
        write_uci_replies();
    } else if (word_begins_with("isready")) {
        if (g_move_tables == nullptr) g_init_failed = !init_engine();
        std::fprintf(g_uci_out, "readyok\n");
    } else if (word_begins_with("quit")) {
        next = Next::Stop;
    } else if (word_begins_with("ponderhit")) {
        next = run_ponderhit_command();
    }
    return g_init_failed ? Next::Stop : next;
}

// The commands by which a GUI sets up any engine it starts, whether the engine
// asked for them or not.
bool is_gui_setting() {
    return std::strcmp(g_token, "setoption") == 0 || std::strcmp(g_token, "debug") == 0 ||
           std::strcmp(g_token, "register") == 0;
}

// A first word with arguments: only position and go take any; every other
// command with arguments (setoption, debug, register) ends the process,
// unless the engine was started lenient, which passes over the GUI's settings.
Next run_word_with_arguments() {
    if (word_begins_with("position")) return run_position_command();
    if (std::strcmp(g_token, "go") == 0) return run_go_command();
    if (g_lenient && is_gui_setting()) return Next::Continue;
    return Next::Stop;
}

Next dispatch_line() {
    g_cursor = 0;
    scan_word();
    return at_line_end() ? run_word_alone() : run_word_with_arguments();
}

}  // namespace

bool at_line_end() { return g_line[g_cursor] == '\n' || g_line[g_cursor] == '\0'; }

void pass_blanks() {
    while (is_blank(g_line[g_cursor])) ++g_cursor;
}

void scan_word() {
    pass_blanks();
    int length = 0;
    for (; !is_blank(g_line[g_cursor]) && !at_line_end(); ++g_cursor) {
        if (length < TOKEN_BUFFER_SIZE - 1) g_token[length++] = g_line[g_cursor];
    }
    g_token[length] = '\0';
}

bool word_begins_with(const char* keyword) { return std::strncmp(g_token, keyword, std::strlen(keyword)) == 0; }

bool start_command_loop(std::FILE* in, std::FILE* out) {
    std::setvbuf(in, nullptr, _IONBF, 0);
    std::setvbuf(out, nullptr, _IONBF, 0);
    g_uci_out = out;
    if (!provide_text_buffer(g_line, LINE_BUFFER_SIZE) || !provide_text_buffer(g_token, TOKEN_BUFFER_SIZE)) {
        return false;
    }
    std::memset(move_text, 0, sizeof move_text);
    awaiting_position = true;
    pondering = false;
    g_init_failed = false;
    g_position_set_up = false;
    return true;
}

Next run_command_line(const char* line) {
    int length = 0;
    for (; line[length] != '\n' && line[length] != '\0'; ++length) {
        if (length == MAX_LINE_TEXT + 1) return Next::Stop;
        g_line[length] = line[length];
    }
    return close_line(length) ? dispatch_line() : Next::Stop;
}

int engine_main(std::FILE* in, std::FILE* out) {
    if (!start_command_loop(in, out)) return 0;
    while (read_line(in) && dispatch_line() == Next::Continue) {
    }
    return 0;
}
