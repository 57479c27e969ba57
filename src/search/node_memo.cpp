#include "search/node_memo.h"

#include <cstring>

#include "eval/score.h"

namespace {

// Numbered from 1, so that no search owns an entry never filled.
std::uint32_t g_memo_search = 0;

// Mixes the board, the side to move, castling and en passant with the ply
// and the window; the piece lists, which follow from the board all but
// always, are left to the comparison. Each word is multiplied by a
// multiplier of its own and the products are summed, so that the
// multiplications do not wait on one another; the sum is mixed once at the
// end, its top bits choosing the entry.
std::uint64_t node_hash(const Position& pos, int ply, std::int16_t alpha, std::int16_t beta) {
    constexpr std::uint64_t MULTIPLIERS[10] = {
        0x9E3779B97F4A7C15, 0xC2B2AE3D27D4EB4F, 0x165667B19E3779F9, 0xD6E8FEB86659FD93, 0xFF51AFD7ED558CCD,
        0xC4CEB9FE1A85EC53, 0x94D049BB133111EB, 0xBF58476D1CE4E5B9, 0x8CB92BA72F3D8DD7, 0xA0761D6478BD642F};
    std::uint64_t words[9] = {};
    std::memcpy(words, &pos, 66);
    std::uint64_t hash = (static_cast<std::uint64_t>(static_cast<std::uint16_t>(alpha)) << 32 |
                          static_cast<std::uint64_t>(static_cast<std::uint16_t>(beta)) << 16 |
                          static_cast<std::uint64_t>(ply)) *
                         MULTIPLIERS[9];
    for (int i = 0; i < 9; ++i) hash += words[i] * MULTIPLIERS[i];
    hash ^= hash >> 29;
    hash *= MULTIPLIERS[0];
    return hash ^ hash >> 32;
}

}  // namespace

void node_memo_new_search() {
    ++g_memo_search;
    // After four billion searches the numbers would come round again.
    if (g_memo_search == 0) {
        std::memset(g_node_memo, 0, sizeof(NodeMemoEntry) * NODE_MEMO_ENTRIES);
        g_memo_search = 1;
    }
}

NodeMemoEntry& node_memo_entry(const Position& pos, int ply, std::int16_t alpha, std::int16_t beta) {
    const std::uint64_t hash = node_hash(pos, ply, alpha, beta);
    if (ply + 2 >= g_search_depth) return g_node_memo[hash >> (64 - LOWER_MEMO_BITS)];
    return g_node_memo[(1 << LOWER_MEMO_BITS) + (hash >> (64 - UPPER_MEMO_BITS))];
}

bool node_memo_holds(const NodeMemoEntry& entry, const Position& pos, int ply, std::int16_t alpha,
                     std::int16_t beta) {
    // The key's bytes in the first cache line are compared before those in
    // the second, which a node met for the first time seldom needs.
    const auto* key = reinterpret_cast<const std::uint8_t*>(&pos);
    return entry.search == g_memo_search && entry.alpha == alpha && entry.beta == beta && entry.ply == ply &&
           std::memcmp(entry.position, key, MEMO_FIRST_LINE_KEY_BYTES) == 0 &&
           std::memcmp(entry.position + MEMO_FIRST_LINE_KEY_BYTES, key + MEMO_FIRST_LINE_KEY_BYTES,
                       NODE_KEY_BYTES - MEMO_FIRST_LINE_KEY_BYTES) == 0;
}

void node_memo_store(NodeMemoEntry& entry, const Position& pos, int ply, std::int16_t alpha, std::int16_t beta,
                     std::int16_t score, std::uint64_t nodes) {
    if (nodes > UINT32_MAX) return;
    std::memcpy(entry.position, &pos, NODE_KEY_BYTES);
    entry.alpha = alpha;
    entry.beta = beta;
    entry.search = g_memo_search;
    entry.nodes = static_cast<std::uint32_t>(nodes);
    entry.score = score;
    entry.ply = static_cast<std::uint8_t>(ply);
}
