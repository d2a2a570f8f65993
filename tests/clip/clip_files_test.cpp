// Whole runs of datesrt-clip on what it does with files and the console: the subtitle file made
// with no name or a fresh one and put in place only when whole, the user's files and their
// permission bits kept, names refused before the clip is read, nothing left by a stopped run, and
// standard output that must reach its file. Status, console bytes, every file left and, where they
// matter, permission bits.
//
// Each row runs twice on Linux: as the program runs there, with an unnamed temporary file
// (O_TMPFILE), and with the named ".part" file it falls back to where the folder's file system
// has none, forced by strace failing the O_TMPFILE open of the folder (and only that open).
#include "case_name.hpp"
#include "clip_fixture.hpp"

#include "clip/clip_files.hpp"

#include <csignal>
#include <cstring>
#include <functional>
#include <tuple>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace datesrt::test {
namespace {

// Frames of an access unit delimiter, the SEI and the start of a slice, one packet each (no
// ffmpeg needed), `step` ticks apart, each dated one second after the one before.
std::vector<ClipFrame> datedSeconds(std::size_t count, std::int64_t step = 90000) {
    std::vector<ClipFrame> frames;
    ClipDate date;
    for (std::size_t i = 0; i < count; ++i) {
        ClipFrame frame;
        frame.accessUnit = {0, 0, 0, 1, 0x09, 0x10, 0, 0, 0, 1, 0x01, 0x88, 0x84};
        frame.pts = frame.dts = static_cast<std::int64_t>(i) * step;
        frame.sei = dateSei(date);
        frames.push_back(frame);
        date = nextSecond(date);
    }
    return frames;
}

ModelSrt modelOf(const std::vector<ClipFrame>& frames) {
    std::vector<ModelFrame> model;
    ClipDate date;
    for (const ClipFrame& frame : frames) {
        model.push_back({frame.pts, date});
        date = nextSecond(date);
    }
    return modelSrt(model, 0);
}

std::string textOf(const ClipBytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// Thirty seconds: a subtitle file of 1.7 KB, past a file-size limit of 1 KiB.
const std::vector<ClipFrame>& thirtySeconds() {
    static const std::vector<ClipFrame> frames = datedSeconds(30);
    return frames;
}
const std::string& theClip() {
    static const std::string clip = textOf(muxClip(thirtySeconds(), {}));
    return clip;
}
const ModelSrt& theModel() {
    static const ModelSrt model = modelOf(thirtySeconds());
    return model;
}

// In a row's files: the clip's bytes, and its subtitle file's.
constexpr const char* kClip = "<clip>";
constexpr const char* kSrt = "<srt>";

std::string line(const std::string& clip, const std::string& srt) {
    return clipLine(clip, srt, theModel());
}

// Subtitle files already there. An earlier run's (this program's or datesrt's), of other dates
// than the clip's; and the user's own.
const std::string kEarlierDates =
    cueBlock(1, 0, 1000, "2020/02/02 10:00:00") + cueBlock(2, 1000, 1500, "2020/02/02 10:00:01");
const std::string kTranslation = cueBlock(1, 0, 2000, "Happy birthday!");

// The earlier run's file as an editor may have saved it: each CR LF a LF.
std::string withLineFeeds(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c != '\r') {
            out += c;
        }
    }
    return out;
}

// An earlier run's file of `size` bytes: cues of dates, then blank lines made of line feeds.
std::string datesOfSize(std::size_t size) {
    std::string text;
    for (std::uint64_t n = 1;; ++n) {
        const std::string block = cueBlock(n, (n - 1) * 1000, n * 1000, "2020/02/02 10:00:00");
        if (text.size() + block.size() > size) {
            break;
        }
        text += block;
    }
    text.resize(size, '\n');
    return text;
}

constexpr std::size_t kLargestRead = std::size_t{16} << 20;

// Files that hold more than dates, each kept.
const std::vector<std::string>& moreThanDates() {
    static const std::vector<std::string> files = {
        // A second line of text, a translation under the date.
        cueBlock(1, 0, 1000, "2020/02/02 10:00:00\r\nHappy birthday!"),
        // Dates in another form.
        cueBlock(1, 0, 1000, "2020-02-02 10:00:00"),
        cueBlock(1, 0, 1000, "2020/02/02 10:00"),
        cueBlock(1, 0, 1000, "2020/02/02 10:00:00 "),
        cueBlock(1, 0, 1000, "2020/2/02 10:00:00"),
        // A cue cut short, a cue without its number, a timing line of another form.
        "1\r\n00:00:00,000 --> 00:00:01,000\r\n",
        "00:00:00,000 --> 00:00:01,000\r\n2020/02/02 10:00:00\r\n",
        "1\r\n00:00:00.000 --> 00:00:01.000\r\n2020/02/02 10:00:00\r\n",
        // The dates, but more of them than are read.
        datesOfSize(kLargestRead + 1),
        // Not a subtitle file at all.
        std::string("\x1a\x45\xdf\xa3\0\0", 6),
    };
    return files;
}

std::string notReplaced(const std::string& clip, const std::string& srt) {
    return clip + ": " + srt + " is not a file of dates, not replaced; --force replaces it\r\n";
}

