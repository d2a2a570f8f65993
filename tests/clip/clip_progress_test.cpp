// The progress line of datesrt-clip, on a pseudo-terminal: it appears (the run's first clip is
// shown at once, so no clip needs to be large or slow), it fits the terminal's width, it is
// rewritten at most four times a second, and it is cleared: what stays on the screen is the
// run's own lines. With standard error in a pipe nothing of it is written.
#include "clip_fixture.hpp"

#include <chrono>
#include <csignal>
#include <functional>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace datesrt::test {
namespace {

struct TerminalRun {
    int status = -1;
    std::string terminal; // every byte the terminal received
    int signal = 0;       // the signal that ended it, if one did
    std::string out;      // standard output, when it went to a pipe
    std::chrono::milliseconds took{0};
};

// Runs the program with standard error (and standard output, when `outToo`) on a raw
// pseudo-terminal of `columns` columns, reading both until the program ends.
// `during`, when given, runs once the program has started, with its pid and the terminal's end,
// adding what it reads there to the terminal's bytes.
using WhileRunning = std::function<void(pid_t, int, std::string&)>;

TerminalRun runOnTerminal(const fs::path& cwd, const std::vector<std::string>& args, bool outToo,
                          unsigned short columns = 80, const WhileRunning& during = {}) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    EXPECT_GE(master, 0);
    EXPECT_EQ(grantpt(master), 0);
    EXPECT_EQ(unlockpt(master), 0);
    const std::string slaveName = ptsname(master);
    const int slave = open(slaveName.c_str(), O_RDWR | O_NOCTTY);
    EXPECT_GE(slave, 0);
    termios raw{};
    tcgetattr(slave, &raw);
    cfmakeraw(&raw); // the bytes as the program wrote them: no LF turned into CR LF
    tcsetattr(slave, TCSANOW, &raw);
    winsize size{};
    size.ws_row = 24;
    size.ws_col = columns;
    ioctl(master, TIOCSWINSZ, &size);
    int outPipe[2];
    EXPECT_EQ(pipe(outPipe), 0);

    std::vector<std::string> words = {DATESRT_CLIP_PROGRAM_PATH};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    const std::string dir = cwd.string();
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        const int in = open("/dev/null", O_RDONLY);
        if (in < 0 || dup2(in, 0) < 0 || dup2(outToo ? slave : outPipe[1], 1) < 0 ||
            dup2(slave, 2) < 0 || chdir(dir.c_str()) != 0) {
            _exit(127);
        }
        close(master);
        close(slave);
        close(outPipe[0]);
        close(outPipe[1]);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(slave);
    close(outPipe[1]);
    TerminalRun result;
    if (during) {
        during(pid, master, result.terminal);
    }
    // The terminal's end and standard output, with nothing for 10 s taken as a hung program.
    drain(master, outPipe[0], result.terminal, result.out, 10000);
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    result.took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    result.signal = WIFSIGNALED(wstatus) ? WTERMSIG(wstatus) : 0;
    return result;
}

// What a terminal shows after these bytes: CR goes back to the line's start, LF to the next
// line, every other byte is put where the cursor is. Blanks at the ends of lines are not seen.
std::vector<std::string> screenOf(const std::string& bytes) {
    std::vector<std::string> lines(1);
    std::size_t column = 0;
    for (const char c : bytes) {
        if (c == '\r') {
            column = 0;
        } else if (c == '\n') {
            lines.emplace_back();
            column = 0;
        } else {
            std::string& line = lines.back();
            if (line.size() <= column) {
                line.resize(column + 1, ' ');
            }
            line[column++] = c;
        }
    }
    for (std::string& line : lines) {
        line.erase(line.find_last_not_of(' ') + 1);
    }
    if (lines.back().empty()) {
        lines.pop_back();
    }
    return lines;
}

// The progress lines written: each piece after a CR that begins with "[".
std::vector<std::string> progressLines(const std::string& bytes) {
    std::vector<std::string> lines;
    for (std::size_t at = bytes.find("\r["); at != std::string::npos;
         at = bytes.find("\r[", at + 1)) {
        const std::size_t end = bytes.find_first_of("\r\n", at + 1);
        std::string line = bytes.substr(at + 1, end - at - 1);
        line.erase(line.find_last_not_of(' ') + 1);
        lines.push_back(line);
    }
    return lines;
}

class ClipProgress : public ClipRun {
  protected:
    // A dated clip of the test video under each name, each its own file.
    std::vector<std::string> makeClips(const std::vector<std::string>& names) {
        const EncodedVideo v = video();
        if (IsSkipped() || HasFatalFailure()) {
            return {};
        }
        std::vector<std::optional<ClipDate>> dates(v.frames.size(), ClipDate{});
        frames_ = datedFrames(v, dates);
        model_ = modelSrt(modelFrames(frames_, 900000, dates), 900000);
        const ClipBytes clip = muxClip(frames_, {});
        for (const std::string& name : names) {
            write(name, clip);
        }
        return names;
    }

    std::vector<ClipFrame> frames_;
    ModelSrt model_;
};

