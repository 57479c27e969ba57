#include "uci/command_loop.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "board/move_tables.h"
#include "test_support.h"
#include "uci/storage.h"
#include "uci_harness.h"

using namespace std::string_view_literals;

namespace {

constexpr std::string_view UCI_REPLY = "id name VORN 0.3a\nid author Ardelmo\nuciok\n";

struct Transcript {
    std::string name;
    std::string input;
    std::string output;  // byte for byte; the exit code is always 0
};

void expect_transcript(const Transcript& t) {
    const EngineRun run = run_engine(t.input);
    EXPECT_EQ(run.output, t.output) << t.name;
    EXPECT_EQ(run.exit_code, 0) << t.name;
}

const std::vector<Transcript>& loop_transcripts() {
    const std::string uci(UCI_REPLY);
    static const std::vector<Transcript> cases = {
        {"empty input", "", ""},
        {"uci", "uci\n", uci},
        {"ucinewgame begins with uci", "ucinewgame\n", uci},
        {"isready twice", "uci\nisready\nisready\n", uci + "readyok\nreadyok\n"},
        {"a word that begins with isready", "isreadyness\n", "readyok\n"},
        {"leading blanks and tabs", " \t uci\n", uci},
        {"stop, blank lines and unknown words do nothing", "stop\n\n \t \nxyzzy\nisready\n", "readyok\n"},
        {"quit ends", "isready\nquit\nisready\n", "readyok\n"},
        {"a word that begins with quit ends", "quitting\nuci\n", ""},
        {"end of input ends", "isready\n", "readyok\n"},
        {"ucinewgame with a blank after it ends", "ucinewgame \nisready\n", ""},
        {"setoption ends", "uci\nsetoption name Hash value 16\nisready\n", uci},
        {"debug with arguments ends", "debug on\nisready\n", ""},
        {"go alone is an unknown word", "go\nisready\n", "readyok\n"},
        {"only the exact word go takes arguments", "goes depth 3\nisready\n", ""},
        {"ponderhit before isready ends", "ponderhit\nuci\n", ""},
        // Windows GUIs end their lines with CR LF; the CR is part of the line end.
        {"CR LF line ends", "uci\r\nisready\r\n", uci + "readyok\n"},
        {"a blank before the CR is an argument", "isready \r\nuci\n", ""},
        {"a last line without a newline", "uci\nisready", uci + "readyok\n"},
        {"a last line of a CR alone", "isready\n\r", "readyok\n"},
        // A NUL byte ends the text of its line; the rest of that line is ignored.
        {"text after a NUL byte is ignored", std::string("isready\0 quit\nuci\n"sv), "readyok\n" + uci},
        {"a NUL byte at the start of a line", std::string("\0uci\nisready\n"sv), "readyok\n"},
        // Other control characters are ordinary letters of a word.
        {"a control character before a word", "\x01uci\n\x0buci\nisready\n", "readyok\n"},
        {"a control character after a keyword", "uci\x1b\n", uci},
        {"bytes above 127", "\xc3\xa9uci\nuci\xff\n", uci},
    };
    return cases;
}

// Transcripts about the limits of the line and word buffers: a line holds at
// most LINE_BUFFER_SIZE - 2 characters before its newline (the newline and the
// NUL take the last two bytes); a longer line ends the process.
constexpr std::size_t LONGEST_LINE = LINE_BUFFER_SIZE - 2;

// A move list of whole rounds of the four knight moves g1f3 g8f6 f3g1 f6g8,
// which bring back the start position, padded with blanks to the given length:
// "position startpos moves" is 23 characters and each round adds 20.
std::string knight_dance(std::size_t length) {
    std::string line = "position startpos moves";
    while (line.size() + 20 <= length) line += " g1f3 g8f6 f3g1 f6g8";
    return line + std::string(length - line.size(), ' ');
}

const std::vector<Transcript>& buffer_transcripts() {
    const std::string uci(UCI_REPLY);
    const std::string long_word = "uci" + std::string(LONGEST_LINE - 3, 'x');
    static const std::vector<Transcript> cases = {
        {"a word longer than the word buffer", "uci" + std::string(300, 'x') + "\n", uci},
        {"a long first word with arguments ends", std::string(300, 'x') + " 1\nuci\n", ""},
        {"a line of the longest length", long_word + "\nisready\n", uci + "readyok\n"},
        {"a line of the longest length and CR LF", long_word + "\r\nisready\n", uci + "readyok\n"},
        {"a line one character longer ends", long_word + "x\nisready\n", ""},
        {"the tail of an over-long line is never a command",
         std::string(LONGEST_LINE + 1000, 'x') + "uci\nuci\n", ""},
        {"an over-long last line without a newline", std::string(LONGEST_LINE + 3000, 'x'), ""},
        {"text after a NUL does not count toward the limit",
         "isready" + std::string(1, '\0') + std::string(LONGEST_LINE + 1000, 'x') + "\nisready\n",
         "readyok\nreadyok\n"},
        {"a long move list that fits", "isready\n" + knight_dance(LONGEST_LINE) + "\nisready\n",
         "readyok\nreadyok\n"},
        {"a long move list one character too long", "isready\n" + knight_dance(LONGEST_LINE + 1) + "\nisready\n",
         "readyok\n"},
    };
    return cases;
}

TEST(CommandLoopTranscripts, RepliesAndEndings) {
    for (const Transcript& t : loop_transcripts()) expect_transcript(t);
}

TEST(CommandLoopTranscripts, BufferLimits) {
    for (const Transcript& t : buffer_transcripts()) expect_transcript(t);
}

// Replies are unbuffered: each reaches the GUI while the engine waits for the
// next line.
TEST(CommandLoopTranscripts, RepliesArriveBeforeTheNextLine) {
    EngineProcess engine;
    ASSERT_TRUE(engine.started());
    engine.send("uci\n");
    EXPECT_EQ(engine.read_until("uciok\n"), UCI_REPLY);
    engine.send("isready\n");
    EXPECT_EQ(engine.read_until("readyok\n"), "readyok\n");
    engine.send("quit\n");
    EXPECT_EQ(engine.read_to_end(), "");
    EXPECT_EQ(engine.wait_for_exit(), 0);
}

// Started lenient (vorn --lenient), the engine passes over the settings that
// some GUIs send to every engine; every other line is handled as without it.
const std::vector<Transcript>& lenient_transcripts() {
    const std::string uci(UCI_REPLY);
    static const std::vector<Transcript> cases = {
        {"setoption is passed over", "uci\nsetoption name OwnBook value false\nisready\n", uci + "readyok\n"},
        {"debug is passed over", "debug off\nisready\n", "readyok\n"},
        {"register is passed over", "register later\nisready\n", "readyok\n"},
        {"leading blanks before setoption", " \tsetoption name Hash value 16\nisready\n", "readyok\n"},
        // The three words exactly: a word that merely begins with one of them is
        // an unknown command with arguments, which still ends the engine.
        {"a word that begins with setoption ends", "setoptions name Hash\nisready\n", ""},
        {"debugging with arguments ends", "debugging on\nisready\n", ""},
        {"other commands with arguments still end", "ucinewgame now\nisready\n", ""},
        {"the game goes on after a setting",
         "isready\nsetoption name Ponder value true\nposition fen 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1\n"
         "debug on\ngo wtime 60000 btime 60000\n",
         "readyok\ninfo depth 8 score cp 14985 pv a1a8\nbestmove a1a8\n"},
    };
    return cases;
}

TEST(CommandLoopTranscripts, LenientPassesOverGuiSettings) {
    for (const Transcript& t : lenient_transcripts()) {
        const EngineRun run = run_engine(t.input, {"--lenient"});
        EXPECT_EQ(run.output, t.output) << t.name;
        EXPECT_EQ(run.exit_code, 0) << t.name;
    }
}

TEST(CommandLoop, LenientPassesOverGuiSettingsInProcess) {
    ensure_engine_initialised();
    for (const Transcript& t : lenient_transcripts()) {
        int exit_code = -1;
        g_lenient = true;
        const std::string output = run_in_process(t.input, &exit_code);
        g_lenient = false;
        EXPECT_EQ(output, t.output) << t.name;
        EXPECT_EQ(exit_code, 0) << t.name;
    }
    // Without the switch the same settings end the engine, in process as well.
    int exit_code = -1;
    EXPECT_EQ(run_in_process("debug off\nisready\n", &exit_code), "");
}

TEST(CommandLoop, LaterIsreadyBuildsNothing) {
    ensure_engine_initialised();
    const MoveTables* tables = g_move_tables;
    int exit_code = -1;
    EXPECT_EQ(run_in_process("isready\nisready\n", &exit_code), "readyok\nreadyok\n");
    EXPECT_EQ(exit_code, 0);
    EXPECT_EQ(g_move_tables, tables);
}

// The bench tool sets up its positions through run_command_line.
TEST(CommandLoop, RunCommandLineTakesOneLine) {
    LoopSession session;
    ASSERT_TRUE(session.started());
    EXPECT_EQ(run_command_line("isready"), Next::Continue);
    EXPECT_EQ(run_command_line("uci\nquit\n"), Next::Continue);
    EXPECT_EQ(run_command_line("quit"), Next::Stop);
    EXPECT_EQ(run_command_line(("isready" + std::string(LONGEST_LINE - 7, 'x')).c_str()), Next::Continue);
    EXPECT_EQ(run_command_line(("isready" + std::string(LONGEST_LINE - 6, 'x')).c_str()), Next::Stop);
    EXPECT_EQ(session.output(), "readyok\n" + std::string(UCI_REPLY) + "readyok\n");
}

struct ScanCase {
    const char* name;
    std::string line;
    int cursor;        // where the scan starts
    std::string word;  // what it leaves in g_token
    int cursor_after;  // on the character that ended the word
};

TEST(CommandLoop, ScanWord) {
    LoopSession session;
    ASSERT_TRUE(session.started());
    const ScanCase cases[] = {
        {"word alone", "uci\n", 0, "uci", 3},
        {"blanks and tabs before", " \t go wtime\n", 0, "go", 5},
        {"from the middle of a line", "go wtime 5\n", 2, "wtime", 8},
        {"nothing left", "go   \n", 2, "", 5},
        {"a word that ends the text", "go", 0, "go", 2},
        // 300 characters: the first 255 are kept, the cursor passes the whole word.
        {"an over-long word is cut", std::string(300, 'y') + " z\n", 0, std::string(255, 'y'), 300},
    };
    for (const ScanCase& c : cases) {
        c.line.copy(g_line, c.line.size());
        g_line[c.line.size()] = '\0';
        g_cursor = c.cursor;
        scan_word();
        EXPECT_EQ(std::string(g_token), c.word) << c.name;
        EXPECT_EQ(g_cursor, c.cursor_after) << c.name;
    }
}

}  // namespace
