#include "uci/go_command.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "board/fen.h"
#include "uci/position_command.h"
#include "uci/storage.h"
#include "uci_harness.h"

namespace {

// Black: Kh8; White: Qg7, Kg6. Black is mated: no move, nothing to search.
constexpr char MATED[] = "7k/6Q1/6K1/8/8/8/8/8 b - - 0 1";
// Black: Kh8; White: Qf7, Kg6. Stalemate.
constexpr char STALEMATE[] = "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1";

struct Transcript {
    std::string name;
    std::string input;
    std::string output;  // the exit code is always 0
};

// A root without a legal move is answered with the null move, whose text ends
// with its own newline, so an empty line follows the bestmove line.
constexpr char NULL_MOVE_REPLY[] = "bestmove 0000\n\n";

const std::vector<Transcript>& go_transcripts() {
    const std::string mated = std::string("position fen ") + MATED + "\n";
    const std::string none(NULL_MOVE_REPLY);
    static const std::vector<Transcript> cases = {
        {"go before any position is ignored", "isready\ngo\ngo wtime 1000 btime 1000\nisready\n",
         "readyok\nreadyok\n"},
        {"go before isready is ignored", "go depth 1\nuci\n", "id name VORN 0.3a\nid author Ardelmo\nuciok\n"},
        {"go alone on its line is an unknown word", "isready\n" + mated + "go\nisready\n", "readyok\nreadyok\n"},
        {"a mated side to move", "isready\n" + mated + "go depth 5\n", "readyok\n" + none},
        {"go and a blank", "isready\n" + mated + "go \n", "readyok\n" + none},
        {"stalemate", std::string("isready\nposition fen ") + STALEMATE + "\ngo infinite\n", "readyok\n" + none},
        {"go and a tab", "isready\n" + mated + "go\tdepth 3\n", "readyok\n" + none},
        {"a second go without a new position is ignored", "isready\n" + mated + "go infinite\ngo infinite\nisready\n",
         "readyok\n" + none + "readyok\n"},
        {"a new position allows the next go", "isready\n" + mated + "go infinite\n" + mated + "go infinite\n",
         "readyok\n" + none + none},
        // f2f3 e7e5 g2g4 are played by the position command; d8h4, which mates
        // White, only by the go: without it White would have moves to search.
        {"the pending move is played before the search",
         "isready\nposition startpos moves f2f3 e7e5 g2g4 d8h4\ngo wtime 300000 btime 300000 movestogo 40\n",
         "readyok\n" + none},
        {"go ponder writes nothing", "isready\n" + mated + "go ponder\nisready\n", "readyok\nreadyok\n"},
        {"ponderhit answers go ponder with one line",
         "isready\n" + mated + "go wtime 100 ponderous btime 100\nponderhit\n", "readyok\n" + none},
        {"a go after go ponder still waits for ponderhit", "isready\n" + mated + "go ponder\ngo infinite\nisready\n",
         "readyok\nreadyok\n"},
        {"a position command ends the pondering", "isready\n" + mated + "go ponder\n" + mated + "go infinite\n",
         "readyok\n" + none},
        {"ponderhit after a searched go searches again", "isready\n" + mated + "go infinite\nponderhit\nponderhit\n",
         "readyok\n" + none + none + none},
        {"ponderhit before any position ends", "isready\nponderhit\nisready\n", "readyok\n"},
        {"ponderhit before isready ends", "ponderhit\nisready\n", ""},
        // Two real searches. Three pieces and 19 root moves give depth 8. The
        // rook mates at ply 1, which scores 15000 - 15 * 1 = 14985 for the side
        // that mates; told from the side to move it is +14985 both times.
        {"White mates in one",  // White: Kg6, Ra1; Black: Kg8. Ra8 is the only mate.
         "isready\nposition fen 6k1/8/6K1/8/8/8/8/R7 w - - 0 1\ngo wtime 60000 btime 60000\n",
         "readyok\ninfo depth 8 score cp 14985 pv a1a8\nbestmove a1a8\n"},
        {"Black mates in one",  // Black: Kg3, Ra8; White: Kg1. The search scores -14985 for White.
         "isready\nposition fen r7/8/8/8/8/6k1/8/6K1 b - - 0 1\ngo wtime 60000 btime 60000\n",
         "readyok\ninfo depth 8 score cp 14985 pv a8a1\nbestmove a8a1\n"},
    };
    return cases;
}

TEST(GoCommandTranscripts, RepliesToGoAndPonderhit) {
    for (const Transcript& t : go_transcripts()) {
        const EngineRun run = run_engine(t.input);
        EXPECT_EQ(run.output, t.output) << t.name;
        EXPECT_EQ(run.exit_code, 0) << t.name;
    }
}

// Fool's mate, 1. f3 e5 2. g4 Qh4 mate, as worked out by hand.
constexpr const char* FOOLS_MATE[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "rnbqkbnr/pppppppp/8/8/8/5P2/PPPPP1PP/RNBQKBNR b KQkq - 0 1",
    "rnbqkbnr/pppp1ppp/8/4p3/8/5P2/PPPPP1PP/RNBQKBNR w KQkq e6 0 2",
    "rnbqkbnr/pppp1ppp/8/4p3/6P1/5P2/PPPPP2P/RNBQKBNR b KQkq g3 0 2",
    "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3",
};

// At search time the history holds the four moves of the command: slot 4 the
// position after the pending move, slot 0 the start position.
TEST(Think, PlaysThePendingMoveOnce) {
    LoopSession session;
    ASSERT_TRUE(session.started());
    ASSERT_EQ(run_command_line("position startpos moves f2f3 e7e5 g2g4 d8h4"), Next::Continue);
    think();
    EXPECT_STREQ(move_text, "0000\n");
    EXPECT_FALSE(move_pending());
    EXPECT_EQ(std::memcmp(&g_history->slots[CURRENT_HISTORY_SLOT], g_position, sizeof(Position)), 0);
    for (int slot = 0; slot <= CURRENT_HISTORY_SLOT; ++slot) {
        Position expected = {};
        ASSERT_TRUE(parse_fen(FOOLS_MATE[slot], &expected));
        EXPECT_EQ(std::memcmp(g_history->slots[slot].board, expected.board, sizeof expected.board), 0) << slot;
        EXPECT_EQ(g_history->slots[slot].state, expected.state) << slot;
    }
    const GameHistory before = *g_history;
    think();
    EXPECT_EQ(std::memcmp(&before, g_history, sizeof(GameHistory)), 0);
    EXPECT_EQ(session.output(), "");
}

}  // namespace
