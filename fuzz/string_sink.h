// An output stream that appends to a string, for the fuzz targets to read the
// engine's replies.
#pragma once

#include <cstdio>
#include <string>

// The loop makes its output unbuffered, which a stream of open_memstream does
// not survive; a cookie stream has no buffer to lose.
inline std::FILE* open_string_sink(std::string* sink) {
    cookie_io_functions_t functions = {};
    functions.write = [](void* cookie, const char* data, std::size_t size) -> ssize_t {
        static_cast<std::string*>(cookie)->append(data, size);
        return static_cast<ssize_t>(size);
    };
    return fopencookie(sink, "w", functions);
}
