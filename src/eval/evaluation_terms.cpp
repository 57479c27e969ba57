#include "eval/evaluation_terms.h"

#include <cmath>
#include <cstdlib>

#include "board/movegen.h"
#include "eval/piece_square_tables.h"
#include "eval/score.h"

namespace {

// One side's pieces in piece-list order, sorted by kind.
struct SidePieces {
    bool white;
    int count[8];            // by kind
    Square squares[8][16];   // by kind, in list order
    Square king;
};

SidePieces side_pieces(const Position& pos, bool white) {
    SidePieces side = {};
    side.white = white;
    const Square* list = white ? pos.white_list : pos.black_list;
    for (int slot = 0; slot < 16; ++slot) {
        const Square s = list[slot];
        if (s == NO_SQUARE) continue;
        const int kind = kind_of(piece_on(pos, s));
        side.squares[kind][side.count[kind]++] = s;
        if (kind == KING) side.king = s;
    }
    return side;
}

// The rank of s counted from the side's own back rank.
int own_rank(Square s, bool white) { return white ? rank_of(s) : 7 - rank_of(s); }

int count_on_file(const SidePieces& side, int kind, int file) {
    int n = 0;
    for (int i = 0; i < side.count[kind]; ++i) n += file_of(side.squares[kind][i]) == file;
    return n;
}

int count_on_rank(const SidePieces& side, int kind, int rank) {
    int n = 0;
    for (int i = 0; i < side.count[kind]; ++i) n += rank_of(side.squares[kind][i]) == rank;
    return n;
}

int material(const SidePieces& side) {
    int sum = 0;
    for (int kind = 0; kind < 8; ++kind) sum += side.count[kind] * PieceValues[kind];
    return sum;
}

// The side with more bishops gets the bonus.
int more_bishops_bonus(const SidePieces& own, const SidePieces& enemy, int bonus) {
    return own.count[BISHOP] > enemy.count[BISHOP] ? bonus : 0;
}

EvaluationReading no_move_reading(const Position& pos) {
    EvaluationReading reading = {};
    MoveList moves;
    generate_legal_moves(pos, moves);
    if (moves.count > 0) return reading;
    reading.no_legal_move = true;
    reading.mated = moves.mated != 0;
    reading.final_score = no_move_score(reading.mated, white_to_move(pos), g_search_depth);
    return reading;
}

void add_term(EvaluationReading& reading, const char* name, int white, int black) {
    reading.terms[reading.count++] = {name, white, black};
}

void add_side_to_move(EvaluationReading& reading, const Position& pos) {
    const bool white = white_to_move(pos);
    add_term(reading, "side to move", white ? SIDE_TO_MOVE_BONUS : 0, white ? 0 : SIDE_TO_MOVE_BONUS);
}

// ---- The full evaluation ----

// How far a file or rank lies from the middle of the board: 3 2 1 0 0 1 2 3.
int centre_distance(int coordinate) { return static_cast<int>(std::fabs(4.5 - (coordinate + 1))); }

int centre_distance(Square s) { return centre_distance(file_of(s)) + centre_distance(rank_of(s)); }

int king_distance(Square a, Square b) {
    return std::abs(file_of(a) - file_of(b)) + std::abs(rank_of(a) - rank_of(b));
}

// Material alone on the board against a bare king: a queen or a rook mates by
// driving the lone king to the edge with its own king close by.
int mating_net(const SidePieces& strong, const SidePieces& bare) {
    const int edge_weight = strong.count[QUEEN] > 0 ? 21 : strong.count[ROOK] > 0 ? 18 : 0;
    if (edge_weight == 0) return 0;
    return edge_weight * centre_distance(bare.king) - 18 * king_distance(strong.king, bare.king);
}

int rooks_on_files(const SidePieces& own, const SidePieces& enemy) {
    int sum = 0;
    for (int file = 0; file < 8; ++file) {
        if (count_on_file(own, ROOK, file) == 0 || count_on_file(own, PAWN, file) != 0) continue;
        sum += std::abs(file_of(enemy.king) - file) <= 1 ? 31 : 13;
    }
    return sum;
}

int rooks_on_ranks(const SidePieces& own, const SidePieces& enemy) {
    int sum = 0;
    for (int rank = 0; rank < 8; ++rank) {
        if (count_on_rank(own, ROOK, rank) == 0 || count_on_rank(own, PAWN, rank) != 0) continue;
        sum += std::abs(rank_of(enemy.king) - rank) <= 1 ? 22 : 7;
    }
    return sum;
}

// Each file with two pawns or more costs more as the board empties.
int doubled_pawns(const SidePieces& own) {
    int sum = 0;
    for (int file = 0; file < 8; ++file) {
        if (count_on_file(own, PAWN, file) >= 2) sum += 3 * (g_white_pieces + g_black_pieces) - 96;
    }
    return sum;
}

// The own rank of the side's furthest pawn on the file; 0 when it has none.
int furthest_pawn(const SidePieces& own, int file) {
    int furthest = 0;
    for (int i = 0; i < own.count[PAWN]; ++i) {
        const Square s = own.squares[PAWN][i];
        if (file_of(s) == file && own_rank(s, own.white) > furthest) furthest = own_rank(s, own.white);
    }
    return furthest;
}

// An enemy pawn on the file, on one of the ranks that a pawn of the side on
// own rank `rank` has still to cross. Off the board there is none.
bool enemy_pawn_ahead(const SidePieces& enemy, int file, int rank, bool white) {
    if (file < 0 || file > 7) return false;
    for (int i = 0; i < enemy.count[PAWN]; ++i) {
        const Square s = enemy.squares[PAWN][i];
        if (file_of(s) == file && own_rank(s, white) > rank) return true;
    }
    return false;
}

struct PassedPawns {
    int bonus;
    int race;
};

// Against few defenders a passed pawn runs for it: it gains as the defending
// king stands far from its file and from its promotion rank, and loses as its
// own king stands far from its file. Only a queen stops a White a-pawn's race.
int king_race(const SidePieces& own, const SidePieces& enemy, int file) {
    if (enemy.count[QUEEN] != 0) return 0;
    const int defenders = own.white ? g_black_pieces : g_white_pieces;
    if (defenders >= 9 && !(own.white && file == 0)) return 0;
    const int enemy_to_promotion = own.white ? 7 - rank_of(enemy.king) : rank_of(enemy.king);
    return 4 * (std::abs(file_of(enemy.king) - file) + enemy_to_promotion) - 4 * std::abs(file_of(own.king) - file);
}

// The furthest pawn of each file, when no enemy pawn can stop it on its own
// file and at least one neighbouring file (or the board's edge) is free.
PassedPawns passed_pawns(const SidePieces& own, const SidePieces& enemy) {
    PassedPawns passed = {0, 0};
    for (int file = 0; file < 8; ++file) {
        const int rank = furthest_pawn(own, file);
        // A pawn on its last rank (only a FEN puts one there) has nothing left to cross.
        if (rank == 0 || rank == 7 || enemy_pawn_ahead(enemy, file, rank, own.white)) continue;
        const int side_bonus = (enemy_pawn_ahead(enemy, file - 1, rank, own.white) ? 0 : 17) +
                               (enemy_pawn_ahead(enemy, file + 1, rank, own.white) ? 0 : 17);
        if (side_bonus == 0) continue;
        passed.bonus += 2 * rank + ((1 << rank) - 1) + side_bonus;
        passed.race += king_race(own, enemy, file);
    }
    return passed;
}

// The first two bishops of the list, on or beside a diagonal through the enemy king.
int bishops_aimed(const SidePieces& own, const SidePieces& enemy) {
    int sum = 0;
    for (int i = 0; i < 2 && i < own.count[BISHOP]; ++i) {
        const int files_apart = std::abs(file_of(own.squares[BISHOP][i]) - file_of(enemy.king));
        const int ranks_apart = std::abs(rank_of(own.squares[BISHOP][i]) - rank_of(enemy.king));
        if (std::abs(files_apart - ranks_apart) <= 1) sum += 11;
    }
    return sum;
}

// ---- The light evaluation ----

int square_bonuses(const SidePieces& side, int kind) {
    const SquareTables& tables = side.white ? WHITE_SQUARE_TABLES : BLACK_SQUARE_TABLES;
    const SquareTable& table = kind == PAWN ? tables.pawn : kind == KNIGHT ? tables.knight : tables.bishop;
    int sum = 0;
    for (int i = 0; i < side.count[kind]; ++i) sum += table[board_index(side.squares[kind][i])];
    return sum;
}

// Whether the side has `kind` on the square of the file that lies `rank`
// ranks up from its own back rank.
bool has_on(const Position& pos, bool white, PieceKind kind, int file, int rank) {
    return piece_on(pos, make_square(file, white ? rank : 7 - rank)) == ((white ? WHITE : BLACK) | kind);
}

bool has_pawn_on_file(const SidePieces& side, int file) { return count_on_file(side, PAWN, file) > 0; }

constexpr int FILE_A = 0, FILE_B = 1, FILE_C = 2, FILE_G = 6, FILE_H = 7;

// A castled king behind its own pawns, with enemy pawns still closing the
// files next to it; a rook left in the corner says the king never castled.
int king_shelter(const Position& pos, const SidePieces& own, const SidePieces& enemy) {
    const bool w = own.white;
    const int king_file = file_of(own.king);
    if (own_rank(own.king, w) != 0) return 0;
    if (king_file == FILE_G || king_file == FILE_H) {
        if (has_on(pos, w, ROOK, FILE_H, 0)) return 0;
        return 8 * (has_pawn_on_file(enemy, FILE_H) + has_pawn_on_file(enemy, FILE_G) +
                    (has_on(pos, w, PAWN, FILE_G, 1) || has_on(pos, w, PAWN, FILE_G, 2)) +
                    (has_on(pos, w, PAWN, FILE_H, 1) || has_on(pos, w, PAWN, FILE_H, 2)));
    }
    if (king_file == FILE_B || king_file == FILE_C) {
        if (has_on(pos, w, ROOK, FILE_A, 0) || has_on(pos, w, ROOK, FILE_B, 0)) return 0;
        return 8 * ((has_pawn_on_file(enemy, FILE_A) && has_pawn_on_file(enemy, FILE_C)) +
                    has_pawn_on_file(enemy, FILE_B) +
                    (has_on(pos, w, PAWN, FILE_B, 1) || has_on(pos, w, PAWN, FILE_B, 2)) +
                    (has_on(pos, w, PAWN, FILE_A, 1) && has_pawn_on_file(own, FILE_C)));
    }
    return 0;
}

// A queen out on the fourth rank or beyond (the one met last in the list
// decides) can be chased by every enemy piece.
int early_queen(const SidePieces& own) {
    if (own.count[QUEEN] == 0) return 0;
    const Square queen = own.squares[QUEEN][own.count[QUEEN] - 1];
    if (own_rank(queen, own.white) < 3) return 0;
    return -(3 + (own.white ? g_black_pieces : g_white_pieces));
}

}  // namespace

