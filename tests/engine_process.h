// The built vorn executable run as a GUI runs it: its standard input and
// output are pipes, lines go in, bytes come out, the exit code is collected.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <string>
#include <string_view>
#include <vector>

#include "test_support.h"

extern char** environ;

// A hanging engine fails its test instead of hanging the suite. A search of a
// few pieces takes well under a second; the sanitizer build is much slower.
constexpr int ENGINE_DEADLINE_MS = 120000;

class EngineProcess {
public:
    // The engine started with the given command-line arguments (none: the
    // engine as a GUI starts it).
    explicit EngineProcess(const std::vector<std::string>& arguments = {}) {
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
        std::vector<char*> argv = {const_cast<char*>(path.c_str())};
        for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, path.c_str(), &actions, &attributes, argv.data(), environ) != 0) pid_ = -1;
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
        const auto deadline = deadline_from_now();
        while ((ending.empty() || !pending_.ends_with(ending)) && read_more(deadline)) {
        }
        return take_pending(pending_.size());
    }

    // Everything written up to and including the first line that begins with
    // the given word, the rest kept for the next read; what was read so far
    // when the engine ends or stalls.
    std::string read_through_line(std::string_view word) {
        const auto deadline = deadline_from_now();
        std::size_t line_start = 0;
        do {
            for (std::size_t end; (end = pending_.find('\n', line_start)) != std::string::npos; line_start = end + 1) {
                if (pending_.compare(line_start, word.size(), word) == 0) return take_pending(end + 1);
            }
        } while (read_more(deadline));
        return take_pending(pending_.size());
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
    using Deadline = std::chrono::steady_clock::time_point;

    static Deadline deadline_from_now() {
        return std::chrono::steady_clock::now() + std::chrono::milliseconds(ENGINE_DEADLINE_MS);
    }

    // Appends what the engine has written next; false once it has closed its
    // output or the deadline has passed.
    bool read_more(Deadline deadline) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd ready = {output_, POLLIN, 0};
        if (poll(&ready, 1, static_cast<int>(left.count())) <= 0) return false;
        char chunk[4096];
        const ssize_t got = read(output_, chunk, sizeof chunk);
        if (got <= 0) return false;
        pending_.append(chunk, static_cast<std::size_t>(got));
        return true;
    }

    std::string take_pending(std::size_t length) {
        std::string text = pending_.substr(0, length);
        pending_.erase(0, length);
        return text;
    }

    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    bool reaped_ = false;
    std::string pending_;  // read from the engine and not yet returned
};