// How the subtitle file is made.
enum class Making { Unnamed, Named };

std::string makingName(Making making) {
    return making == Making::Unnamed ? "Unnamed" : "Named";
}

// strace failing the O_TMPFILE open of the current directory, and nothing else: -P limits the
// injection to calls that name the folder as the program names it, ".".
// LeakSanitizer stops a sanitized build's program that runs under ptrace, as strace runs it;
// the program's own leak check is not what these runs look at. Other builds ignore the variable.
constexpr const char* kNoLeakCheckUnderPtrace[] = {"-E", "ASAN_OPTIONS=detect_leaks=0"};

std::vector<std::string> namedFallbackWords() {
    return {"strace",
            kNoLeakCheckUnderPtrace[0],
            kNoLeakCheckUnderPtrace[1],
            "-f",
            "--quiet=attach,exit,path-resolution",
            "-o",
            "/dev/null",
            "-P",
            ".",
            "-e",
            "trace=openat,open",
            "-e",
            "inject=openat,open:error=EOPNOTSUPP"};
}

bool straceInstalled() {
    static const bool installed =
        runCommand(fs::temp_directory_path(), {"strace", "-V"}).status == 0;
    return installed;
}

constexpr uid_t kUser = 65534; // nobody: the permission rows run as an ordinary user

struct Folder {
    fs::path dir;

    void put(const std::string& name, const std::string& text, mode_t mode = 0644) const {
        std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
        out << (text == kClip ? theClip() : text);
        out.close();
        ASSERT_TRUE(out.good()) << name;
        ASSERT_EQ(chmod((dir / name).c_str(), mode), 0) << name;
    }
};

struct FileCase {
    const char* name = "";
    std::function<void(const Folder&)> before = {};
    std::vector<std::string> args = {};
    // Around the program, which is "$@": the umask is 027 for every row.
    std::string shell = "exec \"$@\"";
    bool asUser = false;     // run as an ordinary user (Linux; under Wine, as root)
    bool nativeOnly = false; // names Windows does not take
    int status = 0;
    std::string out = {};
    std::string err = {};
    std::map<std::string, std::string> files = {}; // every file left, kClip and kSrt as they are
    std::vector<std::string> others = {};          // and what else is left, not read (a FIFO)
    std::map<std::string, mode_t> modes = {};      // Linux only: Wine gives no permission bits
};

inline void PrintTo(const FileCase& c, std::ostream* os) {
    *os << c.name;
}

