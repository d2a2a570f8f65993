// Runs the built datesrt program, or another command, as a child process for whole-run tests.
//
// The program is DATESRT_PROGRAM from the environment when set, else the path the build
// compiled in. DATESRT_RUNNER, when set, is split at blanks and put before it (for instance
// "wine" to run datesrt.exe), so the same tests can drive a cross-built program.
//
// Also the rule for tests that need an outside tool (ffmpeg, for instance):
// DATESRT_SKIP_OR_FAIL_MISSING_TOOL.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace datesrt::test {

struct RunResult {
    int status = -1; // the exit status as the system reports it (0..255); -1 if killed
    std::string out; // every byte written to standard output
    std::string err; // every byte written to standard error
};

// Every process a test starts may write files of at most this size, so that a fault that writes
// without end (a cue loop that never stops) dies of SIGXFSZ and fails its test instead of
// filling the disk. The largest file a test has a process write is some 24 MB: "playlist.srt"
// of four PlayItems of 26.5 hours, and ffmpeg's WebVTT copy of it.
inline constexpr std::uint64_t kTestFileSizeLimit = std::uint64_t{64} << 20;

// Lowers the test process's own file-size limit to kTestFileSizeLimit, for the files it writes
// itself and those of every process it starts.
void limitFileSize();

// Reads both descriptors into `first` and `second` until the child has closed them, so that
// neither pipe can fill up and stall it, or until nothing has come for `timeoutMs` (-1: no
// limit). Both are closed when it returns.
void drain(int firstFd, int secondFd, std::string& first, std::string& second, int timeoutMs = -1);

// The words that start a program: DATESRT_RUNNER's, then the environment variable `variable`
// when it is set and not empty, else `builtPath`.
std::vector<std::string> programWords(const char* variable, const char* builtPath);

// Starts the program with `args` after its own name, in the working directory `cwd`, with
// standard input from /dev/null and a limit of kTestFileSizeLimit on the size of any file it
// writes, and waits for it.
RunResult runProgram(const std::filesystem::path& cwd, const std::vector<std::string>& args);

// The same for any command, looked up on PATH, under the same limit: `words` are its name and
// arguments. A command that cannot be started gives the status 127.
RunResult runCommand(const std::filesystem::path& cwd, std::vector<std::string> words);

// True when the tests drive the program through DATESRT_RUNNER.
bool runsThroughRunner();

// True when the environment variable CI is "true". CI installs every tool a test needs, so
// there a missing tool is a fault of the machine, not a reason to leave a test out.
bool ciRequiresTools();

} // namespace datesrt::test

// Ends the current test, or its SetUp, when it runs through DATESRT_RUNNER (the Windows build
// under Wine): what it tests is the Linux build's alone, and `reason` says why. A statement.
#define DATESRT_SKIP_UNDER_RUNNER(reason)                                                          \
    do {                                                                                           \
        if (::datesrt::test::runsThroughRunner()) {                                                \
            GTEST_SKIP() << "not through DATESRT_RUNNER: " << (reason);                            \
        }                                                                                          \
    } while (false)

// Ends the current test, or its SetUp, because `tool` (the tool's name as text) is not
// installed: locally a skip that names the tool, under CI=true a failure. A statement:
//     if (!ffmpegInstalled()) { DATESRT_SKIP_OR_FAIL_MISSING_TOOL("ffmpeg"); }
#define DATESRT_SKIP_OR_FAIL_MISSING_TOOL(tool)                                                    \
    do {                                                                                           \
        if (::datesrt::test::ciRequiresTools()) {                                                  \
            FAIL() << (tool) << " is not installed; under CI=true every test must run";            \
        }                                                                                          \
        GTEST_SKIP() << (tool) << " is not installed (under CI=true this test fails)";             \
    } while (false)
