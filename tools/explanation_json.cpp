// The explanation as JSON, for programs: the web page's panel and anyone who
// would rather not parse the text. Field by field it is what the text shows.
#include <cstdio>

#include "tools/explanation.h"

namespace {

// A JSON string: quotes, backslashes and control characters escaped. The
// position arguments come from the user and may hold any byte; bytes of 0x80
// and above pass through, as a UTF-8 text's do.
std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof(escaped), "\\u%04x", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string number(long long value) { return std::to_string(value); }

std::string boolean(bool value) { return value ? "true" : "false"; }

// "checkmate" or "stalemate" where the side to move has no legal move, else null.
std::string no_move_result(bool no_legal_move, bool mated) {
    if (!no_legal_move) return "null";
    return mated ? "\"checkmate\"" : "\"stalemate\"";
}

std::string reading_json(const EvaluationReading& reading) {
    std::string terms;
    for (int i = 0; i < reading.count; ++i) {
        const EvaluationTerm& term = reading.terms[i];
        if (i > 0) terms += ',';
        terms += "{\"name\":" + quoted(term.name) + ",\"white\":" + number(term.white) +
                 ",\"black\":" + number(term.black) + "}";
    }
    return "{\"result\":" + no_move_result(reading.no_legal_move, reading.mated) + ",\"terms\":[" + terms +
           "],\"short_cut\":" + boolean(reading.short_cut) + ",\"score\":" + number(reading_score(reading)) + "}";
}

std::string root_moves_json(const Explanation& e) {
    // With White to move the search narrows alpha, with Black beta.
    const char* bound = e.white_to_move ? "\"<=\"" : "\">=\"";
    std::string moves;
    for (const ExplainedRootMove& root : e.root_moves) {
        if (!moves.empty()) moves += ',';
        moves += "{\"move\":" + quoted(root.move) + ",\"score\":" + number(root.score) +
                 ",\"bound\":" + (root.only_bound ? bound : "null") + "}";
    }
    return "[" + moves + "]";
}

std::string ranks_json(const Explanation& e) {
    std::string ranks = "[";
    for (const std::string& rank : e.ranks) {
        if (ranks.size() > 1) ranks += ',';
        ranks += quoted(rank);
    }
    return ranks + "]";
}

}  // namespace

std::string explanation_json(const std::string& position_arguments, const Explanation& e) {
    const int pieces = e.white_pieces + e.black_pieces;
    return "{\"position\":" + quoted(position_arguments) + ",\"fen\":" + quoted(e.fen) +
           ",\"board\":" + ranks_json(e) + ",\"side_to_move\":" + (e.white_to_move ? "\"white\"" : "\"black\"") +
           ",\"pieces\":{\"white\":" + number(e.white_pieces) + ",\"black\":" + number(e.black_pieces) +
           "},\"leaf_ply\":" + number(e.leaf_ply) + ",\"evaluations\":{\"full\":" + reading_json(e.full) +
           ",\"light\":" + reading_json(e.light) + "},\"leaf_evaluation\":" +
           (pieces > LIGHT_EVALUATION_ABOVE_PIECES ? "\"light\"" : "\"full\"") +
           ",\"search\":{\"result\":" + no_move_result(e.no_legal_move, e.mated) + ",\"depth\":" +
           number(e.leaf_ply) + ",\"root_moves\":" + root_moves_json(e) + ",\"bestmove\":" + quoted(e.best_move) +
           ",\"score_for_side_to_move\":" + number(e.score) + ",\"nodes\":" + number(static_cast<long long>(e.nodes)) +
           ",\"time_ms\":" + number(e.microseconds / 1000) + "}}";
}
