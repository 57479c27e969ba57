/*
 * Gives the tests positions and moves written as text, a walk over move trees, and a way to run
 * the built program. Moves are matched by their text: move_name spells a move, find_move compares
 * spellings, and legal_move and after_move build on that with freshly generated moves. Bad input
 * is reported as a test failure, but the helpers still return a value and the calling test goes
 * on.
 */
#include "test_support.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "board/fen.h"
#include "board/make_move.h"
#include "uci/storage.h"

void ensure_engine_initialised() {
    // The static runs init_engine once, on the first call, and keeps its result, so a failed start
    // fails each later caller too. The assertion returns from this function only.
    static const bool ready = init_engine();
    ASSERT_TRUE(ready);
}

std::string built_executable(const std::string& name) { return std::string(VORN_BUILD_DIR) + "/" + name; }

ProgramRun run_vorn(const std::string& arguments) {
    // The exit code stays -1 if the temporary file or the pipe cannot be opened.
    ProgramRun run{-1, "", ""};
    char error_path[] = "/tmp/vorn-test-stderr-XXXXXX";
    const int error_file = mkstemp(error_path);
    if (error_file < 0) return run;
    close(error_file);
    // popen carries standard output only, so standard error goes through the file. The arguments
    // reach the shell unquoted by this code: '' becomes one empty argument.
    const std::string command = built_executable("vorn") + " " + arguments + " </dev/null 2>" + error_path;
    if (std::FILE* pipe = popen(command.c_str(), "r")) {
        char chunk[4096];
        for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) run.out.append(chunk, got);
        // pclose waits for the command to end, so the error file is complete before it is read
        // below.
        const int status = pclose(pipe);
        run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::ifstream errors(error_path);
    std::ostringstream error_text;
    error_text << errors.rdbuf();
    run.err = error_text.str();
    std::remove(error_path);
    return run;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    // A final newline adds no empty line, but an empty line in the middle is kept: "a\n\nb\n"
    // gives "a", "" and "b".
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

Position position_from(const char* fen) {
    ensure_engine_initialised();
    Position pos = {};
    EXPECT_TRUE(parse_fen(fen, &pos)) << fen;
    return pos;
}

std::string move_name(const Move& move) {
    // Indexed by the promotion code, so 2 gives q and 5 gives n; codes above 5 have no letter.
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
    // The zeroed move only lets the test continue after the failure has been recorded.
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
        // Each move starts from its own copy, because make_move changes the position it is given.
        // The visit comes before the descent, so depth 2 from the start position makes 20 + 400 =
        // 420 visits.
        Position after = pos;
        make_move(moves.entries[i], after);
        visit(pos, moves.entries[i], after);
        walk_move_tree(after, depth - 1, visit);
    }
}
