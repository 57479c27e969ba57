// Two ways to talk to the engine in the tests: the built vorn executable run
// as a GUI runs it (its standard input and output are pipes, lines go in,
// bytes come out, the exit code is collected), and the command loop driven in
// this process, line by line, with its replies going to memory.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "engine_process.h"
#include "test_support.h"
#include "uci/command_loop.h"

struct EngineRun {
    std::string output;
    int exit_code;
};

// Sends the whole input, closes it as a GUI that goes away would, and collects
// everything the engine writes and its exit code.
inline EngineRun run_engine(std::string_view input, const std::vector<std::string>& arguments = {}) {
    EngineProcess engine(arguments);
    if (!engine.started()) return {"", -1};
    engine.send(input);
    engine.close_input();
    std::string output = engine.read_to_end();
    return {output, engine.wait_for_exit()};
}

// A stream whose writes are appended to a string. The loop makes its output
// unbuffered, which a memory stream of open_memstream does not survive (its
// buffer is the memory it writes to); a cookie stream has no buffer to lose.
inline std::FILE* open_string_sink(std::string* sink) {
    cookie_io_functions_t functions = {};
    functions.write = [](void* cookie, const char* data, std::size_t size) -> ssize_t {
        static_cast<std::string*>(cookie)->append(data, size);
        return static_cast<ssize_t>(size);
    };
    return fopencookie(sink, "w", functions);
}

// The command loop started in this process with empty input, its replies
// collected in memory. Lines are given with run_command_line. The loop keeps
// writing to this session's stream: start a new session for each test.
class LoopSession {
public:
    LoopSession() {
        ensure_engine_initialised();
        in_ = std::fopen("/dev/null", "r");
        out_ = open_string_sink(&output_);
        started_ = in_ != nullptr && out_ != nullptr && start_command_loop(in_, out_);
    }

    ~LoopSession() {
        if (in_ != nullptr) std::fclose(in_);
        if (out_ != nullptr) std::fclose(out_);
    }

    LoopSession(const LoopSession&) = delete;
    LoopSession& operator=(const LoopSession&) = delete;

    bool started() const { return started_; }
    const std::string& output() const { return output_; }

private:
    std::FILE* in_ = nullptr;
    std::FILE* out_ = nullptr;
    std::string output_;
    bool started_ = false;
};

// The whole life of the loop over an input held in memory; the replies.
inline std::string run_in_process(std::string_view input, int* exit_code) {
    std::string output;
    std::FILE* out = open_string_sink(&output);
    std::string text(input);
    std::FILE* in = fmemopen(text.data(), text.size(), "r");
    *exit_code = engine_main(in, out);
    std::fclose(in);
    std::fclose(out);
    return output;
}