const FileCase kFileCases[] = {
    {.name = "WritesTheClipsFile",
     .before = [](const Folder& f) { f.put("00010.MTS", kClip); },
     .args = {"00010.MTS"},
     .out = line("00010.MTS", "00010.srt"),
     .files = {{"00010.MTS", kClip}, {"00010.srt", kSrt}},
     .modes = {{"00010.srt", 0640}}},

    // A clip whose subtitle file would be the clip itself is not touched.
    {.name = "ClipNamedLikeItsSubtitleFile",
     .before = [](const Folder& f) { f.put("x.srt", kClip); },
     .args = {"x.srt"},
     .status = 1,
     .err = "x.srt: it would be its own subtitle file\r\n",
     .files = {{"x.srt", kClip}}},
    {.name = "SubtitleFileAHardLinkOfTheClip",
     .before =
         [](const Folder& f) {
             f.put("00010.MTS", kClip);
             fs::create_hard_link(f.dir / "00010.MTS", f.dir / "00010.srt");
         },
     .args = {"00010.MTS"},
     .status = 1,
     .err = "00010.MTS: it would be its own subtitle file\r\n",
     .files = {{"00010.MTS", kClip}, {"00010.srt", kClip}}},
    // A link of the subtitle file's name is replaced, and what it leads to is neither read nor
    // written. Wine shows a Unix link to the program as the file it leads to, not as a link.
    {.name = "LinkOfTheSubtitleFilesNameReplacedNotFollowed",
     .before =
         [](const Folder& f) {
             f.put("00010.MTS", kClip);
             f.put("target", "the user's");
             fs::create_symlink("target", f.dir / "00010.srt");
         },
     .args = {"00010.MTS"},
     .nativeOnly = true,
     .out = line("00010.MTS", "00010.srt"),
     .files = {{"00010.MTS", kClip}, {"00010.srt", kSrt}, {"target", "the user's"}}},

    // A file of the subtitle file's name is replaced only when it holds dates alone: an earlier
    // run's is, the user's own subtitles are kept, and the clip fails, naming the file and
    // --force, which replaces whatever is there.
    {.name = "EarlierRunsFileReplacedUsersOwnKept",
     .before =
         [](const Folder& f) {
             f.put("00010.MTS", kClip);
             f.put("00010.srt", kTranslation);
             f.put("00011.MTS", kClip);
             f.put("00011.srt", kEarlierDates);
         },
     .args = {"00010.MTS", "00011.MTS"},
     .status = 1,
     .out = line("00011.MTS", "00011.srt"),
     .err = notReplaced("00010.MTS", "00010.srt") + "2 clips: 1 written, 1 failed\r\n",
     .files = {{"00010.MTS", kClip},
               {"00010.srt", kTranslation},
               {"00011.MTS", kClip},
               {"00011.srt", kSrt}}},
    {.name = "ForceReplacesTheUsersOwn",
     .before =
         [](const Folder& f) {
             f.put("00010.MTS", kClip);
             f.put("00010.srt", kTranslation);
         },
     .args = {"--force", "00010.MTS"},
     .out = line("00010.MTS", "00010.srt"),
     .files = {{"00010.MTS", kClip}, {"00010.srt", kSrt}}},
    {.name = "RerunOverItsOwnOutput",
     .before = [](const Folder& f) { f.put("00010.MTS", kClip); },
     .args = {"00010.MTS"},
     .shell = "\"$@\" >/dev/null && exec \"$@\"",
     .out = line("00010.MTS", "00010.srt"),
     .files = {{"00010.MTS", kClip}, {"00010.srt", kSrt}}},
    {.name = "FilesOfDatesAloneReplaced",
     .before =
         [](const Folder& f) {
             for (const char* clip : {"a.MTS", "b.MTS", "c.MTS", "d.MTS", "e.MTS"}) {
                 f.put(clip, kClip);
             }
             f.put("a.srt", "");
             f.put("b.srt", withLineFeeds(kEarlierDates));
             // Fields out of range take the digits they need; cues past 99 hours and blank
             // lines between cues; no line end after the last.
             f.put("c.srt", cueBlock(1, 0, 1000, "16665/165/165 165:165:165") +
                                cueBlock(2, 360000000, 360000001, "0000/00/00 00:00:00") +
                                "\r\n\r\n3\r\n1:00:00,000 --> 1:00:00,001\r\n2021/01/17 17:33:17");
             f.put("d.srt", datesOfSize(kLargestRead));
             f.put("e.srt", "\r\n\n");
         },
     .args = {"a.MTS", "b.MTS", "c.MTS", "d.MTS", "e.MTS"},
     .out = line("a.MTS", "a.srt") + line("b.MTS", "b.srt") + line("c.MTS", "c.srt") +
            line("d.MTS", "d.srt") + line("e.MTS", "e.srt"),
     .err = "5 clips: 5 written, 0 failed\r\n",
     .files = {{"a.MTS", kClip},
               {"a.srt", kSrt},
               {"b.MTS", kClip},
               {"b.srt", kSrt},
               {"c.MTS", kClip},
               {"c.srt", kSrt},
               {"d.MTS", kClip},
               {"d.srt", kSrt},
               {"e.MTS", kClip},
               {"e.srt", kSrt}}},
    {.name = "FilesOfMoreThanDatesKept",
     .before =
         [](const Folder& f) {
             for (std::size_t i = 0; i < moreThanDates().size(); ++i) {
                 f.put("k" + std::to_string(i) + ".MTS", kClip);
                 f.put("k" + std::to_string(i) + ".srt", moreThanDates()[i]);
             }
         },
     .args = {"k0.MTS", "k1.MTS", "k2.MTS", "k3.MTS", "k4.MTS", "k5.MTS", "k6.MTS", "k7.MTS",
              "k8.MTS", "k9.MTS"},
     .status = 1,
     .err =
         [] {
             std::string err;
             for (std::size_t i = 0; i < moreThanDates().size(); ++i) {
                 const std::string n = "k" + std::to_string(i);
                 err += notReplaced(n + ".MTS", n + ".srt");
             }
             return err + "10 clips: 0 written, 10 failed\r\n";
         }(),
     .files =
         [] {
             std::map<std::string, std::string> files;
             for (std::size_t i = 0; i < moreThanDates().size(); ++i) {
                 files["k" + std::to_string(i) + ".MTS"] = kClip;
                 files["k" + std::to_string(i) + ".srt"] = moreThanDates()[i];
             }
             return files;
         }()},
    // A FIFO is not opened (the run would wait for a writer), and kept.
    {.name = "FifoOfTheNameKept",
     .before =
         [](const Folder& f) {
             f.put("00010.MTS", kClip);
             ASSERT_EQ(mkfifo((f.dir / "00010.srt").c_str(), 0644), 0);
         },
     .args = {"00010.MTS"},
     .nativeOnly = true,
     .status = 1,
     .err = notReplaced("00010.MTS", "00010.srt"),
     .files = {{"00010.MTS", kClip}},
     .others = {"00010.srt"}},

    // The user's permission bits.
    {.name = "ReadOnlySubtitleFileKept",
     .before =
         [](const Folder& f) {
             f.put("00010.MTS", kClip);
             f.put("00010.srt", "old", 0444);
         },
     .args = {"00010.MTS", "00011.MTS"},
     .asUser = true,
     .status = 1,
     .err = "00010.MTS: 00010.srt is read-only, not replaced\r\n00011.MTS: cannot open\r\n"
            "2 clips: 0 written, 2 failed\r\n",
     .files = {{"00010.MTS", kClip}, {"00010.srt", "old"}},
     .modes = {{"00010.srt", 0444}}},
    {.name = "PrivateSubtitleFileStaysPrivate",
     .before =
         [](const Folder& f) {
             f.put("00010.MTS", kClip);
             f.put("00010.srt", kEarlierDates, 0600);
         },
     .args = {"00010.MTS"},
     .asUser = true,
     .out = line("00010.MTS", "00010.srt"),
     .files = {{"00010.MTS", kClip}, {"00010.srt", kSrt}},
     .modes = {{"00010.srt", 0600}}},
    {.name = "GroupWritableSubtitleFileKeepsItsBits",
     .before =
         [](const Folder& f) {
             f.put("00010.MTS", kClip);
             f.put("00010.srt", kEarlierDates, 0664);
         },
     .args = {"00010.MTS"},
     .asUser = true,
     .out = line("00010.MTS", "00010.srt"),
     .files = {{"00010.MTS", kClip}, {"00010.srt", kSrt}},
     .modes = {{"00010.srt", 0664}}},
    {.name = "NewSubtitleFileTakesTheUmask",
     .before = [](const Folder& f) { f.put("00010.MTS", kClip); },
     .args = {"00010.MTS"},
     .asUser = true,
     .out = line("00010.MTS", "00010.srt"),
     .files = {{"00010.MTS", kClip}, {"00010.srt", kSrt}},
     .modes = {{"00010.srt", 0640}}},

    // Files of the fresh names are the user's: kept, and no number of them stops a run.
    {.name = "FilesOfTheFreshNamesKept",
     .before =
         [](const Folder& f) {
             f.put("00010.MTS", kClip);
             for (int n = 0; n < 1000; ++n) {
                 f.put(".datesrt-clip." + std::to_string(n) + ".part", "the user's");
             }
         },
     .args = {"00010.MTS"},
     .out = line("00010.MTS", "00010.srt"),
     .files =
         [] {
             std::map<std::string, std::string> files{{"00010.MTS", kClip}, {"00010.srt", kSrt}};
             for (int n = 0; n < 1000; ++n) {
                 files[".datesrt-clip." + std::to_string(n) + ".part"] = "the user's";
             }
             return files;
         }()},

    // A write that fails (the file-size limit, its signal ignored) leaves no file, and the
    // earlier one as it was.
    {.name = "FailedWriteLeavesNoFile",
     .before = [](const Folder& f) { f.put("00010.MTS", kClip); },
     .args = {"00010.MTS"},
     .shell = "trap '' XFSZ; ulimit -f 1; exec \"$@\"",
     .status = 1,
     .err = "00010.MTS: cannot write 00010.srt\r\n",
     .files = {{"00010.MTS", kClip}}},
    {.name = "FailedWriteKeepsTheEarlierFile",
     .before =
         [](const Folder& f) {
             f.put("00010.MTS", kClip);
             f.put("00010.srt", kEarlierDates);
         },
     .args = {"00010.MTS"},
     .shell = "trap '' XFSZ; ulimit -f 1; exec \"$@\"",
     .status = 1,
     .err = "00010.MTS: cannot write 00010.srt\r\n",
     .files = {{"00010.MTS", kClip}, {"00010.srt", kEarlierDates}}},

    // The console.
    {.name = "LostStandardOutputIsAFailure",
     .before = [](const Folder& f) { f.put("00010.MTS", kClip); },
     .args = {"00010.MTS"},
     .shell = "exec \"$@\" >/dev/full",
     .status = 1,
     .err = "datesrt-clip: cannot write to standard output\r\n",
     .files = {{"00010.MTS", kClip}, {"00010.srt", kSrt}}},
    // Standard output is checked after each clip: the loss is said before the run's last line.
    {.name = "LostStandardOutputSaidAsItIsLost",
     .before =
         [](const Folder& f) {
             f.put("00010.MTS", kClip);
             f.put("00011.MTS", kClip);
         },
     .args = {"00010.MTS", "00011.MTS"},
     .shell = "exec \"$@\" >/dev/full",
     .status = 1,
     .err = "datesrt-clip: cannot write to standard output\r\n2 clips: 2 written, 0 failed\r\n",
     .files =
         {{"00010.MTS", kClip}, {"00010.srt", kSrt}, {"00011.MTS", kClip}, {"00011.srt", kSrt}}},
    // A pipe whose reader is gone (`datesrt-clip a b c | head -1`): SIGPIPE does not stop the
    // run; the write fails, and every clip is still dated. The shell opens the FIFO for reading
    // and writing, then for writing, and closes the reader: a pipe that nobody reads.
    {.name = "ClosedPipeOnStandardOutput",
     .before =
         [](const Folder& f) {
             f.put("00010.MTS", kClip);
             f.put("00011.MTS", kClip);
             f.put("00012.MTS", kClip);
         },
     .args = {"00010.MTS", "00011.MTS", "00012.MTS"},
     .shell = "mkfifo .out && exec 3<>.out 4>.out 3<&- && rm .out && "
              "exec \"$@\" >&4 4>&-",
     .status = 1,
     .err = "datesrt-clip: cannot write to standard output\r\n3 clips: 3 written, 0 failed\r\n",
     .files = {{"00010.MTS", kClip},
               {"00010.srt", kSrt},
               {"00011.MTS", kClip},
               {"00011.srt", kSrt},
               {"00012.MTS", kClip},
               {"00012.srt", kSrt}}},
    // A SIGHUP ignored when the run starts (nohup) stays ignored: sent while the program waits
    // in the read of its clip, a FIFO (open for reading once the signals are set up; under
    // strace the program is its child), it does not stop the run.
    {.name = "SighupIgnoredAtStartStaysIgnored",
     .before =
         [](const Folder& f) {
             f.put("clip", kClip);
             ASSERT_EQ(mkfifo((f.dir / "00010.MTS").c_str(), 0644), 0);
         },
     .args = {"00010.MTS"},
     .shell = "trap '' HUP; \"$@\" & p=$!; exec 5>00010.MTS; "
              "c=$(cat /proc/$p/task/$p/children); kill -HUP ${c:-$p}; "
              "cat clip >&5; exec 5>&-; wait $p",
     .nativeOnly = true,
     .out = line("00010.MTS", "00010.srt"),
     .files = {{"clip", kClip}, {"00010.srt", kSrt}},
     .others = {"00010.MTS"}},
    {.name = "LostStandardOutputOfTheVersion",
     .args = {"--version"},
     .shell = "exec \"$@\" >/dev/full",
     .status = 1,
     .err = "datesrt-clip: cannot write to standard output\r\n"},
    {.name = "EachClipsLineGoesOutWhenItIsDone",
     .before =
         [](const Folder& f) {
             f.put("00010.MTS", kClip);
             f.put("00012.MTS", kClip);
         },
     .args = {"00010.MTS", "00011.MTS", "00012.MTS"},
     .shell = "exec \"$@\" 2>&1 | cat",
     .status = 0, // cat's
     .out = line("00010.MTS", "00010.srt") + "00011.MTS: cannot open\r\n" +
            line("00012.MTS", "00012.srt") + "3 clips: 2 written, 1 failed\r\n",
     .files =
         {{"00010.MTS", kClip}, {"00010.srt", kSrt}, {"00012.MTS", kClip}, {"00012.srt", kSrt}}},
    {.name = "ControlCharactersOfNamesEscaped",
     .before = [](const Folder& f) { f.put("a\nb\x1b[2J.MTS", kClip); },
     .args = {"a\nb\x1b[2J.MTS", "\x1b]0;x\x07\x7f.MTS"},
     .nativeOnly = true,
     .status = 1,
     .out = line("a\\x0ab\\x1b[2J.MTS", "a\\x0ab\\x1b[2J.srt"),
     .err = "\\x1b]0;x\\x07\\x7f.MTS: cannot open\r\n2 clips: 1 written, 1 failed\r\n",
     .files = {{"a\nb\x1b[2J.MTS", kClip}, {"a\nb\x1b[2J.srt", kSrt}}},
    // 255 bytes is the longest file name; a longer one is refused before the clip is opened
    // (which would fail: there is none).
    {.name = "LongestSubtitleFileName",
     .before = [](const Folder& f) { f.put(std::string(251, 'a') + ".MTS", kClip); },
     .args = {std::string(251, 'a') + ".MTS"},
     .nativeOnly = true,
     .out = line(std::string(251, 'a') + ".MTS", std::string(251, 'a') + ".srt"),
     .files = {{std::string(251, 'a') + ".MTS", kClip}, {std::string(251, 'a') + ".srt", kSrt}}},
    // A name that begins with a dot keeps it: the dot starts the name, not an extension.
    {.name = "NameOfADotAndTheExtension",
     .before = [](const Folder& f) { f.put(".MTS", kClip); },
     .args = {".MTS"},
     .out = line(".MTS", ".MTS.srt"),
     .files = {{".MTS", kClip}, {".MTS.srt", kSrt}}},
    {.name = "SubtitleFileNameTooLong",
     .args = {std::string(252, 'a')},
     .status = 1,
     .err = std::string(252, 'a') + ": no subtitle file name can be made of its name\r\n"},

    // Windows device names, refused on every system before the clip is opened.
    {.name = "DeviceNamesRefused",
     .before =
         [](const Folder& f) {
             f.put("NUL.MTS", kClip);
             f.put("com1.mts", kClip);
         },
     .args = {"NUL.MTS", "com1.mts", "Con .x.MTS", "STREAM/lpt9", "AUX"},
     .status = 1,
     .err = "NUL.MTS: a Windows device name\r\ncom1.mts: a Windows device name\r\n"
            "Con .x.MTS: a Windows device name\r\nSTREAM/lpt9: a Windows device name\r\n"
            "AUX: a Windows device name\r\n5 clips: 0 written, 5 failed\r\n",
     .files = {{"NUL.MTS", kClip}, {"com1.mts", kClip}}},
    {.name = "NamesLikeDevicesWritten",
     .before =
         [](const Folder& f) {
             f.put("COM10.MTS", kClip);
             f.put("NULL.MTS", kClip);
         },
     .args = {"COM10.MTS", "NULL.MTS"},
     .out = line("COM10.MTS", "COM10.srt") + line("NULL.MTS", "NULL.srt"),
     .err = "2 clips: 2 written, 0 failed\r\n",
     .files = {{"COM10.MTS", kClip}, {"COM10.srt", kSrt}, {"NULL.MTS", kClip}, {"NULL.srt", kSrt}}},
};

