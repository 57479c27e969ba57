// The engine plays: the real vorn executable is driven as a GUI drives it, a
// position command and a go for every move, and each answer is checked
// against the rules.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "engine_process.h"
#include "search_fixtures.h"

namespace {

struct Answer {
    std::string info;      // the info line, without its newline; empty when none
    std::string bestmove;  // the move word
};

// Sends one position command and a go with a clock, as a GUI does for every
// move (a go alone on its line is no command).
Answer ask(EngineProcess& engine, const std::string& position) {
    engine.send(position + "\ngo wtime 60000 btime 60000\n");
    const std::string text = engine.read_through_line("bestmove ");
    Answer answer;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("info ", 0) == 0) answer.info = line;
        if (line.rfind("bestmove ", 0) == 0) answer.bestmove = line.substr(9);
    }
    return answer;
}

void make_ready(EngineProcess& engine) {
    engine.send("isready\n");
    EXPECT_EQ(engine.read_through_line("readyok"), "readyok\n");
}

bool is_mated(const Position& pos) {
    MoveList list{};
    generate_legal_moves(pos, list);
    return list.count == 0 && list.mated;
}

// True when every reply allows a mating move.
bool every_reply_is_mated_next(const Position& pos) {
    MoveList replies{};
    generate_legal_moves(pos, replies);
    if (replies.count == 0) return false;
    for (int r = 0; r < replies.count; ++r) {
        Position after_reply = pos;
        make_move(replies.entries[r], after_reply);
        MoveList mates{};
        generate_legal_moves(after_reply, mates);
        bool found = false;
        for (int m = 0; m < mates.count && !found; ++m) {
            Position after_mate = after_reply;
            make_move(mates.entries[m], after_mate);
            found = is_mated(after_mate);
        }
        if (!found) return false;
    }
    return true;
}

class EnginePlays : public ::testing::Test {
protected:
    void SetUp() override { ensure_engine_initialised(); }
};

// The info line gives the mate score from the side to move: 15000 less 15 for
// each ply up to the position without a move.
struct MateCase {
    const char* name;
    const char* position;
    const char* fen;  // the game position after the moves of the command
    int plies;        // to the mate
    const char* info_prefix;
};

constexpr MateCase kMateCases[] = {
    {"white mates in one", "position fen 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 1,
     "info depth 8 score cp 14985 pv "},
    {"black mates in one", "position fen r5k1/8/8/8/8/8/5PPP/6K1 b - - 0 1", "r5k1/8/8/8/8/8/5PPP/6K1 b - - 0 1", 1,
     "info depth 8 score cp 14985 pv "},
    {"scholar's mate in one at depth 7", "position startpos moves e2e4 e7e5 f1c4 b8c6 d1h5 g8f6",
     "r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4", 1, "info depth 7 score cp 14985 pv "},
    // Kf6 and Rd1 against Kh8: 1. Kg6 Kg8 2. Rd8 (or 1. Kf7 Kh7 2. Rh1).
    {"white mates in two", "position fen 7k/8/5K2/8/8/8/8/3R4 w - - 0 1", "7k/8/5K2/8/8/8/8/3R4 w - - 0 1", 3,
     "info depth 8 score cp 14955 pv "},
    // Kf3 and Rd8 against Kh1, reached through a move list: 1... Kg3 2. Kg1 Rd1.
    {"black mates in two after a move list", "position fen 3r4/8/8/8/8/5k2/8/6K1 w - - 0 1 moves g1h1",
     "3r4/8/8/8/8/5k2/8/7K b - - 0 1", 3, "info depth 8 score cp 14955 pv "},
};

TEST_F(EnginePlays, FindsMatesWithTheirScoreInTheInfoLine) {
    EngineProcess engine;
    ASSERT_TRUE(engine.started());
    make_ready(engine);
    for (const MateCase& c : kMateCases) {
        SCOPED_TRACE(c.name);
        const Answer answer = ask(engine, c.position);
        EXPECT_EQ(answer.info, c.info_prefix + answer.bestmove);
        const Position after = after_move(position_from(c.fen), answer.bestmove.c_str());
        EXPECT_TRUE(c.plies == 1 ? is_mated(after) : every_reply_is_mated_next(after)) << answer.bestmove;
    }
}

// Plays the engine against itself from the position, checking that every
// answer is a legal move. Stops when the side to move has no legal move, or
// after max_plies. Returns the plies played.
int play_game(EngineProcess& engine, const char* start, const char* fen, int max_plies) {
    Position pos = position_from(fen);
    std::string moves;
    int plies = 0;
    for (; plies < max_plies; ++plies) {
        MoveList legal{};
        generate_legal_moves(pos, legal);
        if (legal.count == 0) break;
        const std::string command = std::string("position ") + start + (moves.empty() ? "" : " moves" + moves);
        const Answer answer = ask(engine, command);
        const int index = find_move(legal, answer.bestmove.c_str());
        if (answer.bestmove.size() < 4 || index < 0) {
            ADD_FAILURE() << "ply " << plies << ": '" << answer.bestmove << "' is not a legal move after " << command;
            break;
        }
        EXPECT_EQ(answer.info.rfind("info depth ", 0), 0u) << command;
        make_move(legal.entries[index], pos);
        moves += " " + answer.bestmove;
    }
    return plies;
}

TEST_F(EnginePlays, TwentyPliesFromTheStartPosition) {
    EngineProcess engine;
    ASSERT_TRUE(engine.started());
    make_ready(engine);
    // The sanitizer build searches some ten times slower.
    const int plies = kSanitized ? 4 : 20;
    EXPECT_EQ(play_game(engine, "startpos", START_FEN, plies), plies);
}

TEST_F(EnginePlays, AWholeEndgameUntilMateStalemateOrTheLimit) {
    EngineProcess engine;
    ASSERT_TRUE(engine.started());
    make_ready(engine);
    // King, rook and pawn against king and pawn: promotions, captures and a
    // mating net before long.
    const char* fen = "8/8/4k3/8/2p5/8/3P4/R3K3 w Q - 0 1";
    const int limit = kSanitized ? 30 : 150;
    const int plies = play_game(engine, (std::string("fen ") + fen).c_str(), fen, limit);
    EXPECT_GT(plies, 0);
}

}  // namespace
