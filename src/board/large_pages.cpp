#include "board/large_pages.h"

#if defined(__linux__)
#include <sys/mman.h>

#include <cstdlib>
#include <cstring>

void* allocate_on_large_pages(std::size_t bytes) {
    constexpr std::size_t LARGE_PAGE = 2 * 1024 * 1024;
    const std::size_t rounded = (bytes + LARGE_PAGE - 1) / LARGE_PAGE * LARGE_PAGE;
    void* block = std::aligned_alloc(LARGE_PAGE, rounded);
    if (block == nullptr) return nullptr;
    // Only advice: where the kernel keeps no large pages, or none for this
    // process, the block stays on ordinary ones and works the same.
    madvise(block, rounded, MADV_HUGEPAGE);
    std::memset(block, 0, bytes);
    return block;
}
#else
// Elsewhere the tables stay on ordinary pages: on Windows large pages need a
// privilege that an engine started by a GUI does not hold, and the browser
// has no pages to choose.
void* allocate_on_large_pages(std::size_t) { return nullptr; }
#endif