// A row as an ordinary user needs the switch only when the tests run as root (CI does); under
// Wine it runs as it is, since the Wine prefix is root's.
bool switchesUser(const FileCase& c) {
    return c.asUser && !runsThroughRunner() && geteuid() == 0;
}

class ClipFiles : public ClipRun,
                  public ::testing::WithParamInterface<std::tuple<FileCase, Making>> {
  protected:
    // The row's run: under strace for the named file, as the user, through the shell.
    RunResult runRow(const FileCase& c, Making making) {
        std::vector<std::string> words;
        if (making == Making::Named) {
            words = namedFallbackWords();
        }
        std::vector<std::string> program = clipProgramWords();
        if (switchesUser(c)) {
            words.insert(words.end(), kAsOrdinaryUser.begin(), kAsOrdinaryUser.end());
            program = {clipProgramForUser()};
        }
        const std::vector<std::string> shell = {"sh", "-c", "umask 027; " + c.shell, "sh"};
        words.insert(words.end(), shell.begin(), shell.end());
        words.insert(words.end(), program.begin(), program.end());
        words.insert(words.end(), c.args.begin(), c.args.end());
        return runCommand(dir_, words);
    }

    void giveToUser() const {
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir_)) {
            ASSERT_EQ(lchown(entry.path().c_str(), kUser, kUser), 0) << entry.path();
        }
        ASSERT_EQ(chown(dir_.c_str(), kUser, kUser), 0);
    }
};

