// vorn explain, run as a user runs it: the board and FEN, both evaluations
// term by term, and a search that is the one go runs, shown root move by
// root move in the order searched; with --json the same, as one JSON object.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "test_support.h"
#include "tools/bench_positions.h"

namespace {

// The total nodes of vorn bench over the same positions: explain searches as
// go does, node for node.
constexpr unsigned long long kBenchSignature = 45489557ULL;

struct RootLine {
    std::string move;
    std::string mark;  // "<=", ">=" or empty
    int score;         // from White's point of view
};

struct Explanation {
    int exit_code = -1;
    std::vector<std::string> lines;
    bool white_to_move = false;
    int depth = 0;
    int root_moves = -1;  // as the search header gives it
    std::vector<RootLine> searched;
    std::string best_move;
    int score = 0;  // from the side to move
    unsigned long long nodes = 0;
};

bool is_move_text(const std::string& text) {
    const bool squares = text.size() >= 4 && text[0] >= 'a' && text[0] <= 'h' && text[1] >= '1' && text[1] <= '8' &&
                         text[2] >= 'a' && text[2] <= 'h' && text[3] >= '1' && text[3] <= '8';
    return squares && (text.size() == 4 || (text.size() == 5 && std::string("qrbn").find(text[4]) != std::string::npos));
}

// A line of the root list: "<n>  <move> <score>", the score signed and marked
// <= or >= where it is a bound.
bool read_root_line(const std::string& line, RootLine& out) {
    int number = 0;
    char move[8] = {};
    char score[16] = {};
    int used = 0;
    if (std::sscanf(line.c_str(), " %d %7s %15s%n", &number, move, score, &used) != 3) return false;
    if (used != static_cast<int>(line.size()) || !is_move_text(move)) return false;
    std::string text = score;
    out.mark = text.rfind("<=", 0) == 0 || text.rfind(">=", 0) == 0 ? text.substr(0, 2) : "";
    text.erase(0, out.mark.size());
    if (text.size() < 2 || (text[0] != '+' && text[0] != '-')) return false;
    out.move = move;
    out.score = std::stoi(text);
    return true;
}

Explanation explain(const std::string& arguments) {
    const ProgramRun run = run_vorn("explain " + arguments);
    Explanation e;
    e.exit_code = run.exit_code;
    e.lines = lines_of(run.out);
    for (const std::string& line : e.lines) {
        if (line.rfind("White to move;", 0) == 0) e.white_to_move = true;
        std::sscanf(line.c_str(), "Search as go runs it: depth %d, %d root moves", &e.depth, &e.root_moves);
        if (RootLine root{}; read_root_line(line, root)) e.searched.push_back(root);
        char move[8] = {};
        long long ms = 0;
        if (std::sscanf(line.c_str(), "bestmove %7s score cp %d (for the side to move) nodes %llu time %lld ms", move,
                        &e.score, &e.nodes, &ms) == 4) {
            e.best_move = move;
        }
    }
    return e;
}

bool has_line(const Explanation& e, const std::string& line) {
    for (const std::string& l : e.lines) {
        if (l == line) return true;
    }
    return false;
}

// The root list as the search narrowed its window: a move is marked as a bound
// exactly where its score equals the best score of the moves searched before
// it (the side to move's bound, which fail-hard returns for a move that cannot
// beat it), and the move chosen is the first one searched with the best score.
void expect_root_list_consistent(const Explanation& e) {
    ASSERT_GT(e.root_moves, 0);
    ASSERT_EQ(static_cast<int>(e.searched.size()), e.root_moves);
    int best = e.white_to_move ? -32000 : 32000;
    std::string chosen;
    for (const RootLine& r : e.searched) {
        const bool at_bound = r.score == best;
        EXPECT_EQ(r.mark, at_bound ? (e.white_to_move ? "<=" : ">=") : "") << r.move;
        if (e.white_to_move ? r.score > best : r.score < best) {
            best = r.score;
            chosen = r.move;
        }
    }
    EXPECT_EQ(e.best_move, chosen);
    EXPECT_EQ(e.score, e.white_to_move ? best : -best);
}

TEST(Explain, SearchesTheBenchPositionsAsGoDoes) {
    if (kSanitized) GTEST_SKIP() << "the node count is the same in every build; the Release build checks it";
    unsigned long long nodes = 0;
    for (const char* arguments : BENCH_POSITIONS) {
        SCOPED_TRACE(arguments);
        const Explanation e = explain(std::string("'") + arguments + "'");
        ASSERT_EQ(e.exit_code, 0);
        if (e.best_move.empty()) {
            EXPECT_TRUE(has_line(e, "Search: no legal move (checkmate); bestmove 0000") ||
                        has_line(e, "Search: no legal move (stalemate); bestmove 0000"));
            continue;
        }
        EXPECT_TRUE(e.depth == 7 || e.depth == 8);
        expect_root_list_consistent(e);
        nodes += e.nodes;
    }
    EXPECT_EQ(nodes, kBenchSignature);
}

TEST(Explain, ShowsThePositionTheSearchStartsFrom) {
    // The last move of the list is played before the search, as by go.
    const Explanation e = explain("startpos moves e2e4 e7e5");
    ASSERT_EQ(e.exit_code, 0);
    EXPECT_TRUE(has_line(e, " 5 | . . . . p . . . |"));
    EXPECT_TRUE(has_line(e, "FEN rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 1"));
    EXPECT_TRUE(has_line(e, "White to move; pieces on the board: White 16, Black 16; leaf ply 7"));
    // Material 3800 a side; both evaluations give +11 in all.
    EXPECT_TRUE(has_line(e, "  material                       3800   3800"));
    EXPECT_TRUE(has_line(e, "  side to move                     11      0"));
    expect_root_list_consistent(e);
}

TEST(Explain, MatesAndShortCuts) {
    struct Case {
        const char* name;
        const char* arguments;
        std::vector<std::string> expected_lines;
    };
    const Case cases[] = {
        {"mated: no terms, no search",
         "'fen 6k1/8/8/8/8/8/5PPP/r5K1 w - - 0 1'",
         {"  White is checkmated: -14880, the mate score of the leaf ply",
          "Search: no legal move (checkmate); bestmove 0000"}},
        {"stalemated", "'fen 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1'",
         {"  Black is stalemated: 0", "Search: no legal move (stalemate); bestmove 0000"}},
        // Queen against the king on e5: centre distance 0 + 0, kings four
        // apart: 21 x 0 - 18 x 4.
        {"the short cut of queen against king", "'fen 8/8/8/4k3/8/8/8/3QK3 w - - 0 1'",
         {"  endgame short cut               -72      0",
          "  (a lone king: the short cut leaves out every pawn and line term)"}},
        // Mate in one for Black once the pending h1g1 is played.
        {"the words may come as separate arguments", "fen r5k1/8/8/8/8/8/5PPP/7K w - - 0 1 moves h1g1",
         {"Black to move; pieces on the board: White 4, Black 2; leaf ply 8"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Explanation e = explain(c.arguments);
        EXPECT_EQ(e.exit_code, 0);
        for (const std::string& line : c.expected_lines) EXPECT_TRUE(has_line(e, line)) << line;
    }
}

TEST(Explain, RefusesWhatThePositionCommandRefuses) {
    for (const char* arguments : {"'fen 8/8/8/8/8/8/8/8 w - - 0 1'", "'startpos moves e2e5'", "nonsense"}) {
        SCOPED_TRACE(arguments);
        const ProgramRun run = run_vorn(std::string("explain ") + arguments);
        EXPECT_EQ(run.exit_code, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(lines_of(run.err).size(), 1u) << run.err;
    }
}

// ---- the JSON form ----

// The value after "name": at each place it stands in the JSON text: a string
// with its quotes, or everything up to the next comma or closing bracket.
std::vector<std::string> json_values(const std::string& json, const std::string& name) {
    std::vector<std::string> values;
    const std::string key = "\"" + name + "\":";
    for (std::size_t at = json.find(key); at != std::string::npos; at = json.find(key, at + 1)) {
        const std::size_t start = at + key.size();
        const std::size_t end = json[start] == '"' ? json.find('"', start + 1) + 1 : json.find_first_of(",}]", start);
        values.push_back(json.substr(start, end - start));
    }
    return values;
}

std::string json_field(const std::string& json, const std::string& name) {
    const std::vector<std::string> found = json_values(json, name);
    return found.size() == 1 ? found[0] : "(" + std::to_string(found.size()) + " fields)";
}

// The objects of the JSON text that hold exactly the given keys, in that
// order, each as the values of its keys (strings without their quotes).
std::vector<std::vector<std::string>> json_records(const std::string& json, const std::vector<std::string>& keys) {
    std::vector<std::vector<std::string>> records;
    const std::string opening = "{\"" + keys[0] + "\":";
    for (std::size_t at = json.find(opening); at != std::string::npos; at = json.find(opening, at + 1)) {
        const std::string object = json.substr(at, json.find('}', at) - at + 1);
        std::vector<std::string> record;
        std::string rebuilt = "{";
        for (const std::string& key : keys) {
            const std::vector<std::string> value = json_values(object, key);
            if (value.size() != 1) break;
            rebuilt += (record.empty() ? "\"" : ",\"") + key + "\":" + value[0];
            const bool quoted = value[0].size() >= 2 && value[0].front() == '"';
            record.push_back(quoted ? value[0].substr(1, value[0].size() - 2) : value[0]);
        }
        if (rebuilt + "}" == object) records.push_back(record);
    }
    return records;
}

bool is_integer(const std::string& text) {
    const std::size_t digits = text.rfind('-', 0) == 0 ? 1 : 0;
    return text.size() > digits && text.find_first_not_of("0123456789", digits) == std::string::npos;
}

// The term lines of both evaluations as the text shows them, in order:
// "<name>:<White>:<Black>". A term line is indented by two spaces and ends
// in two numbers, each after spaces.
std::vector<std::string> text_terms(const Explanation& e) {
    std::vector<std::string> terms;
    for (const std::string& line : e.lines) {
        RootLine root{};
        if (line.size() < 3 || line.rfind("  ", 0) != 0 || line[2] == ' ' || read_root_line(line, root)) continue;
        const std::size_t black_at = line.find_last_of(' ') + 1;
        const std::size_t white_end = line.find_last_not_of(' ', black_at - 1) + 1;
        const std::size_t white_at = line.find_last_of(' ', white_end - 1) + 1;
        const std::size_t name_end = line.find_last_not_of(' ', white_at - 1) + 1;
        const std::string black = line.substr(black_at), white = line.substr(white_at, white_end - white_at);
        if (!is_integer(black) || !is_integer(white) || name_end <= 2 || white_at == name_end) continue;
        terms.push_back(line.substr(2, name_end - 2) + ":" + white + ":" + black);
    }
    return terms;
}

// The JSON is the text's explanation field by field: the position, every term
// of both evaluations, every root move with its score and bound, the chosen
// move, its score and the nodes.
TEST(Explain, TheJsonFormHoldsWhatTheTextShows) {
    constexpr const char* kPositions[] = {
        "fen 4k3/8/8/8/8/8/4P3/4K3 w - - 0 1",             // White to move: bounds are <=
        "fen 4k3/8/8/8/8/8/4P3/4K3 b - - 0 1",             // Black to move: bounds are >=
        "fen 6k1/8/8/8/8/8/5PPP/r5K1 w - - 0 1",           // checkmated: no terms, no search
        "fen 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1",              // stalemated
        "fen 8/8/8/4k3/8/8/8/3QK3 w - - 0 1",              // the short cut of queen against king
        "fen r5k1/8/8/8/8/8/5PPP/7K w - - 0 1 moves h1g1"  // a mate found by the search
    };
    for (const char* arguments : kPositions) {
        SCOPED_TRACE(arguments);
        const Explanation text = explain(std::string("'") + arguments + "'");
        const ProgramRun run = run_vorn(std::string("explain --json '") + arguments + "'");
        ASSERT_EQ(run.exit_code, 0);
        ASSERT_EQ(lines_of(run.out).size(), 1u) << run.out;
        const std::string& json = run.out;
        EXPECT_EQ(json.front(), '{');
        EXPECT_EQ(json_field(json, "position"), std::string("\"") + arguments + "\"");
        const std::string fen = json_field(json, "fen");
        EXPECT_TRUE(has_line(text, "FEN " + fen.substr(1, fen.size() - 2))) << fen;
        EXPECT_EQ(json_field(json, "side_to_move"), text.white_to_move ? "\"white\"" : "\"black\"");

        std::vector<std::string> json_terms;
        for (const auto& t : json_records(json, {"name", "white", "black"})) {
            json_terms.push_back(t[0] + ":" + t[1] + ":" + t[2]);
        }
        EXPECT_EQ(json_terms, text_terms(text));

        std::vector<std::string> json_roots;
        for (const auto& r : json_records(json, {"move", "score", "bound"})) {
            json_roots.push_back(r[0] + " " + (r[2] == "null" ? "" : r[2]) + r[1]);
        }
        std::vector<std::string> text_roots;
        for (const RootLine& r : text.searched) text_roots.push_back(r.move + " " + r.mark + std::to_string(r.score));
        EXPECT_EQ(json_roots, text_roots);

        if (text.best_move.empty()) {
            EXPECT_EQ(json_field(json, "bestmove"), "\"0000\"");
            const bool mated = has_line(text, "Search: no legal move (checkmate); bestmove 0000");
            const std::string result = mated ? "checkmate" : "stalemate";
            EXPECT_NE(json.find("\"search\":{\"result\":\"" + result + "\""), std::string::npos);
            continue;
        }
        // A searched position has terms to show and root moves to list.
        EXPECT_FALSE(json_terms.empty());
        EXPECT_FALSE(json_roots.empty());
        EXPECT_EQ(json_field(json, "bestmove"), "\"" + text.best_move + "\"");
        EXPECT_EQ(json_field(json, "score_for_side_to_move"), std::to_string(text.score));
        EXPECT_EQ(json_field(json, "nodes"), std::to_string(text.nodes));
        EXPECT_EQ(json_field(json, "depth"), std::to_string(text.depth));
    }
}

// The position arguments are the user's text, given back inside a JSON
// string: a tab between the words (the position command takes it as a blank)
// must come out escaped.
TEST(Explain, TheJsonFormEscapesTheArguments) {
    const ProgramRun run = run_vorn("explain --json \"$(printf 'fen 4k3/8/8/8/8/8/4P3/4K3 w - - 0 1 moves\\te2e3')\"");
    ASSERT_EQ(run.exit_code, 0);
    EXPECT_EQ(json_field(run.out, "position"), "\"fen 4k3/8/8/8/8/8/4P3/4K3 w - - 0 1 moves\\u0009e2e3\"");
    EXPECT_EQ(json_field(run.out, "leaf_evaluation"), "\"full\"");  // 3 pieces
}

TEST(Explain, TheJsonFormRefusesWhatTheTextRefuses) {
    for (const char* arguments : {"--json", "--json 'startpos moves e2e5'"}) {
        SCOPED_TRACE(arguments);
        const ProgramRun run = run_vorn(std::string("explain ") + arguments);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.exit_code, std::string(arguments) == "--json" ? 2 : 1);
    }
}

}  // namespace
