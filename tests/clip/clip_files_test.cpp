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

#include <functional>
#include <tuple>

#include <fcntl.h>
#include <signal.h>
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

// How the subtitle file is made.
enum class Making { Unnamed, Named };

std::string makingName(Making making) {
    return making == Making::Unnamed ? "Unnamed" : "Named";
}

// strace failing the O_TMPFILE open of the current directory, and nothing else: -P limits the
// injection to calls that name the folder as the program names it, ".".
std::vector<std::string> namedFallbackWords() {
    return {"strace", "-f", "--quiet=attach,exit,path-resolution", "-o", "/dev/null", "-P", ".",
            "-e", "trace=openat,open", "-e", "inject=openat,open:error=EOPNOTSUPP"};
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
    bool asUser = false; // run as an ordinary user (Linux; under Wine, as root)
    int status = 0;
    std::string out = {};
    std::string err = {};
    std::map<std::string, std::string> files = {}; // every file left, kClip and kSrt as they are
    std::map<std::string, mode_t> modes = {};      // Linux only: Wine gives no permission bits
    bool nativeOnly = false;                  // names Windows does not take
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
    // A link of the subtitle file's name is replaced, and what it leads to is not written.
    {.name = "LinkOfTheSubtitleFilesNameReplacedNotFollowed",
     .before =
         [](const Folder& f) {
             f.put("00010.MTS", kClip);
             f.put("target", "the user's");
             fs::create_symlink("target", f.dir / "00010.srt");
         },
     .args = {"00010.MTS"},
     .out = line("00010.MTS", "00010.srt"),
     .files = {{"00010.MTS", kClip}, {"00010.srt", kSrt}, {"target", "the user's"}}},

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
             f.put("00010.srt", "old", 0600);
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
             f.put("00010.srt", "old", 0664);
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
             f.put("00010.srt", "old");
         },
     .args = {"00010.MTS"},
     .shell = "trap '' XFSZ; ulimit -f 1; exec \"$@\"",
     .status = 1,
     .err = "00010.MTS: cannot write 00010.srt\r\n",
     .files = {{"00010.MTS", kClip}, {"00010.srt", "old"}}},

    // The console.
    {.name = "LostStandardOutputIsAFailure",
     .before = [](const Folder& f) { f.put("00010.MTS", kClip); },
     .args = {"00010.MTS"},
     .shell = "exec \"$@\" >/dev/full",
     .status = 1,
     .err = "datesrt-clip: cannot write to standard output\r\n",
     .files = {{"00010.MTS", kClip}, {"00010.srt", kSrt}}},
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
     .files = {{"00010.MTS", kClip},
               {"00010.srt", kSrt},
               {"00012.MTS", kClip},
               {"00012.srt", kSrt}}},
    {.name = "ControlCharactersOfNamesEscaped",
     .before = [](const Folder& f) { f.put("a\nb\x1b[2J.MTS", kClip); },
     .args = {"a\nb\x1b[2J.MTS", "\x1b]0;x\x07\x7f.MTS"},
     .status = 1,
     .out = line("a\\x0ab\\x1b[2J.MTS", "a\\x0ab\\x1b[2J.srt"),
     .err = "\\x1b]0;x\\x07\\x7f.MTS: cannot open\r\n2 clips: 1 written, 1 failed\r\n",
     .files = {{"a\nb\x1b[2J.MTS", kClip}, {"a\nb\x1b[2J.srt", kSrt}},
     .nativeOnly = true},
    // 255 bytes is the longest file name; a longer one is refused before the clip is opened
    // (which would fail: there is none).
    {.name = "LongestSubtitleFileName",
     .before = [](const Folder& f) { f.put(std::string(251, 'a') + ".MTS", kClip); },
     .args = {std::string(251, 'a') + ".MTS"},
     .out = line(std::string(251, 'a') + ".MTS", std::string(251, 'a') + ".srt"),
     .files = {{std::string(251, 'a') + ".MTS", kClip}, {std::string(251, 'a') + ".srt", kSrt}},
     .nativeOnly = true},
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
     .files = {{"COM10.MTS", kClip},
               {"COM10.srt", kSrt},
               {"NULL.MTS", kClip},
               {"NULL.srt", kSrt}}},
};

class ClipFiles : public ClipRun,
                  public ::testing::WithParamInterface<std::tuple<FileCase, Making>> {
  protected:
    // The row's run: under strace for the named file, as the user, through the shell.
    RunResult runRow(const FileCase& c, Making making) {
        std::vector<std::string> words;
        if (making == Making::Named) {
            words = namedFallbackWords();
        }
        if (c.asUser && !runsThroughRunner()) {
            for (const char* word :
                 {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"}) {
                words.emplace_back(word);
            }
        }
        const std::vector<std::string> shell = {"sh", "-c", "umask 027; " + c.shell, "sh"};
        const std::vector<std::string> program = clipProgramWords();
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
    if (c.before) {
        c.before(Folder{dir_});
    }
    if (c.asUser && !runsThroughRunner()) {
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
    expectFiles(files, {});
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

} // namespace
} // namespace datesrt::test