TEST_P(ClipFiles, Run) {
    const auto& [c, making] = GetParam();
    if (runsThroughRunner() && (making == Making::Named || c.nativeOnly)) {
        GTEST_SKIP() << "the Windows build always makes a named file; the row is Linux's";
    }
    if (making == Making::Named && !straceInstalled()) {
        DATESRT_SKIP_OR_FAIL_MISSING_TOOL("strace");
    }
    if (switchesUser(c) && !setprivInstalled()) {
        DATESRT_SKIP_OR_FAIL_MISSING_TOOL("setpriv");
    }
    if (c.before) {
        c.before(Folder{dir_});
    }
    if (switchesUser(c)) {
        giveToUser();
    }
    const RunResult result = runRow(c, making);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.err);
    std::map<std::string, std::string> files;
    for (const auto& [name, text] : c.files) {
        files[name] = text == kClip ? theClip() : text == kSrt ? theModel().file : text;
    }
    expectFiles(files, c.others);
    if (!runsThroughRunner()) {
        for (const auto& [name, mode] : c.modes) {
            struct stat status {};
            ASSERT_EQ(lstat((dir_ / name).c_str(), &status), 0) << name;
            EXPECT_EQ(status.st_mode & 0777, mode) << "permission bits of " << name;
        }
    }
}