const std::string kLongA = "a-clip-with-a-name-long-enough-to-outlast-the-lines-after-it.MTS";
const std::string kLongB = "b-clip-with-a-name-long-enough-to-outlast-the-lines-after-it.MTS";

// Standard output in a pipe, standard error on the terminal: the first clip's line is shown at
// once, and after the run the screen holds the summary alone; the progress line was longer
// than it, so a line not cleared would show around it. Standard output holds the clips' lines.
TEST_F(ClipProgress, AppearsAndIsClearedBeforeTheNextLine) {
    makeClips({kLongA, kLongB});
    DATESRT_REQUIRE_CLIP_TOOLS();
    const TerminalRun run = runOnTerminal(dir_, {kLongA, kLongB}, false);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.terminal.rfind("\r[1/2] " + kLongA + " 0 %", 0), 0u) << run.terminal;
    EXPECT_EQ(screenOf(run.terminal), std::vector<std::string>{"2 clips: 2 written, 0 failed"})
        << run.terminal;
    EXPECT_EQ(run.out, clipLine(kLongA, kLongA.substr(0, kLongA.size() - 4) + ".srt", model_) +
                           clipLine(kLongB, kLongB.substr(0, kLongB.size() - 4) + ".srt", model_));
}

// Both streams on the terminal: the screen holds exactly the lines of a run into pipes, in
// their order, with a failure among them.
TEST_F(ClipProgress, ScreenHoldsTheRunsOwnLines) {
    makeClips({kLongA, kLongB});
    DATESRT_REQUIRE_CLIP_TOOLS();
    write("00003.MTS", std::string(2000, 'x'));
    const std::vector<std::string> args = {kLongA, "00003.MTS", kLongB};
    const TerminalRun run = runOnTerminal(dir_, args, true);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.terminal.find("\r[1/3] "), std::string::npos) << run.terminal;
    const std::vector<std::string> expected = {
        screenOf(clipLine(kLongA, kLongA.substr(0, kLongA.size() - 4) + ".srt", model_))[0],
        "00003.MTS: not a transport stream",
        screenOf(clipLine(kLongB, kLongB.substr(0, kLongB.size() - 4) + ".srt", model_))[0],
        "3 clips: 2 written, 1 failed"};
    EXPECT_EQ(screenOf(run.terminal), expected) << run.terminal;

    // The same run into pipes: the same lines, and no byte of a progress line.
    fs::remove(dir_ / (kLongA.substr(0, kLongA.size() - 4) + ".srt"));
    fs::remove(dir_ / (kLongB.substr(0, kLongB.size() - 4) + ".srt"));
    const RunResult piped = runClipProgram(dir_, args);
    EXPECT_EQ(piped.err, "00003.MTS: not a transport stream\r\n3 clips: 2 written, 1 failed\r\n");
    EXPECT_EQ(screenOf(piped.out + piped.err),
              (std::vector<std::string>{expected[0], expected[2], expected[1], expected[3]}));
}

// Twelve escapes and a line feed: on the console, "\x1b" twelve times, "\x0a".
const std::string kControlName = std::string(12, '\x1b') + "\n.MTS";
const std::string kControlShown = [] {
    std::string shown;
    for (int i = 0; i < 12; ++i) {
        shown += "\\x1b";
    }
    return shown + "\\x0a.MTS";
}();

