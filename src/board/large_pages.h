// Blocks for the large tables, laid on the system's large pages where it has
// them. The search reads its memo, its evaluation memos and the slider reach
// tables all over: on pages of 4 KiB they span some three thousand pages, far
// more than the processor's cache of page addresses (its TLB) holds, and every
// miss walks the page tables (in a virtual machine, two sets of them). On
// pages of 2 MiB they span a handful.
#pragma once

#include <cstddef>
#include <new>
#include <type_traits>

// A smaller table stays on ordinary pages: a large page takes 2 MiB of memory
// whatever it holds.
constexpr std::size_t LARGE_PAGE_TABLE_BYTES = 256 * 1024;

// A zero-filled block of at least bytes bytes, aligned to a large page and
// laid on large pages where the system gives them; null where it has none to
// give, or when the allocation fails.
void* allocate_on_large_pages(std::size_t bytes);

// A zero-filled block of count records, on large pages where it is large
// enough and the system has them; null when the allocation fails. Like every
// working buffer it is kept until the process ends.
template <typename T>
T* allocate_zeroed(std::size_t count) {
    // Zero bytes are the records' value, so the block needs no constructor.
    static_assert(std::is_trivial_v<T>, "a record of plain fields");
    if (sizeof(T) * count >= LARGE_PAGE_TABLE_BYTES) {
        if (void* block = allocate_on_large_pages(sizeof(T) * count)) return static_cast<T*>(block);
    }
    return new (std::nothrow) T[count]();
}