std::string fileCaseName(const ::testing::TestParamInfo<std::tuple<FileCase, Making>>& info) {
    return std::string(std::get<0>(info.param).name) + makingName(std::get<1>(info.param));
}

INSTANTIATE_TEST_SUITE_P(Clips, ClipFiles,
                         ::testing::Combine(::testing::ValuesIn(kFileCases),
                                            ::testing::Values(Making::Unnamed, Making::Named)),
                         fileCaseName);

// Windows matches names in either case: there x.SRT's subtitle file, x.srt, is the clip itself,
// and the clip is not touched; on Linux they are two files.
TEST_F(ClipRun, ClipNamedLikeItsSubtitleFileInAnotherCase) {
    write("x.SRT", theClip());
    const RunResult result = run({"x.SRT"});
    if (runsThroughRunner()) {
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "x.SRT: it would be its own subtitle file\r\n");
        expectFiles({{"x.SRT", theClip()}}, {});
    } else {
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out, line("x.SRT", "x.srt"));
        EXPECT_EQ(result.err, "");
        expectFiles({{"x.SRT", theClip()}, {"x.srt", theModel().file}}, {});
    }
}

// The file API with a destination in another folder, as a caller that writes beside each clip
// uses it: the file goes into that folder, and nothing else is left there or here.
class ClipOutput : public ClipRun {};

TEST_F(ClipOutput, IntoAnotherFolder) {
    fs::create_directory(dir_ / "STREAM");
    const std::string destination = (dir_ / "STREAM" / "00010.srt").string();
    OutputFile output;
    ASSERT_EQ(createOutput(output, destination.c_str()), OutputFailure::None);
    ASSERT_GE(std::fputs(kEarlierDates.c_str(), output.file), 0);
    ASSERT_TRUE(commitOutput(output));
    EXPECT_EQ(readFile(dir_ / "STREAM" / "00010.srt"), kEarlierDates);
    EXPECT_EQ(names(), std::vector<std::string>{"STREAM"});
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "STREAM"), fs::directory_iterator()), 1);

    ASSERT_EQ(createOutput(output, destination.c_str()), OutputFailure::None);
    discardOutput(output);
    EXPECT_EQ(readFile(dir_ / "STREAM" / "00010.srt"), kEarlierDates);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "STREAM"), fs::directory_iterator()), 1);

    EXPECT_EQ(createOutput(output, (dir_ / "STREAM" / "nul.x.srt").string().c_str()),
              OutputFailure::DeviceName);
    EXPECT_EQ(createOutput(output, (dir_ / "missing" / "00010.srt").string().c_str()),
              OutputFailure::CannotCreate);
}

// The opens of files by name that strace saw: the name and the flags, one each.
struct TracedOpen {
    std::string name;
    std::string flags;
};

