#include "uci/position_command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "board/fen.h"
#include "board/make_move.h"
#include "board/movegen.h"
#include "engine_process.h"
#include "test_support.h"
#include "uci/storage.h"
#include "uci_harness.h"

namespace {

// ---------------------------------------------------------------------------
// The position command as a GUI sends it. A position command writes nothing,
// so each transcript ends with isready: "readyok" shows that the engine took
// the command and goes on, its absence that the command ended the process.

struct Transcript {
    std::string name;
    std::string input;
    std::string output;  // the exit code is always 0
};

constexpr char PROMOTION_FEN[] = "8/4P3/8/8/8/8/k7/7K w - - 0 1";  // White: Kh1, Pe7; Black: Ka2

std::string after_isready(const std::string& command) { return "isready\n" + command + "isready\n"; }

const std::vector<Transcript>& position_transcripts() {
    const std::string promotion = std::string("position fen ") + PROMOTION_FEN + " moves ";
    const std::string accepted = "readyok\nreadyok\n";
    const std::string ended = "readyok\n";
    static const std::vector<Transcript> cases = {
        {"startpos", after_isready("position startpos\n"), accepted},
        {"startpos with moves", after_isready("position startpos moves e2e4 e7e5\n"), accepted},
        {"moves and nothing else", after_isready("position startpos moves\n"), accepted},
        {"moves and blanks only", after_isready("position startpos moves \t \n"), accepted},
        {"blanks and tabs after the last move", after_isready("position startpos moves e2e4 e7e5 \t \n"), accepted},
        {"tabs between the words", after_isready("position\tstartpos\tmoves\te2e4\n"), accepted},
        {"words that begin with the keywords", after_isready("positional startposition movesx e2e4\n"), accepted},
        {"CR LF line end", after_isready("position startpos moves e2e4\r\n"), accepted},
        {"fen with moves",
         after_isready("position fen rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1 moves e7e5\n"),
         accepted},
        {"promotion letter q", after_isready(promotion + "e7e8q\n"), accepted},
        {"promotion letter Q", after_isready(promotion + "e7e8Q\n"), accepted},
        {"promotion letter N", after_isready(promotion + "e7e8N\n"), accepted},
        {"an upper-case last word is ignored", after_isready("position startpos moves e2e4 E7E5\n"), accepted},
        {"a word other than moves ends the command", after_isready("position startpos banana e7e5\n"), accepted},
        {"a move list from the current position",
         after_isready("position startpos\nposition current moves e2e4\n"), accepted},
        {"a FEN with four fields takes the move list as its clock",
         after_isready("position fen 7k/8/8/8/8/8/8/K7 w - - moves e7e5\n"), accepted},
        // The failures of the command end the process.
        {"an illegal move", after_isready("position startpos moves e7e5\n"), ended},
        {"an illegal move later in the list", after_isready("position startpos moves e2e4 e7e5 e4e5\n"), ended},
        {"a to square off the board", after_isready("position startpos moves e2e9\n"), ended},
        {"a promotion without its letter", after_isready(promotion + "e7e8\n"), ended},
        {"a superfluous promotion letter", after_isready("position startpos moves e2e4q\n"), ended},
        {"a move word of two characters", after_isready("position startpos moves e2\n"), ended},
        {"a first move word in upper case", after_isready("position startpos moves E2E4\n"), ended},
        {"a first move word that is no move", after_isready("position startpos moves xyz\n"), ended},
        {"text after the word that ended the list", after_isready("position startpos moves e2e4 E7E5 e7e5\n"), ended},
        {"a blank after the word that ended the list", after_isready("position startpos moves e2e4 E7E5 \n"), ended},
        {"nine ranks", after_isready("position fen 8/8/8/8/8/8/8/8/8 w - - 0 1\n"), ended},
        {"two blanks inside a FEN", after_isready("position fen 7k/8/8/8/8/8/8/K7  w - - 0 1\n"), ended},
        {"a tab inside a FEN", after_isready("position fen 7k/8/8/8/8/8/8/K7\tw - - 0 1\n"), ended},
        // The game Position is undefined until a startpos or fen sets it up.
        {"a move list before any startpos or fen", after_isready("position current moves e2e4\n"), ended},
        // The pending e2e4 of the first command is replaced, never played: e7e5
        // is matched in the start position, where White is to move.
        {"a pending move is not played by the next command",
         after_isready("position startpos moves e2e4\nposition current moves e7e5\n"), ended},
        // Before the first isready there is no game Position at all.
        {"startpos before isready", "position startpos\nuci\n", ""},
        {"fen before isready", std::string("position fen ") + START_FEN + "\nuci\n", ""},
        {"a move list before isready", "position current moves e2e4\nuci\n", ""},
    };
    return cases;
}

TEST(PositionCommandTranscripts, AcceptedFormsAndFailures) {
    for (const Transcript& t : position_transcripts()) {
        const EngineRun run = run_engine(t.input);
        EXPECT_EQ(run.output, t.output) << t.name;
        EXPECT_EQ(run.exit_code, 0) << t.name;
    }
}

// ---------------------------------------------------------------------------
// The game state after a position command, examined in-process.

// The FEN reader and make_move number the piece-list slots differently, so a
// game position is compared with a FEN by what a FEN describes.
void expect_same_game_position(const Position& actual, const char* fen, const std::string& context) {
    const Position expected = position_from(fen);
    EXPECT_EQ(std::memcmp(actual.board, expected.board, sizeof actual.board), 0) << context;
    EXPECT_EQ(actual.state, expected.state) << context;
    EXPECT_EQ(actual.ep_square, expected.ep_square) << context;
}

bool all_zero(const Position& pos) {
    const Position zero = {};
    return std::memcmp(&pos, &zero, sizeof(Position)) == 0;
}

struct LineMove {
    const char* fen_after;  // the game position after the move, worked out by hand
    Square from, to;
    std::uint8_t piece_slot;  // the mover's slot as the FEN reader numbered the start position
};

// 1. e4 g5 2. d4 f6 3. Qh5 mate. Slots of the start position: White a2..h2 are
// 0..7 and a1..h1 8..15; Black a8..h8 are 0..7 and a7..h7 8..15.
constexpr char LINE_START[] = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
constexpr LineMove LINE[] = {
    {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", 0x41, 0x43, 4},    // e2e4, e2 is slot 4
    {"rnbqkbnr/pppppp1p/8/6p1/4P3/8/PPPP1PPP/RNBQKBNR w KQkq g6 0 2", 0x66, 0x64, 14},  // g7g5, 8 + 6
    {"rnbqkbnr/pppppp1p/8/6p1/3PP3/8/PPP2PPP/RNBQKBNR b KQkq d3 0 2", 0x31, 0x33, 3},   // d2d4
    {"rnbqkbnr/ppppp2p/5p2/6p1/3PP3/8/PPP2PPP/RNBQKBNR w KQkq - 0 3", 0x56, 0x55, 13},  // f7f6, 8 + 5
    {"rnbqkbnr/ppppp2p/5p2/6pQ/3PP3/8/PPP2PPP/RNB1KBNR b KQkq - 1 3", 0x30, 0x74, 11},  // d1h5, 8 + 3
};

// The FEN of the line's position after the given number of moves.
const char* line_fen(int moves) { return moves == 0 ? LINE_START : LINE[moves - 1].fen_after; }

// With the game Position after `moves` moves of the line, slot 4 holds it and
// slots 3, 2, 1, 0 the positions one to four moves earlier; slots before the
// start of the game, and slot 5, are all zero.
void expect_history_after(int moves, const std::string& context) {
    EXPECT_EQ(std::memcmp(&g_history->slots[CURRENT_HISTORY_SLOT], g_position, sizeof(Position)), 0) << context;
    for (int slot = 0; slot < HISTORY_SLOTS; ++slot) {
        const int moves_then = moves - (CURRENT_HISTORY_SLOT - slot);
        const std::string where = context + ", slot " + std::to_string(slot);
        if (slot > CURRENT_HISTORY_SLOT || moves_then < 0) {
            EXPECT_TRUE(all_zero(g_history->slots[slot])) << where;
        } else {
            expect_same_game_position(g_history->slots[slot], line_fen(moves_then), where);
        }
    }
}

void expect_pending(Square from, Square to, std::uint8_t piece_slot, std::uint8_t promotion,
                    const std::string& context) {
    EXPECT_TRUE(move_pending()) << context;
    EXPECT_EQ(g_pending_move.from, from) << context;
    EXPECT_EQ(g_pending_move.to, to) << context;
    EXPECT_EQ(g_pending_move.piece_slot, piece_slot) << context;
    EXPECT_EQ(g_pending_move.captured_slot, NO_CAPTURE) << context;
    EXPECT_EQ(g_pending_move.promotion, promotion) << context;
    EXPECT_EQ(g_pending_move.reserved, 0) << context;
    EXPECT_EQ(g_pending_move.score, 0) << context;
}

struct HistoryCase {
    const char* name;
    const char* command;
    int moves;
};

TEST(PositionCommand, HistorySlotsAndPendingMove) {
    const HistoryCase cases[] = {
        {"no moves", "position startpos", 0},
        {"one move", "position startpos moves e2e4", 1},
        {"two moves", "position startpos moves e2e4 g7g5", 2},
        {"three moves", "position startpos moves e2e4 g7g5 d2d4", 3},
        {"five moves", "position startpos moves e2e4 g7g5 d2d4 f7f6 d1h5", 5},
    };
    for (const HistoryCase& c : cases) {
        LoopSession session;
        ASSERT_TRUE(session.started());
        ASSERT_EQ(run_command_line(c.command), Next::Continue) << c.name;
        EXPECT_FALSE(awaiting_position) << c.name;
        if (c.moves == 0) {
            EXPECT_FALSE(move_pending()) << c.name;
            expect_same_game_position(*g_position, LINE_START, c.name);
            expect_history_after(0, c.name);
            continue;
        }
        // The last move is held back: the game stands one move short of it.
        const LineMove& last = LINE[c.moves - 1];
        expect_pending(last.from, last.to, last.piece_slot, 0, c.name);
        expect_same_game_position(*g_position, line_fen(c.moves - 1), c.name);
        expect_history_after(c.moves - 1, c.name);
        // When the engine is asked to move, the pending move is played first.
        play_pending_move();
        EXPECT_FALSE(move_pending()) << c.name;
        expect_same_game_position(*g_position, line_fen(c.moves), std::string(c.name) + " played");
        expect_history_after(c.moves, std::string(c.name) + " played");
    }
}

TEST(PositionCommand, PendingMoveOfAnEarlierCommandIsReplacedUnplayed) {
    LoopSession session;
    ASSERT_TRUE(session.started());
    ASSERT_EQ(run_command_line("position startpos moves e2e4"), Next::Continue);
    ASSERT_EQ(run_command_line("position current moves d2d4"), Next::Continue);
    expect_pending(0x31, 0x33, 3, 0, "d2d4 from the start position");
    expect_same_game_position(*g_position, LINE_START, "e2e4 was never played");
    expect_history_after(0, "e2e4 was never played");
}

TEST(PositionCommand, StartposAndFenClearThePendingMove) {
    const std::string commands[] = {"position startpos", "position startpos moves",
                                    std::string("position fen ") + START_FEN};
    for (const std::string& command : commands) {
        LoopSession session;
        ASSERT_TRUE(session.started());
        ASSERT_EQ(run_command_line("position startpos moves e2e4"), Next::Continue);
        ASSERT_EQ(run_command_line(command.c_str()), Next::Continue) << command;
        EXPECT_FALSE(move_pending()) << command;
        expect_history_after(0, command);
    }
}

// A command that neither sets up a position nor reads a move list does not
// allow a search.
TEST(PositionCommand, ACommandThatChangesNothingLeavesAwaitingPosition) {
    LoopSession session;
    ASSERT_TRUE(session.started());
    ASSERT_EQ(run_command_line("position current"), Next::Continue);
    EXPECT_TRUE(awaiting_position);
    ASSERT_EQ(run_command_line("position startpos"), Next::Continue);
    ASSERT_EQ(run_command_line("position current moves"), Next::Continue);
    EXPECT_FALSE(awaiting_position);
}

struct PromotionCase {
    const char* letter;
    std::uint8_t kind;
};

TEST(PositionCommand, PromotionLettersInEitherCase) {
    const PromotionCase cases[] = {{"q", QUEEN},  {"Q", QUEEN},   {"r", ROOK},   {"R", ROOK},
                                   {"b", BISHOP}, {"B", BISHOP},  {"n", KNIGHT}, {"N", KNIGHT}};
    for (const PromotionCase& c : cases) {
        LoopSession session;
        ASSERT_TRUE(session.started());
        const std::string command = std::string("position fen ") + PROMOTION_FEN + " moves e7e8" + c.letter;
        ASSERT_EQ(run_command_line(command.c_str()), Next::Continue) << command;
        // The pawn on e7 is White's first piece read: slot 0.
        expect_pending(0x46, 0x47, 0, c.kind, command);
    }
}

struct GameCase {
    std::string name;
    std::string command;
    const char* fen;        // the game position afterwards
    bool pending;           // a1a2 (the white king, slot 0) pending
};

// How the FEN text is cut from the line, and how move words are cut.
TEST(PositionCommand, FenCollectionAndMoveWords) {
    const std::string fen = "7k/8/8/8/8/8/8/K7 w - - 0 1";  // White: Ka1 (slot 0); Black: Kh8
    const GameCase cases[] = {
        {"six fields, then moves", "position fen " + fen + " moves a1a2", fen.c_str(), true},
        {"a tab after the sixth field", "position fen " + fen + "\tmoves a1a2", fen.c_str(), true},
        {"blanks after the sixth field", "position fen " + fen + "   ", fen.c_str(), false},
        // Fields five and six are the words moves and a1a2: the clock reads 0.
        {"four fields swallow the move list", "position fen 7k/8/8/8/8/8/8/K7 w - - moves a1a2", fen.c_str(), false},
        // 26 characters before the full-move field, whose digits fill the text
        // to 255 characters; the digits left over are read as the next word.
        {"a text cut at 255 characters",
         "position fen 7k/8/8/8/8/8/8/K7 w - - 0 " + std::string(300, '1') + " moves a1a2", fen.c_str(), false},
        // Six characters make a move word; only five count.
        {"a sixth character is dropped", "position fen " + fen + " moves a1a2xy", fen.c_str(), true},
        // The word is cut after six characters and its rest, 2, is the next word,
        // which is no move and ends the list.
        {"a word longer than six characters", "position fen " + fen + " moves a1a2xy2", fen.c_str(), true},
    };
    for (const GameCase& c : cases) {
        LoopSession session;
        ASSERT_TRUE(session.started());
        ASSERT_EQ(run_command_line(c.command.c_str()), Next::Continue) << c.name;
        expect_same_game_position(*g_position, c.fen, c.name);
        if (c.pending) {
            expect_pending(0x00, 0x01, 0, 0, c.name);
        } else {
            EXPECT_FALSE(move_pending()) << c.name;
        }
    }
}

struct ParseCase {
    const char* name;
    const char* text;
    Square from, to;
    std::uint8_t promotion;
};

TEST(PositionCommand, ParseMoveText) {
    const ParseCase cases[] = {
        {"a plain move", "e2e4", 0x41, 0x43, 0},
        {"corner to corner", "h8a1", 0x77, 0x00, 0},
        {"a queen promotion", "e7e8q", 0x46, 0x47, QUEEN},
        {"an upper-case promotion letter", "a2a1N", 0x01, 0x00, KNIGHT},
        {"a letter that promotes to nothing", "e7e8k", 0x46, 0x47, 0},
        {"upper-case files name the same squares", "E2E4", 0x41, 0x43, 0},
        {"rank 9 sets bit 3", "e2e9", 0x41, 0x48, 0},  // 0x40 | ('9' - '1')
        // Missing characters count as zero: ((0 * 16 - 16) & 0xFF) | ((0 - '1') & 0xFF) = 0xF0 | 0xCF.
        {"a text of two characters", "e2", 0x41, 0xFF, 0},
    };
    for (const ParseCase& c : cases) {
        const ParsedMove move = parse_move_text(c.text);
        EXPECT_EQ(move.from, c.from) << c.name;
        EXPECT_EQ(move.to, c.to) << c.name;
        EXPECT_EQ(move.promotion, c.promotion) << c.name;
    }
}

struct FindCase {
    const char* name;
    const char* fen;
    const char* text;
    int index;
};

TEST(PositionCommand, FindGameMove) {
    // White's start moves: each pawn a2..h2 single then double push (indexes
    // 0..15), then b1a3, b1c3, g1f3, g1h3 (16..19).
    // White Pb7 (slot 0) and Ke1 (slot 1): b7a8 takes the rook as q, r, b, n
    // (0..3), then b7b8 as q, r, b, n (4..7).
    constexpr char promotions[] = "r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1";
    const FindCase cases[] = {
        {"e2e4", START_FEN, "e2e4", 9},
        {"g1f3", START_FEN, "g1f3", 18},
        {"the last pawn move", START_FEN, "h2h4", 15},
        {"a move no piece can make", START_FEN, "e2e5", -1},
        {"a superfluous promotion letter", START_FEN, "e2e4q", -1},
        {"rook promotion with capture", promotions, "b7a8r", 1},
        {"knight promotion", promotions, "b7b8n", 7},
        {"a promotion without its letter", promotions, "b7b8", -1},
        // Black: Kh8; White: Qf7, Kg6 — stalemate, no move at all.
        {"an empty list", "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "h8g8", -1},
    };
    for (const FindCase& c : cases) {
        LoopSession session;
        ASSERT_TRUE(session.started());
        const std::string command = std::string("position fen ") + c.fen;
        ASSERT_EQ(run_command_line(command.c_str()), Next::Continue) << c.name;
        generate_legal_moves(*g_position, *g_game_moves);
        EXPECT_EQ(find_game_move(parse_move_text(c.text)), c.index) << c.name;
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Long games. A GUI sends the whole game with every move, so the position line
// grows by a move word each ply and must be followed to its end however long
// the game runs.

namespace {

// A legal game from the start position, the same on every run: at each turn
// the move at a stride through the legal list, passing over a move after which
// the opponent has no move, so that the game can always go on (the engine
// judges no draws). positions[i] is the position after the first i moves.
struct LongGame {
    std::vector<std::string> words;
    std::vector<Position> positions;
};

bool opponent_can_move(const Position& after) {
    MoveList replies{};
    generate_legal_moves(after, replies);
    return replies.count > 0;
}

LongGame play_long_game(int plies) {
    LongGame game;
    game.positions.push_back(position_from(START_FEN));
    for (int ply = 0; ply < plies; ++ply) {
        const Position& pos = game.positions.back();
        MoveList moves{};
        generate_legal_moves(pos, moves);
        for (int tried = 0; tried < moves.count; ++tried) {
            const Move& move = moves.entries[(ply * 7 + tried) % moves.count];
            Position after = pos;
            make_move(move, after);
            if (!opponent_can_move(after)) continue;
            game.words.push_back(move_name(move));
            game.positions.push_back(after);
            break;
        }
        if (game.positions.size() != static_cast<std::size_t>(ply) + 2) {
            ADD_FAILURE() << "every move at ply " << ply << " ends the game";
            break;
        }
    }
    return game;
}

// The position command of the game's first plies moves.
std::string position_line(const LongGame& game, int plies) {
    std::string line = "position startpos moves";
    for (int i = 0; i < plies; ++i) line += " " + game.words[i];
    return line;
}

}  // namespace

// The longest game the line allows for: its position command is followed move
// by move, the last move held back, exactly as for a short game.
TEST(PositionCommand, TheLongestGameIsFollowedToItsLastMove) {
    const LongGame game = play_long_game(LONGEST_GAME_PLIES);
    ASSERT_EQ(game.words.size(), static_cast<std::size_t>(LONGEST_GAME_PLIES));
    const std::string line = position_line(game, LONGEST_GAME_PLIES);
    ASSERT_LT(line.size(), static_cast<std::size_t>(LINE_BUFFER_SIZE - 2));
    LoopSession session;
    ASSERT_TRUE(session.started());
    ASSERT_EQ(run_command_line(line.c_str()), Next::Continue);
    EXPECT_FALSE(awaiting_position);
    const Position& before_last = game.positions[LONGEST_GAME_PLIES - 1];
    EXPECT_EQ(std::memcmp(g_position, &before_last, sizeof(Position)), 0);
    EXPECT_EQ(std::memcmp(&g_history->slots[CURRENT_HISTORY_SLOT - 1], &game.positions[LONGEST_GAME_PLIES - 2],
                          sizeof(Position)),
              0);
    EXPECT_EQ(move_name(g_pending_move), game.words.back());
    play_pending_move();
    EXPECT_EQ(std::memcmp(g_position, &game.positions.back(), sizeof(Position)), 0);
}

// 300 moves a side through the real engine, the whole game sent before every
// move as a GUI sends it. The old 2048-byte line ended the engine after about
// 400 plies; the engine is asked to move on either side of that and at the end.
TEST(PositionCommandProcess, AGameOf300MovesASideIsPlayedToTheEnd) {
    constexpr int PLIES = 600;
    constexpr int ASK_AT[] = {41, 404, 405, PLIES};
    const LongGame game = play_long_game(PLIES);
    ASSERT_EQ(game.words.size(), static_cast<std::size_t>(PLIES));
    EngineProcess engine;
    ASSERT_TRUE(engine.started());
    engine.send("uci\nisready\n");
    ASSERT_EQ(engine.read_through_line("readyok"), "id name VORN 0.3a\nid author Ardelmo\nuciok\nreadyok\n");
    for (int plies = 1; plies <= PLIES; ++plies) {
        engine.send(position_line(game, plies) + "\n");
        if (std::find(std::begin(ASK_AT), std::end(ASK_AT), plies) == std::end(ASK_AT)) {
            engine.send("isready\n");
            ASSERT_EQ(engine.read_through_line("readyok"), "readyok\n") << "after " << plies << " plies";
            continue;
        }
        engine.send("go wtime 60000 btime 60000\n");
        const std::string reply = engine.read_through_line("bestmove ");
        const std::size_t at = reply.find("bestmove ");
        ASSERT_NE(at, std::string::npos) << "after " << plies << " plies: " << reply;
        EXPECT_EQ(reply.rfind("info depth ", 0), 0u) << reply;
        const std::string best = reply.substr(at + 9, reply.size() - at - 10);
        MoveList legal{};
        generate_legal_moves(game.positions[plies], legal);
        EXPECT_GE(find_move(legal, best.c_str()), 0) << best << " after " << plies << " plies";
    }
    engine.send("quit\n");
    EXPECT_EQ(engine.read_to_end(), "");
    EXPECT_EQ(engine.wait_for_exit(), 0);
}
