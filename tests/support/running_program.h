#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "temp_dir.h"

// How a child process ended.
struct Ended {
    bool timedOut = false;  // it was still running at the deadline and was killed then
    int exitCode = -1;      // when it exited by itself
    int signal = 0;         // when a signal ended it
    long maxRssKb = 0;      // its peak resident memory

    bool Exited(int code) const { return !timedOut && signal == 0 && exitCode == code; }
};

// Starts argv[0] with the arguments argv, as execv does: no shell, so every byte of every
// argument arrives. Standard input is /dev/null; standard output and error both go to the file
// `output` (/dev/null when empty). `setup` runs in the child just before the program is loaded.
inline pid_t StartProgram(const std::vector<std::string>& argv, const std::string& output = "",
                          const std::function<void()>& setup = {}) {
    std::vector<char*> raw;
    for (const std::string& arg : argv)
        raw.push_back(const_cast<char*>(arg.c_str()));
    raw.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0)
        throw std::system_error(errno, std::generic_category(), "fork");
    if (pid == 0) {
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = ::open(output.empty() ? "/dev/null" : output.c_str(),
                               O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0)
            ::_exit(126);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(out, 2);
        if (setup)
            setup();
        ::execv(raw[0], raw.data());
        ::_exit(127);
    }
    return pid;
}

// Waits for a child; one still running after `seconds` is killed and reported as timed out. A
// child that cannot be waited for (it is gone, or not ours) comes back neither exited nor
// signalled.
inline Ended WaitFor(pid_t pid, double seconds) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    Ended ended;
    int status = 0;
    struct rusage usage {};
    for (;;) {
        const pid_t got = ::wait4(pid, &status, WNOHANG, &usage);
        if (got == pid)
            break;
        if (got < 0)
            return ended;
        if (Clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::wait4(pid, &status, 0, &usage);
            ended.timedOut = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (WIFEXITED(status))
        ended.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        ended.signal = WTERMSIG(status);
    ended.maxRssKb = usage.ru_maxrss;
    return ended;
}

inline Ended RunProgram(const std::vector<std::string>& argv, const std::string& output = "",
                        double seconds = 120, const std::function<void()>& setup = {}) {
    return WaitFor(StartProgram(argv, output, setup), seconds);
}

// Seconds as a plain number.
inline double Seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// How long a run takes, for timing kills by it: the median of the last three spans measured (of
// all of them while there are fewer), so that one run slowed by other work on the machine does not
// move the kills. {0.9, 0.5, 3.0, 0.6} gives 0.6.
inline double TypicalSpan(const std::vector<double>& spans) {
    std::vector<double> last(spans.end() - std::min<std::ptrdiff_t>(3, spans.size()), spans.end());
    std::sort(last.begin(), last.end());
    return last[last.size() / 2];
}

// How a program ended, with everything it wrote to standard output and error.
struct ProgramRun {
    Ended ended;
    std::string output;
};

// RunProgram, its output caught in a file of its own in the temporary folder, which goes again.
//   const ProgramRun run = RunCapturing({CLI_BINARY, "--to-station", "1,1", path});
//   EXPECT_TRUE(run.ended.Exited(0)) << run.output;
inline ProgramRun RunCapturing(const std::vector<std::string>& argv, double seconds = 120,
                               const std::function<void()>& setup = {}) {
    std::string output = (std::filesystem::temp_directory_path() / "tabtransform-output-XXXXXX");
    const int fd = ::mkstemp(output.data());
    if (fd < 0)
        throw std::system_error(errno, std::generic_category(), "mkstemp " + output);
    ::close(fd);
    ProgramRun run{RunProgram(argv, output, seconds, setup), ""};
    run.output = TempDir::Read(output);
    std::filesystem::remove(output);
    return run;
}

// Runs `body` in a child process so that a hang or a crash shows up as a failure instead of
// stopping the test program; the child exits with 0 when `body` returns true.
inline Ended RunIsolated(const std::function<bool()>& body, double seconds) {
    const pid_t pid = ::fork();
    if (pid < 0)
        throw std::system_error(errno, std::generic_category(), "fork");
    if (pid == 0)
        ::_exit(body() ? 0 : 1);
    return WaitFor(pid, seconds);
}
