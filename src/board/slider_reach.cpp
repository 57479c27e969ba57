#include "board/slider_reach.h"

#include <bit>

#include "board/large_pages.h"

SliderTables* g_slider_tables = nullptr;

namespace {

// Found by trying numbers with few bits set (the AND of three draws of a
// xorshift generator started at 0x9E3779B97F4A7C15), square after square, rooks
// first, until one gave every pattern of blockers an entry of its own reach:
// the first such number for each square.
constexpr std::uint64_t ROOK_MAGICS[64] = {
    0x2080002080400010, 0x00C0002001401000, 0x2100110008402002, 0x0880080081041000,
    0x0200020020041008, 0x2300040008010012, 0x0C00283004008201, 0x0180010000407A80,
    0x0168800080400020, 0x0010400040201000, 0x1001002001001048, 0x1001002408100100,
    0x0801000408010012, 0x4001000209000400, 0x08A20004C8020001, 0x2002801145002280,
    0x0080860021004200, 0x001000C009402002, 0x00B0002004002800, 0x100A808010020800,
    0x8101010008000410, 0x0244008002000480, 0x0000040010810208, 0x2000020000448534,
    0x4104400480008033, 0x0000810100204000, 0x0440430900200010, 0x4600240900100100,
    0x0060080080040080, 0x0001000300080400, 0x0004084400011002, 0x0023040200008041,
    0x0580050043002080, 0x0400804002802008, 0x0001002001004010, 0x1000200901001000,
    0x4410800801800C00, 0xA012003806001004, 0x0020100104008802, 0x0004808402000041,
    0x0010400170898000, 0x0080500020004004, 0x1040408012020020, 0x8010040008004040,
    0x2001080100110004, 0x0000020004008080, 0x0021010810040002, 0x0800008C43020024,
    0x0000800021005100, 0x0070201040008080, 0x0000D04282006A00, 0x0010014400080240,
    0x0001080110050100, 0x0012000810240600, 0x0402000801040200, 0x028100108A004100,
    0x0050800300102045, 0x8208210040120882, 0x8010600101183441, 0x020B000910006045,
    0x0241001002480005, 0x0081000400880241, 0x0000009008024124, 0x0048122980410402,
};
constexpr std::uint64_t BISHOP_MAGICS[64] = {
    0x0848020822040013, 0x8010A40085821200, 0x0008008430840822, 0x0808048108040000,
    0x1304042100008104, 0x5001012010204023, 0x81048801B8200420, 0x200A008084012000,
    0x0040102001042084, 0x840A505042428020, 0x0000700102202920, 0x44101C0C10800002,
    0x0040040422000000, 0x0180020802090202, 0x4020020811041202, 0x000104308C042000,
    0x4140661002424400, 0x0028012008010460, 0x0188062102002A00, 0x0014004840102008,
    0x0105000290400002, 0x8001022200410400, 0x104A041918013446, 0x008A000082008238,
    0x04A0060008100430, 0x0008220008820801, 0x2508041208005010, 0x4008080200202020,
    0x2441001013004000, 0x0030008060407000, 0x4008108000420800, 0x0012021050290100,
    0x0210080482200500, 0xCC01112048100480, 0x0020402806500440, 0x00048E0080580080,
    0x0040102020020080, 0x0028010440080807, 0x4601041108008800, 0x8040810E04104200,
    0x901210110400088A, 0xA003080212081050, 0x00C1004048401004, 0x900000A014400800,
    0x0008021040405401, 0x4020008206002090, 0x0004190424030100, 0x0424008A02026250,
    0x8004088250900040, 0x1C00430088A04200, 0x0001020094040001, 0x8040210020880061,
    0x2010040450442032, 0x0800840850044001, 0x0004040802140004, 0x0004080A04222020,
    0x8088802110022000, 0x1081A10416114400, 0x0205010A24060820, 0x0000000720411080,
    0x1008000208430400, 0x580C026028810840, 0x802020441020A110, 0x12C0022401020018,
};

constexpr int STRAIGHT_STEPS[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
constexpr int DIAGONAL_STEPS[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};

bool on_board(int file, int rank) { return file >= 0 && file < 8 && rank >= 0 && rank < 8; }

// The squares of the lines short of the edge: a piece on the last square of a
// line stops nothing beyond it.
SquareSet blocker_squares(int from, bool diagonal) {
    SquareSet squares = 0;
    for (const auto& step : diagonal ? DIAGONAL_STEPS : STRAIGHT_STEPS) {
        for (int file = from / 8 + step[0], rank = from % 8 + step[1];
             on_board(file + step[0], rank + step[1]); file += step[0], rank += step[1]) {
            squares |= SquareSet{1} << (file * 8 + rank);
        }
    }
    return squares;
}

// Fills the entries of one square from offset on, every subset of its
// blocker squares in turn, and moves offset past them; false at a clash.
bool fill_square(SliderSquare& square, int from, bool diagonal, std::uint64_t magic, std::uint32_t& offset) {
    square.blockers = blocker_squares(from, diagonal);
    square.magic = magic;
    square.offset = offset;
    square.shift = 64 - std::popcount(square.blockers);
    const std::uint32_t size = std::uint32_t{1} << (64 - square.shift);
    if (offset + size > SLIDER_REACH_ENTRIES) return false;
    offset += size;
    SquareSet* entries = g_slider_tables->reach + square.offset;
    for (std::uint32_t i = 0; i < size; ++i) entries[i] = 0;
    SquareSet pattern = 0;
    do {
        const SquareSet reach = walked_reach(from, pattern, diagonal);
        SquareSet& entry = entries[(pattern * magic) >> square.shift];
        // Every reach holds at least one square, so 0 marks an entry not yet filled.
        if (entry != 0 && entry != reach) return false;
        entry = reach;
        pattern = (pattern - square.blockers) & square.blockers;
    } while (pattern != 0);
    return true;
}

}  // namespace

SquareSet walked_reach(int from, SquareSet occupied, bool diagonal) {
    SquareSet reach = 0;
    for (const auto& step : diagonal ? DIAGONAL_STEPS : STRAIGHT_STEPS) {
        for (int file = from / 8 + step[0], rank = from % 8 + step[1]; on_board(file, rank);
             file += step[0], rank += step[1]) {
            const SquareSet square = SquareSet{1} << (file * 8 + rank);
            reach |= square;
            if ((occupied & square) != 0) break;
        }
    }
    return reach;
}

bool build_slider_tables() {
    // Allocated once; a second build rewrites the same contents in place.
    if (g_slider_tables == nullptr) g_slider_tables = allocate_zeroed<SliderTables>(1);
    if (g_slider_tables == nullptr) return false;
    std::uint32_t offset = 0;
    for (int from = 0; from < 64; ++from) {
        if (!fill_square(g_slider_tables->rook[from], from, false, ROOK_MAGICS[from], offset) ||
            !fill_square(g_slider_tables->bishop[from], from, true, BISHOP_MAGICS[from], offset)) {
            return false;
        }
    }
    return offset == SLIDER_REACH_ENTRIES;
}
