// Two ways to talk to the engine in the tests: the built vorn executable run
// as a GUI runs it (its standard input and output are pipes, lines go in,
// bytes come out, the exit code is collected), and the command loop driven in
// this process, line by line, with its replies going to memory.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <string_view>

#include "test_support.h"
#include "uci/command_loop.h"

extern char** environ;

// A hanging engine fails its test instead of hanging the suite. A search of a
// few pieces takes well under a second; the sanitizer build is much slower.
constexpr int ENGINE_DEADLINE_MS = 120000;

class EngineProcess {
public:
    EngineProcess() {
        // The engine may end before it has read all its input; writing the rest
        // must then fail quietly instead of killing the test with SIGPIPE.
        std::signal(SIGPIPE, SIG_IGN);
        int to_engine[2];
        int from_engine[2];
        if (pipe2(to_engine, O_CLOEXEC) != 0 || pipe2(from_engine, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, to_engine[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, from_engine[1], STDOUT_FILENO);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t default_signals;
        sigemptyset(&default_signals);
        sigaddset(&default_signals, SIGPIPE);
        posix_spawnattr_setsigdefault(&attributes, &default_signals);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
        const std::string path = built_executable("vorn");
        char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
        if (posix_spawn(&pid_, path.c_str(), &actions, &attributes, argv, environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        close(to_engine[0]);
        close(from_engine[1]);
        input_ = to_engine[1];
        output_ = from_engine[0];
    }

    ~EngineProcess() {
        close_input();
        if (output_ >= 0) close(output_);
        if (pid_ > 0 && !reaped_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }

    EngineProcess(const EngineProcess&) = delete;
    EngineProcess& operator=(const EngineProcess&) = delete;

    bool started() const { return pid_ > 0; }

    // Writes the bytes to the engine's input. An engine that has already ended
    // leaves the rest unwritten.
    void send(std::string_view text) {
        while (!text.empty()) {
            const ssize_t written = write(input_, text.data(), text.size());
            if (written <= 0) return;
            text.remove_prefix(static_cast<std::size_t>(written));
        }
    }

    void close_input() {
        if (input_ >= 0) close(input_);
        input_ = -1;
    }

    // Reads the engine's output until it ends with the given text, the engine
    // closes its output, or the deadline passes; returns what was read.
    std::string read_until(std::string_view ending) {
        std::string text;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ENGINE_DEADLINE_MS);
        while (ending.empty() || !text.ends_with(ending)) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            pollfd ready = {output_, POLLIN, 0};
            if (poll(&ready, 1, static_cast<int>(left.count())) <= 0) break;
            char chunk[4096];
            const ssize_t got = read(output_, chunk, sizeof chunk);
            if (got <= 0) break;
            text.append(chunk, static_cast<std::size_t>(got));
        }
        return text;
    }

    // Everything the engine writes until it closes its output.
    std::string read_to_end() { return read_until(""); }

    // The exit code once the engine has ended; -1 for an engine that is still
    // running at the deadline (it is then killed) or that a signal ended.
    int wait_for_exit() {
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ENGINE_DEADLINE_MS);
        while (waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) return -1;
            usleep(1000);
        }
        reaped_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    bool reaped_ = false;
};

struct EngineRun {
    std::string output;
    int exit_code;
};

// Sends the whole input, closes it as a GUI that goes away would, and collects
// everything the engine writes and its exit code.
inline EngineRun run_engine(std::string_view input) {
    EngineProcess engine;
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
