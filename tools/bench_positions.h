// The positions of vorn bench, given as the arguments of a position command.
// Their total node count is the engine's signature.
#pragma once

// Opening, crowded middlegames (depth 7), endgames (depth 8), mates, a
// repetition through the game history, promotions and en passant.
inline constexpr const char* BENCH_POSITIONS[] = {
    // Openings, searched at depth 7; the last move of each list is played by
    // think, as after a GUI's position command.
    "startpos",
    "startpos moves e2e4 e7e5 g1f3 b8c6 f1b5 a7a6",
    "startpos moves d2d4 d7d5 c2c4 e7e6 b1c3 g8f6 c1g5 f8e7",
    // The knights went out and back: g1f3 repeats the board of four plies ago.
    "startpos moves g1f3 g8f6 f3g1 f6g8",
    // exf6 en passant is on the board.
    "startpos moves e2e4 d7d5 e4e5 f7f5",
    // Crowded middlegames, depth 7.
    "fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "fen 2rq1rk1/pp1bppbp/2np1np1/8/3NP3/1BN1BP2/PPPQ2PP/R3K2R b KQ - 0 10",
    "fen r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "fen 2r3k1/1q3ppp/p3p3/1p1nP3/3P4/P2Q1N2/1P3PPP/2R3K1 w - - 0 1",
    // Mates: scholar's mate in one at depth 7, back-rank mate in one, mates in two.
    "startpos moves e2e4 e7e5 f1c4 b8c6 d1h5 g8f6",
    "fen 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1",
    "fen 7k/8/5K2/8/8/8/8/3R4 w - - 0 1",
    "fen 3r4/8/8/8/8/5k2/8/6K1 w - - 0 1 moves g1h1",
    // Endgames, depth 8.
    "fen 8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "fen 8/8/8/4k3/8/8/8/3QK3 w - - 0 1",
    "fen 8/8/8/3k4/8/8/2R5/2K5 w - - 0 1",
    "fen 5k2/8/8/8/8/8/3N4/3BK3 w - - 0 1",
    "fen 8/8/4k3/8/8/8/4P3/4K3 w - - 0 1",
    "fen 4r1k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1",
    "fen 8/5pk1/6p1/8/8/6P1/5PK1/8 w - - 0 1",
    "fen 8/k7/3p4/p2P1p2/P2P1P2/8/8/K7 w - - 0 1",
    "fen 1K1k4/1P6/8/8/8/8/r7/2R5 w - - 0 1",
    // Promotions: White's, Black's, and one that takes.
    "fen 8/P7/8/8/8/8/6k1/4K3 w - - 0 1",
    "fen 8/8/8/8/8/1k6/p7/4K3 b - - 0 1",
    "fen 1r5k/P7/8/8/8/8/8/K7 w - - 0 1",
    // En passant in an ending: f4xe3.
    "fen 8/8/8/2k5/4Pp2/8/8/4K3 b - e3 0 1",
    // Repetitions through the history: the winning side steps around d1d2,
    // the losing side takes g8h8 and its 0.
    "fen 8/8/8/4k3/8/8/8/3QK3 w - - 0 1 moves d1d2 e5e4 d2d1 e4e5",
    "fen 6k1/8/5K2/8/8/8/8/3R4 b - - 0 1 moves g8h8 d1d2 h8g8 d2d1",
    // A lone king against the queen, and a pawn race.
    "fen 8/2k5/8/8/8/8/5Q2/6K1 b - - 0 1",
    "fen 8/8/1p3k2/8/8/5K1P/8/8 w - - 0 1",
};

// The positions users waited longest on, each a few seconds before the search
// was made faster: a sparse board at depth 8, a sparse and a crowded one at
// depth 7. vorn bench --slow measures them.
inline constexpr const char* SLOW_POSITIONS[] = {
    "fen 6k1/5p1p/6p1/1P3p2/3b1n2/7P/1q4P1/3B1R1K w - - 0 36 moves f1f4 d4b6 f4f1 b2e5",
    "fen r2q1rk1/ppp2ppp/2n5/3pp2n/6bb/PPPP4/1K2P1P1/RNBQ1BN1 b - - 3 12 moves d8d6 b2c2 h4e7 c2b2",
    "startpos moves d2d4 g8f6 c2c4 a7a5 b1c3 e7e6 e2e4 d7d6 f1d3 b8c6 g1f3 f8e7 c1g5 h7h5",
};
