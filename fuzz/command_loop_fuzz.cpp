// Arbitrary bytes as the engine's standard input. The engine must neither
// touch memory outside its buffers nor hang, and may only answer with the
// replies of its protocol.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "uci/command_loop.h"
#include "string_sink.h"

namespace {

// A few kilobytes reach every branch of the line reader but its length limit
// (a line of 128 KiB), which the command loop's tests cover; longer inputs would
// only slow the fuzzer down.
constexpr std::size_t MAX_INPUT = 4096;

// A go after a position command, or a ponderhit after one, runs a whole
// search, which takes up to a second: such inputs are left out, so that the
// fuzzer spends its time on the reading of the commands. Without a position
// command no go is accepted and a ponderhit ends the process. Every go with
// arguments contains "go" and a blank or a tab.
bool contains(std::string_view input, std::string_view text) { return input.find(text) != std::string_view::npos; }

bool may_search(std::string_view input) {
    return contains(input, "position") &&
           (contains(input, "go ") || contains(input, "go\t") || contains(input, "ponderhit"));
}

// Without a search the engine has only these four lines to say.
bool is_known_reply(std::string_view line) {
    return line == "id name VORN 0.3a" || line == "id author Ardelmo" || line == "uciok" || line == "readyok";
}

void check_replies(std::string_view output) {
    while (!output.empty()) {
        const std::size_t end = output.find('\n');
        if (end == std::string_view::npos || !is_known_reply(output.substr(0, end))) std::abort();
        output.remove_prefix(end + 1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    if (size > MAX_INPUT || may_search(input)) return -1;
    std::string output;
    std::FILE* out = open_string_sink(&output);
    std::FILE* in = fmemopen(const_cast<std::uint8_t*>(data), size, "r");
    if (engine_main(in, out) != 0) std::abort();
    std::fclose(in);
    std::fclose(out);
    check_replies(output);
    return 0;
}
