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

// Starts the program with `args` after its own name, in the working directory `cwd`, with
// standard input from /dev/null and a limit of 64 MiB on the size of any file it writes, and
// waits for it.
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
