#include "board/large_pages.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// Aligned like the memo's entries, which must keep their alignment on either
// kind of page.
struct alignas(64) Record {
    std::uint8_t bytes[64];
};

// Kept as the engine keeps its tables, to the end of the process: a block is
// never given back, and a global that holds it is no leak.
constexpr int KEPT_BLOCKS = 32;
const void* g_kept_blocks[KEPT_BLOCKS] = {};
int g_kept_count = 0;

void keep(const void* block) {
    if (g_kept_count < KEPT_BLOCKS) g_kept_blocks[g_kept_count++] = block;
}

struct BlockCase {
    const char* name;
    std::size_t records;
};

const BlockCase kBlockCases[] = {
    {"one record", 1},
    {"just short of a large table", LARGE_PAGE_TABLE_BYTES / sizeof(Record) - 1},
    {"a large table", LARGE_PAGE_TABLE_BYTES / sizeof(Record)},
    {"more than two large pages and not a whole number of them", (5u << 20) / sizeof(Record) + 3},
};

TEST(LargePages, BlocksComeZeroFilledWholeAndAlignedForTheirRecords) {
    for (const BlockCase& c : kBlockCases) {
        SCOPED_TRACE(c.name);
        Record* block = allocate_zeroed<Record>(c.records);
        ASSERT_NE(block, nullptr);
        keep(block);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % alignof(Record), 0u);
        const auto* bytes = reinterpret_cast<const unsigned char*>(block);
        std::size_t nonzero = 0;
        for (std::size_t i = 0; i < c.records * sizeof(Record); ++i) nonzero += bytes[i] != 0;
        EXPECT_EQ(nonzero, 0u);
        // The sanitizer build fails here should the block fall short.
        block[c.records - 1].bytes[sizeof(Record) - 1] = 1;
    }
}

#if defined(__linux__)
// On Linux a large table starts on a large page, where the kernel can lay it
// on large pages from its first byte.
TEST(LargePages, ALargeTableStartsOnALargePageOnLinux) {
    void* block = allocate_on_large_pages(LARGE_PAGE_TABLE_BYTES);
    ASSERT_NE(block, nullptr);
    keep(block);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % (2u << 20), 0u);
}
#endif

}  // namespace