// A terminal narrower than a clip's name: the line keeps to one column less than the terminal
// has, so that neither it nor its clearing wraps onto a second line, and shows the name's end. A
// control character takes its four columns and is not cut inside. Too narrow for the name and
// its "...", the line is the clip's number and the share, then the share alone, then nothing.
TEST_F(ClipProgress, FitsTheTerminalsWidth) {
    struct NarrowCase {
        unsigned short columns;
        std::string name;
        std::string start; // of every progress line
        std::string end;   // of the name it shows, or of the line
    };
    const NarrowCase cases[] = {
        {40, kLongA, "[1/1] ...", "after-it.MTS "},
        {40, kControlName, "[1/1] ...\\x1b", "\\x1b\\x0a.MTS "},
        {19, kLongA, "[1/1] ...", "t.MTS "}, // 6 + 8 + 4 columns: the name's last five
        {15, kLongA, "[1/1] ...", "S "},     // the least room for a name: "..." and one byte
        {14, kLongA, "[1/1] ", " %"},        // "[1/1] 0 %": no room for the name
        {10, kLongA, "[1/1] ", " %"},        // and as narrow as that goes
        {9, kLongA, "", " %"},               // "0 %" alone: no room for "[1/1] "
        {4, kLongA, "", " %"},               // "0 %" in three columns, "100 %" not at all
        {3, kLongA, "", ""},                 // nothing
    };
    for (const NarrowCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.columns) + " columns");
        makeClips({c.name});
        DATESRT_REQUIRE_CLIP_TOOLS();
        const TerminalRun run = runOnTerminal(dir_, {c.name}, false, c.columns);
        EXPECT_EQ(run.status, 0);
        // The pieces written after a CR, the clearing's blanks left out.
        std::vector<std::string> lines;
        for (std::size_t at = run.terminal.find('\r'); at != std::string::npos;
             at = run.terminal.find('\r', at + 1)) {
            std::string line =
                run.terminal.substr(at + 1, run.terminal.find('\r', at + 1) - at - 1);
            line.erase(line.find_last_not_of(' ') + 1);
            if (!line.empty()) {
                lines.push_back(line);
            }
        }
        EXPECT_EQ(lines.empty(), c.columns <= 3) << run.terminal;
        for (const std::string& line : lines) {
            EXPECT_LE(line.size(), c.columns - 1u) << line;
            EXPECT_EQ(line.rfind(c.start, 0), 0u) << line;
            EXPECT_NE(line.find(c.end), std::string::npos) << line;
            if (c.start.empty()) {
                EXPECT_EQ(line.find('['), std::string::npos) << line;
            }
        }
        // The clearing: as many blanks as the line had, no more.
        if (!lines.empty()) {
            const std::size_t clearing = run.terminal.rfind('\r', run.terminal.size() - 2);
            // Built in place: g++ 12 takes "\r" + std::string(n, ' ') + "\r" at -O2 for an
            // overlapping copy (a false -Wrestrict), which a Release build with -Werror stops on.
            std::string blanked(lines.back().size() + 2, ' ');
            blanked.front() = '\r';
            blanked.back() = '\r';
            EXPECT_EQ(run.terminal.substr(clearing), blanked);
        }
        EXPECT_TRUE(screenOf(run.terminal).empty()) << run.terminal;
        fs::remove(dir_ / (c.name.substr(0, c.name.size() - 4) + ".srt"));
    }
}

// A signal that stops the run clears the line too: the clip is a FIFO, and the program waits in
// its read with the line shown.
TEST_F(ClipProgress, ClearedWhenASignalStopsTheRun) {
    makeClips({"whole.MTS"});
    DATESRT_REQUIRE_CLIP_TOOLS();
    for (const int stop : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(stop);
        ASSERT_EQ(mkfifo((dir_ / kLongA).c_str(), 0644), 0);
        int fifo = -1;
        const TerminalRun run =
            runOnTerminal(dir_, {kLongA}, false, 80, [&](pid_t pid, int master, std::string& got) {
                // Open once the program has opened its end, then wait for its line.
                fifo = open((dir_ / kLongA).c_str(), O_WRONLY);
                ASSERT_GE(fifo, 0);
                const std::string shown = "\r[1/1] " + kLongA + " 0 %";
                for (int i = 0; i < 1000 && got.find(shown) == std::string::npos; ++i) {
                    pollfd ready{master, POLLIN, 0};
                    char bytes[256];
                    if (poll(&ready, 1, 10) > 0) {
                        const ssize_t n = ::read(master, bytes, sizeof bytes);
                        if (n > 0) {
                            got.append(bytes, static_cast<std::size_t>(n));
                        }
                    }
                }
                EXPECT_NE(got.find(shown), std::string::npos) << got;
                kill(pid, stop);
            });
        if (fifo >= 0) {
            close(fifo);
        }
        EXPECT_EQ(run.signal, stop);
        EXPECT_EQ(run.terminal.rfind("\r[1/1] " + kLongA + " 0 %", 0), 0u) << run.terminal;
        EXPECT_TRUE(screenOf(run.terminal).empty()) << run.terminal;
        fs::remove(dir_ / kLongA);
    }
}

// Control characters in a clip's name show on the progress line as on the run's other lines.
TEST_F(ClipProgress, ShowsControlCharactersAsTheOtherLinesDo) {
    makeClips({kControlName});
    DATESRT_REQUIRE_CLIP_TOOLS();
    const TerminalRun run = runOnTerminal(dir_, {kControlName}, false);
    EXPECT_EQ(run.terminal.rfind("\r[1/1] " + kControlShown + " 0 %", 0), 0u) << run.terminal;
    EXPECT_NE(run.out.find(kControlShown + " -> "), std::string::npos) << run.out;
}

// Forty small clips, read in far less than a second each: the line is shown for the first and
// then at most once a quarter of a second, not for each clip.
TEST_F(ClipProgress, RewrittenAtMostFourTimesASecond) {
    std::vector<std::string> names;
    for (int i = 0; i < 40; ++i) {
        names.push_back("clip" + std::to_string(100 + i) + ".MTS");
    }
    makeClips(names);
    DATESRT_REQUIRE_CLIP_TOOLS();
    const TerminalRun run = runOnTerminal(dir_, names, false);
    EXPECT_EQ(run.status, 0);
    const std::size_t shown = progressLines(run.terminal).size();
    EXPECT_GE(shown, 1u);
    EXPECT_LE(shown, 1 + static_cast<std::size_t>(run.took.count() / 250)) << run.terminal;
    EXPECT_EQ(screenOf(run.terminal), std::vector<std::string>{"40 clips: 40 written, 0 failed"});
}

} // namespace
} // namespace datesrt::test