EvaluationReading read_full_evaluation(const Position& pos) {
    EvaluationReading reading = no_move_reading(pos);
    if (reading.no_legal_move) return reading;
    const SidePieces white = side_pieces(pos, true);
    const SidePieces black = side_pieces(pos, false);
    add_term(reading, "material", material(white), material(black));
    add_term(reading, "bishop count", more_bishops_bonus(white, black, 21), more_bishops_bonus(black, white, 21));

    const int w = reading.terms[0].white + reading.terms[1].white;
    const int b = reading.terms[0].black + reading.terms[1].black;
    reading.short_cut = g_white_pieces + g_black_pieces <= 3 && (b >= 200 || g_black_pieces == 1) &&
                        (g_white_pieces == 1 || w >= 200);
    if (reading.short_cut) {
        const bool white_alone_against_bare = g_white_pieces == 2 && g_black_pieces == 1;
        const bool black_alone_against_bare = g_black_pieces == 2 && g_white_pieces == 1;
        add_term(reading, "endgame short cut", white_alone_against_bare ? mating_net(white, black) : 0,
                 black_alone_against_bare ? mating_net(black, white) : 0);
    } else {
        const PassedPawns white_passed = passed_pawns(white, black);
        const PassedPawns black_passed = passed_pawns(black, white);
        add_term(reading, "rooks on files", rooks_on_files(white, black), rooks_on_files(black, white));
        add_term(reading, "rooks on ranks", rooks_on_ranks(white, black), rooks_on_ranks(black, white));
        add_term(reading, "doubled pawns", doubled_pawns(white), doubled_pawns(black));
        add_term(reading, "passed pawns", white_passed.bonus, black_passed.bonus);
        add_term(reading, "king race", white_passed.race, black_passed.race);
        add_term(reading, "bishops aimed at the king", bishops_aimed(white, black), bishops_aimed(black, white));
    }
    add_side_to_move(reading, pos);
    return reading;
}

