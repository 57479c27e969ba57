// Helpers shared by the test files.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "board/movegen.h"
#include "board/position.h"

// The sanitizer build runs the same tests, some of them shortened: it is many
// times slower.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif

// Allocates the engine's working storage and move tables once per test process.
void ensure_engine_initialised();

// Path of an executable built with the project (vorn).
std::string built_executable(const std::string& name);

// The built vorn run from a shell with the given (shell-quoted) arguments and
// an empty standard input, as a user runs it: what it wrote on standard output
// and on standard error, and its exit code (-1 when a signal ended it).
struct ProgramRun {
    int exit_code;
    std::string out;
    std::string err;
};
ProgramRun run_vorn(const std::string& arguments);

// The text cut into its lines, without their newlines.
std::vector<std::string> lines_of(const std::string& text);

// The position of a FEN text, with the engine initialised; fails the test when
// the reader refuses it.
Position position_from(const char* fen);

// Moves as UCI text ("e2e4", "e7e8q").
std::string move_name(const Move& move);
bool move_is(const Move& move, const char* text);

// Index of the move in the list, or -1.
int find_move(const MoveList& list, const char* text);

// The legal move of pos written as text; fails the test when there is none.
Move legal_move(const Position& pos, const char* text);

// The position after the legal move written as text.
Position after_move(const Position& pos, const char* text);

// Calls visit(before, move, after) for every legal move of every position in
// the tree of the given depth below pos.
using MoveVisit = std::function<void(const Position& before, const Move& move, const Position& after)>;
void walk_move_tree(const Position& pos, int depth, const MoveVisit& visit);

// Trees of moves that between them take in every kind of move: castling both
// ways, en passant (with the rank pin), promotions with and without capture,
// checks given directly and by discovery.
struct MoveTreeCase {
    const char* name;
    const char* fen;
    int depth;
};
inline constexpr MoveTreeCase kMoveTreeCases[] = {
    {"start position", START_FEN, 3},
    {"castling and discovered checks", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 3},
    {"en passant along a pinned rank", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 4},
    {"promotions with capture", "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 3},
    {"promotion giving check", "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 3},
};