std::vector<TracedOpen> tracedOpens(const std::string& log) {
    std::vector<TracedOpen> opens;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        const std::size_t call = line.find("openat(AT_FDCWD, \"");
        if (call == std::string::npos) {
            continue;
        }
        const std::size_t start = call + std::strlen("openat(AT_FDCWD, \"");
        const std::size_t end = line.find("\", ", start);
        if (end == std::string::npos) {
            continue;
        }
        const std::size_t flagsEnd = line.find_first_of(",)", end + 3);
        opens.push_back(
            {line.substr(start, end - start), line.substr(end + 3, flagsEnd - end - 3)});
    }
    return opens;
}

// A clip of 9,000 runs, past the 4,096 the reader keeps in memory, so that its scratch file is
// made too.
class ClipOpens : public ClipRun {
  protected:
    void SetUp() override {
        ClipRun::SetUp();
        if (!straceInstalled()) {
            DATESRT_SKIP_OR_FAIL_MISSING_TOOL("strace");
        }
        write("00010.MTS", muxClip(datedSeconds(9000, 3600), {}));
        log_ = dir_.string() + ".strace";
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove(log_, ignored);
        ClipRun::TearDown();
    }

    RunResult traced(std::vector<std::string> strace) {
        for (const char* word : {kNoLeakCheckUnderPtrace[0], kNoLeakCheckUnderPtrace[1], "-f",
                                 "--quiet=attach,exit,path-resolution", "-o"}) {
            strace.emplace_back(word);
        }
        strace.push_back(log_.string());
        const std::vector<std::string> program = clipProgramWords();
        strace.insert(strace.end(), program.begin(), program.end());
        strace.emplace_back("00010.MTS");
        return runCommand(dir_, strace);
    }

    void expectWritten(const RunResult& result) const {
        const ModelSrt model = modelOf(datedSeconds(9000, 3600));
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.out, clipLine("00010.MTS", "00010.srt", model));
        expectFiles({{"00010.srt", model.file}}, {"00010.MTS"});
    }

    fs::path log_;
};

// Every open of a name in the folder: the clip's, read-only, and the folder's, for an unnamed
// file each, the subtitle file and then the scratch file. The subtitle file is never opened by
// its name, nor is any other.
TEST_F(ClipOpens, UnnamedFilesAreTheOnlyOpensButTheClips) {
    const RunResult result = traced({"strace", "-e", "trace=openat,open,creat"});
    expectWritten(result);
    std::vector<std::string> local;
    for (const TracedOpen& open : tracedOpens(readFile(log_))) {
        if (open.name.front() != '/') {
            local.push_back(open.name + " " + open.flags);
        }
    }
    EXPECT_EQ(local,
              (std::vector<std::string>{"00010.MTS O_RDONLY", ". O_WRONLY|O_CLOEXEC|O_TMPFILE",
                                        ". O_RDWR|O_CLOEXEC|O_TMPFILE"}));
}

// Without unnamed files (strace fails every O_TMPFILE open): each fresh name is opened once, as
// it is created, and never again; the subtitle file's name is never opened. strace sees the
// calls on these names alone (-P), and fails the first and the third, the O_TMPFILE opens.
TEST_F(ClipOpens, NamedFilesAreOpenedOnlyAsTheyAreCreated) {
    const RunResult result =
        traced({"strace", "-P", ".", "-P", ".datesrt-clip.0.part", "-P",
                "./.datesrt-clip-runs.0.part", "-P", "00010.srt", "-e", "trace=openat,open,creat",
                "-e", "inject=openat:error=EOPNOTSUPP:when=1+2"});
    expectWritten(result);
    std::vector<std::string> opens;
    for (const TracedOpen& open : tracedOpens(readFile(log_))) {
        opens.push_back(open.name + " " + open.flags);
    }
    EXPECT_EQ(opens,
              (std::vector<std::string>{
                  ". O_WRONLY|O_CLOEXEC|O_TMPFILE",
                  ".datesrt-clip.0.part O_WRONLY|O_CREAT|O_EXCL|O_NOFOLLOW|O_CLOEXEC",
                  ". O_RDWR|O_CLOEXEC|O_TMPFILE",
                  "./.datesrt-clip-runs.0.part O_RDWR|O_CREAT|O_EXCL|O_NOFOLLOW|O_CLOEXEC"}));
}

// A run stopped in the middle of a clip: the clip is a FIFO that the test has fed two thirds of,
// so that the program waits in its read with both its files made, the subtitle file and the
// scratch file of 9,000 runs. The stopping signals leave nothing of the run; SIGKILL, which no
// program can catch, leaves at most the named file being written, and that does not stop the next
// run. The user's earlier subtitle file stays as it was.
class ClipStops : public ClipRun, public ::testing::WithParamInterface<std::tuple<int, Making>> {
  protected:
    // The program's pid: strace's child, when it runs under strace.
    static pid_t programOf(pid_t started, Making making) {
        if (making == Making::Unnamed) {
            return started;
        }
        const std::string children =
            "/proc/" + std::to_string(started) + "/task/" + std::to_string(started) + "/children";
        for (int i = 0; i < 1000; ++i) {
            std::ifstream in(children);
            pid_t child = 0;
            if (in >> child) {
                return child;
            }
            usleep(10000);
        }
        return 0;
    }

