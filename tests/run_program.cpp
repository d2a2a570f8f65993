/*
 * Runs a command as a child process in a chosen directory and hands back its output, its error
 * text and its exit status. runProgram puts the words of the command together from the environment
 * and the caller's arguments; runCommand forks, redirects and executes them, drains both pipes to
 * their end and only then reaps the child.
 */
#include "run_program.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

#ifndef DATESRT_PROGRAM_PATH
#error "DATESRT_PROGRAM_PATH must name the built program"
#endif

namespace datesrt::test {

namespace {

// The limits the child takes: the lower of the above and the one it would inherit. The hard
// limit stays, since a process that is not privileged cannot raise it again.
rlimit childFileSizeLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_FSIZE, &limit) != 0) {
        throw std::runtime_error("getrlimit failed");
    }
    // RLIM_INFINITY is tested by name, so the cap does not depend on how the platform encodes it.
    // A lower inherited limit is kept.
    if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > kTestFileSizeLimit) {
        limit.rlim_cur = static_cast<rlim_t>(kTestFileSizeLimit);
    }
    return limit;
}

} // namespace

// Takes over both descriptors and closes them, at their end or on a timeout. The timeout restarts
// with each poll, so it bounds silence, not the total time; a negative one waits without limit.
void drain(int firstFd, int secondFd, std::string& first, std::string& second, int timeoutMs) {
    pollfd fds[2] = {{firstFd, POLLIN, 0}, {secondFd, POLLIN, 0}};
    std::string* sinks[2] = {&first, &second};
    int open = 2;
    while (open > 0) {
        const int ready = poll(fds, 2, timeoutMs);
        if (ready == 0) {
            for (const pollfd& fd : fds) {
                if (fd.fd >= 0) {
                    close(fd.fd);
                }
            }
            return;
        }
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw std::runtime_error("poll failed");
        }
        for (int i = 0; i < 2; ++i) {
            // Any event leads to a read, not just POLLIN: a hang-up may come alone, and the read
            // then reports the end.
            if (fds[i].fd < 0 || fds[i].revents == 0) {
                continue;
            }
            char buffer[4096];
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                // The end, or an error (a terminal's end reads EIO once its slave is gone).
                close(fds[i].fd);
                // poll passes over negative descriptors, so the other stream can go on alone.
                fds[i].fd = -1;
                --open;
            }
        }
    }
}

void limitFileSize() {
    const rlimit limit = childFileSizeLimit();
    setrlimit(RLIMIT_FSIZE, &limit);
}

// The runner's text is split at whitespace with no quoting: "wrap -q" gives "wrap", "-q", then the
// program. The program stays one word, so its path may hold spaces.
std::vector<std::string> programWords(const char* variable, const char* builtPath) {
    std::vector<std::string> words;
    if (const char* runner = std::getenv("DATESRT_RUNNER")) {
        std::istringstream in(runner);
        for (std::string word; in >> word;) {
            words.push_back(word);
        }
    }
    const char* program = std::getenv(variable);
    words.emplace_back(program != nullptr && *program != '\0' ? program : builtPath);
    return words;
}

bool runsThroughRunner() {
    const char* runner = std::getenv("DATESRT_RUNNER");
    return runner != nullptr && *runner != '\0';
}

bool ciRequiresTools() {
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::strcmp(ci, "true") == 0;
}

RunResult runProgram(const std::filesystem::path& cwd, const std::vector<std::string>& args) {
    std::vector<std::string> words = programWords("DATESRT_PROGRAM", DATESRT_PROGRAM_PATH);
    words.insert(words.end(), args.begin(), args.end());
    return runCommand(cwd, std::move(words));
}

// argv points into the strings of `words`, which must stay unchanged until the exec.
RunResult runCommand(const std::filesystem::path& cwd, std::vector<std::string> words) {
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);

    int outPipe[2];
    int errPipe[2];
    if (pipe(outPipe) != 0 || pipe(errPipe) != 0) {
        throw std::runtime_error("pipe failed");
    }
    const std::string dir = cwd.string();
    // Worked out before the fork, since it can throw, and an exception in the child would unwind
    // through a second copy of the tests.
    const rlimit fileSizeLimit = childFileSizeLimit();
    const pid_t pid = fork();
    if (pid < 0) {
        throw std::runtime_error("fork failed");
    }
    if (pid == 0) {
        // Child: only async-signal-safe calls until exec.
        const int in = open("/dev/null", O_RDONLY);
        if (in < 0 || dup2(in, 0) < 0 || dup2(outPipe[1], 1) < 0 || dup2(errPipe[1], 2) < 0 ||
            chdir(dir.c_str()) != 0 || setrlimit(RLIMIT_FSIZE, &fileSizeLimit) != 0) {
            _exit(127);
        }
        close(in);
        close(outPipe[0]);
        close(outPipe[1]);
        close(errPipe[0]);
        close(errPipe[1]);
        // A relative path with a slash is resolved after the chdir, so against `cwd`.
        execvp(argv[0], argv.data());
        _exit(127);
    }
    // While the parent held a write end, its reads would never meet the end of the stream.
    close(outPipe[1]);
    close(errPipe[1]);

    RunResult result;
    // Drained before the wait: a child blocked on a full pipe would never exit.
    drain(outPipe[0], errPipe[0], result.out, result.err);
    int wstatus = 0;
    while (waitpid(pid, &wstatus, 0) < 0) {
        if (errno != EINTR) {
            throw std::runtime_error("waitpid failed");
        }
    }
    // A child killed by a signal gives -1, which no exit status (0 to 255) can be.
    result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    return result;
}

} // namespace datesrt::test
