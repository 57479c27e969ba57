// The checked build (sanitizers, fuzzing) recomputes every value that a fast
// path derives or carries over, and stops at the first disagreement, so that a
// fast path that drifts fails the tests instead of changing a move.
#pragma once

#include <cstdio>
#include <cstdlib>

#if defined(VORN_SELF_CHECK)
inline constexpr bool SELF_CHECK = true;
#else
inline constexpr bool SELF_CHECK = false;
#endif

inline void self_check(bool agrees, const char* what) {
    if (agrees) return;
    std::fprintf(stderr, "self-check failed: %s\n", what);
    std::abort();
}