    // The descriptors of `pid` open on files of the scratch directory (deleted ones included).
    std::size_t filesHeld(pid_t pid) const {
        std::size_t count = 0;
        std::error_code error;
        const fs::path fds = "/proc/" + std::to_string(pid) + "/fd";
        for (const fs::directory_entry& fd : fs::directory_iterator(fds, error)) {
            const std::string target = fs::read_symlink(fd.path(), error).string();
            if (target.rfind(dir_.string() + "/", 0) == 0) {
                ++count;
            }
        }
        return count;
    }
};

TEST_P(ClipStops, RemoveWhatTheRunMade) {
    const auto [stop, making] = GetParam();
    if (runsThroughRunner()) {
        GTEST_SKIP() << "signals of Linux";
    }
    if (making == Making::Named && !straceInstalled()) {
        DATESRT_SKIP_OR_FAIL_MISSING_TOOL("strace");
    }
    const ClipBytes clip = muxClip(datedSeconds(9000, 3600), {});
    ASSERT_EQ(mkfifo((dir_ / "00010.MTS").c_str(), 0644), 0);
    write("00010.srt", kEarlierDates);

    std::vector<std::string> words;
    if (making == Making::Named) {
        words = namedFallbackWords();
    }
    const std::vector<std::string> program = clipProgramWords();
    words.insert(words.end(), program.begin(), program.end());
    words.emplace_back("00010.MTS");
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    const std::string dir = dir_.string();
    const pid_t started = fork();
    ASSERT_GE(started, 0);
    if (started == 0) {
        const int null = open("/dev/null", O_RDWR);
        for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
            std::signal(signal, SIG_DFL);
        }
        if (null < 0 || dup2(null, 0) < 0 || dup2(null, 1) < 0 || dup2(null, 2) < 0 ||
            chdir(dir.c_str()) != 0) {
            _exit(127);
        }
        execvp(argv[0], argv.data());
        _exit(127);
    }
    // The program may end early, if it fails: then the writes fail rather than kill the test.
    const auto oldPipe = std::signal(SIGPIPE, SIG_IGN);
    // Open once the program has opened its end (a program that never does fails the test
    // rather than hang it).
    int fifo = -1;
    for (int i = 0; i < 1000 && fifo < 0; ++i) {
        fifo = open((dir_ / "00010.MTS").c_str(), O_WRONLY | O_NONBLOCK);
        if (fifo < 0) {
            usleep(10000);
        }
    }
    EXPECT_GE(fifo, 0) << "the program did not open its clip";
    if (fifo >= 0) {
        fcntl(fifo, F_SETFL, 0);
    }
    const std::size_t part = clip.size() * 2 / 3;
    std::size_t done = 0;
    while (fifo >= 0 && done < part) {
        const ssize_t n = ::write(fifo, clip.data() + done, part - done);
        if (n <= 0) {
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    EXPECT_EQ(done, part);
    const pid_t pid = programOf(started, making);
    ASSERT_GT(pid, 0);
    // The clip, the subtitle file and the scratch file.
    for (int i = 0; i < 1000 && filesHeld(pid) < 3; ++i) {
        usleep(10000);
    }
    EXPECT_EQ(filesHeld(pid), 3u);
    kill(pid, stop);
    int wstatus = 0;
    ASSERT_EQ(waitpid(started, &wstatus, 0), started);
    close(fifo);
    std::signal(SIGPIPE, oldPipe);
    EXPECT_TRUE(WIFSIGNALED(wstatus) && WTERMSIG(wstatus) == stop) << "wait status " << wstatus;

    std::map<std::string, std::string> left{{"00010.srt", kEarlierDates}};
    if (stop == SIGKILL && making == Making::Named) {
        left[".datesrt-clip.0.part"] = "";
    }
    expectFiles(left, {"00010.MTS"});

    // A later run, with the clip whole.
    fs::remove(dir_ / "00010.MTS");
    write("00010.MTS", clip);
    std::vector<std::string> again = program;
    again.emplace_back("00010.MTS");
    if (making == Making::Named) {
        const std::vector<std::string> strace = namedFallbackWords();
        again.insert(again.begin(), strace.begin(), strace.end());
    }
    const RunResult result = runCommand(dir_, again);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    left["00010.srt"] = modelOf(datedSeconds(9000, 3600)).file;
    expectFiles(left, {"00010.MTS"});
}

std::string stopName(const ::testing::TestParamInfo<std::tuple<int, Making>>& info) {
    const int stop = std::get<0>(info.param);
    const char* name = stop == SIGINT    ? "Sigint"
                       : stop == SIGTERM ? "Sigterm"
                       : stop == SIGHUP  ? "Sighup"
                                         : "Sigkill";
    return name + makingName(std::get<1>(info.param));
}

INSTANTIATE_TEST_SUITE_P(Clips, ClipStops,
                         ::testing::Combine(::testing::Values(SIGINT, SIGTERM, SIGHUP, SIGKILL),
                                            ::testing::Values(Making::Unnamed, Making::Named)),
                         stopName);

} // namespace
} // namespace datesrt::test