EvaluationReading read_light_evaluation(const Position& pos) {
    EvaluationReading reading = no_move_reading(pos);
    if (reading.no_legal_move) return reading;
    const SidePieces white = side_pieces(pos, true);
    const SidePieces black = side_pieces(pos, false);
    add_term(reading, "material", material(white), material(black));
    add_term(reading, "pawn squares", square_bonuses(white, PAWN), square_bonuses(black, PAWN));
    add_term(reading, "knight squares", square_bonuses(white, KNIGHT), square_bonuses(black, KNIGHT));
    add_term(reading, "bishop squares", square_bonuses(white, BISHOP), square_bonuses(black, BISHOP));
    add_term(reading, "bishop count", more_bishops_bonus(white, black, 13), more_bishops_bonus(black, white, 13));
    add_term(reading, "king shelter", king_shelter(pos, white, black), king_shelter(pos, black, white));
    add_term(reading, "early queen", early_queen(white), early_queen(black));
    add_side_to_move(reading, pos);
    return reading;
}

std::int16_t reading_score(const EvaluationReading& reading) {
    if (reading.no_legal_move) return reading.final_score;
    int sum = 0;
    for (int i = 0; i < reading.count; ++i) sum += reading.terms[i].white - reading.terms[i].black;
    return static_cast<std::int16_t>(sum);
}
