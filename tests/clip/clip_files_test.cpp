// Whole runs of datesrt-clip on what it does with files and the console: the subtitle file made
// with no name or a fresh one and put in place only when whole, the user's files and their
// permission bits kept, names refused before the clip is read, nothing left by a stopped run, and
// standard output that must reach its file. Status, console bytes, every file left and, where they
// matter, permission bits.
//
// Each row runs twice on Linux: as the program runs there, with an unnamed temporary file
// (O_TMPFILE), and with the named ".part" file it falls back to where the folder's file system
// has none, forced by a preloaded library that fails every O_TMPFILE open (refusing_calls.cpp).
#include "case_name.hpp"
#include "clip_fixture.hpp"

#include "files/safe_write.hpp"

#include <csignal>
#include <cstring>
#include <functional>
#include <tuple>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/un.h>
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

// Three seconds: a subtitle file of some 170 bytes, within a file-size limit of 512.
const std::vector<ClipFrame>& threeSeconds() {
    static const std::vector<ClipFrame> frames = datedSeconds(3);
    return frames;
}

// In a row's files: the clip's bytes, and its subtitle file's; the short clip's, and its file's.
constexpr const char* kClip = "<clip>";
constexpr const char* kSrt = "<srt>";
constexpr const char* kShortClip = "<short clip>";
constexpr const char* kShortSrt = "<short srt>";

// A row's file: the bytes its text stands for.
std::string bytesOf(const std::string& text) {
    if (text == kClip) {
        return theClip();
    }
    if (text == kSrt) {
        return theModel().file;
    }
    if (text == kShortClip) {
        return textOf(muxClip(threeSeconds(), {}));
    }
    if (text == kShortSrt) {
        return modelOf(threeSeconds()).file;
    }
    return text;
}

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

// LeakSanitizer stops a sanitized build's program that runs under ptrace, as strace runs it;
// the program's own leak check is not what these runs look at. Other builds ignore the variable.
// strace sets it for the program over what refusingWords set: the link order too.
constexpr const char* kNoLeakCheckUnderPtrace[] = {
    "-E", "ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0"};

// Before the program's words: the calls `refused` fail (refusing_calls.cpp, preloaded). The
// library is loaded from a copy that the rows run as an ordinary user can reach too.
std::vector<std::string> refusingWords(const std::string& refused) {
    return {"env", "LD_PRELOAD=" + copyForUser(DATESRT_REFUSING_CALLS), "DATESRT_REFUSE=" + refused,
            // A sanitized build's runtime would otherwise insist on being the first library.
            "ASAN_OPTIONS=verify_asan_link_order=0"};
}

// No unnamed files: the program falls back to the named file, as on FAT.
std::vector<std::string> namedFallbackWords() {
    return refusingWords("tmpfile");
}

bool straceInstalled() {
    static const bool installed =
        runCommand(fs::temp_directory_path(), {"strace", "-V"}).status == 0;
    return installed;
}

constexpr uid_t kUser = 65534; // nobody: the permission rows run as an ordinary user

// A socket's file at `path`, left there with no one listening.
void makeSocket(const fs::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.string().size(), sizeof address.sun_path) << path;
    std::memcpy(address.sun_path, path.c_str(), path.string().size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << path;
    close(fd);
}

// "d/d/.../d", `depth` folders deep.
std::string deepFolder(int depth) {
    std::string path = "d";
    for (int i = 1; i < depth; ++i) {
        path += "/d";
    }
    return path;
}

std::string repeated(const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}

struct Folder {
    fs::path dir;

    void put(const std::string& name, const std::string& text, mode_t mode = 0644) const {
        std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
        out << bytesOf(text);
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
    bool nativeOnly = false; // names Windows does not take, or calls refused
    int status = 0;
    std::string out = {};
    std::string err = {};
    std::string refuse = {}; // the calls that fail besides the making's (refusing_calls.cpp)
    std::map<std::string, std::string> files = {}; // every file left, kClip and kSrt as they are
    std::vector<std::string> others = {};          // and what else is left, not read (a FIFO)
    std::map<std::string, std::string> below = {}; // every file in the folders, by its path
    std::map<std::string, mode_t> modes = {};      // Linux only: Wine gives no permission bits
    // Linux only too: owners and groups given after the files were made (and, for a row as the
    // user, given to the user), and those expected at the end.
    std::map<std::string, std::pair<uid_t, gid_t>> chowned = {};
    std::map<std::string, std::pair<uid_t, gid_t>> owners = {};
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
    // Nor another clip of the run, in either order, a hard link of one included: decided on the
    // clips as they were before anything was written, so the clip is not replaced first and
    // then read as its own subtitle file; --force replaces no clip either.
    {.name = "SubtitleFileThatIsAnotherClipOfTheRun",
     .before =
         [](const Folder& f) {
             f.put("x.MTS", kClip);
             f.put("x.srt", kShortClip);
             f.put("y.MTS", kShortClip);
             fs::create_hard_link(f.dir / "x.MTS", f.dir / "y.srt");
         },
     .args = {"--force", "x.MTS", "x.srt", "y.MTS"},
     .status = 1,
     .err = "x.MTS: x.srt is a clip of this run, not replaced\r\n"
            "x.srt: it would be its own subtitle file\r\n"
            "y.MTS: y.srt is a clip of this run, not replaced\r\n"
            "3 clips: 0 written, 3 failed\r\n",
     .files = {{"x.MTS", kClip}, {"x.srt", kShortClip}, {"y.MTS", kShortClip}, {"y.srt", kClip}}},
    {.name = "SubtitleFileThatIsALaterClipOfTheRun",
     .before =
         [](const Folder& f) {
             f.put("x.MTS", kClip);
             f.put("x.srt", kShortClip);
         },
     .args = {"x.srt", "x.MTS"},
     .status = 1,
     .err = "x.srt: it would be its own subtitle file\r\n"
            "x.MTS: x.srt is a clip of this run, not replaced\r\n"
            "2 clips: 0 written, 2 failed\r\n",
     .files = {{"x.MTS", kClip}, {"x.srt", kShortClip}}},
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

    // A destination that is a link to another clip's destination is a file of its own: the link
    // is replaced, and the file it leads to stays as the first clip wrote it.
    {.name = "LinkToAnotherClipsFileIsItsOwnDestination",
     .before =
         [](const Folder& f) {
             f.put("a.MTS", kClip);
             f.put("b.MTS", kShortClip);
             fs::create_symlink("a.srt", f.dir / "b.srt");
         },
     .args = {"a.MTS", "b.MTS"},
     .nativeOnly = true, // Wine takes a Linux link for the file it leads to
     .out = line("a.MTS", "a.srt") + clipLine("b.MTS", "b.srt", modelOf(threeSeconds())),
     .err = "2 clips: 2 written, 0 failed\r\n",
     .files = {{"a.MTS", kClip}, {"a.srt", kSrt}, {"b.MTS", kShortClip}, {"b.srt", kShortSrt}}},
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
     .shell = R"("$@" >/dev/null && exec "$@")",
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
    // No write bit at all: kept by root too, who could write it.
    {.name = "ReadOnlySubtitleFileKeptForRoot",
     .before =
         [](const Folder& f) {
             f.put("00010.MTS", kClip);
             f.put("00010.srt", "old", 0444);
         },
     .args = {"00010.MTS"},
     .status = 1,
     .err = "00010.MTS: 00010.srt is read-only, not replaced\r\n",
     .files = {{"00010.MTS", kClip}, {"00010.srt", "old"}},
     .modes = {{"00010.srt", 0444}}},
    // The destination is the link, which is replaced; the read-only file it leads to is kept.
    {.name = "LinkToAReadOnlyFileReplacedNotFollowed",
     .before =
         [](const Folder& f) {
             f.put("00010.MTS", kClip);
             f.put("target", "the user's", 0444);
             fs::create_symlink("target", f.dir / "00010.srt");
         },
     .args = {"00010.MTS"},
     .asUser = true,
     .nativeOnly = true, // Wine takes a Linux link for the file it leads to
     .out = line("00010.MTS", "00010.srt"),
     .files = {{"00010.MTS", kClip}, {"00010.srt", kSrt}, {"target", "the user's"}},
     .modes = {{"00010.srt", 0640}, {"target", 0444}}},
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
    // A replaced file's owner and group, where the run may give them: root may.
    {.name = "ReplacedFileKeepsItsOwnerAndGroup",
     .before =
         [](const Folder& f) {
             f.put("00010.MTS", kClip);
             f.put("00010.srt", kEarlierDates, 0664);
         },
     .args = {"00010.MTS"},
     .out = line("00010.MTS", "00010.srt"),
     .files = {{"00010.MTS", kClip}, {"00010.srt", kSrt}},
     .modes = {{"00010.srt", 0664}},
     .chowned = {{"00010.srt", {1234, 5678}}},
     .owners = {{"00010.srt", {1234, 5678}}}},
    // An ordinary user may not give a group of which it is no member: the file is the user's
    // own, its bits kept, and the clip is written all the same.
    {.name = "ReplacedFileOfAnotherGroupBecomesTheUsers",
     .before =
         [](const Folder& f) {
             f.put("00010.MTS", kClip);
             f.put("00010.srt", kEarlierDates, 0664);
         },
     .args = {"00010.MTS"},
     .asUser = true,
     .out = line("00010.MTS", "00010.srt"),
     .files = {{"00010.MTS", kClip}, {"00010.srt", kSrt}},
     .modes = {{"00010.srt", 0664}},
     .chowned = {{"00010.srt", {kUser, 5678}}},
     .owners = {{"00010.srt", {kUser, kUser}}}},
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

    // The file-size limit itself (no trap): the clip past it fails as a write, nothing is left
    // of its file, and the next clip, within it, is written.
    {.name = "FileSizeLimitFailsThatClipOnly",
     .before =
         [](const Folder& f) {
             f.put("00010.MTS", kClip);
             f.put("00010.srt", kEarlierDates);
             f.put("00011.MTS", kShortClip);
         },
     .args = {"00010.MTS", "00011.MTS"},
     .shell = "ulimit -f 1; exec \"$@\"",
     .nativeOnly = true, // SIGXFSZ is Linux's
     .status = 1,
     .out = clipLine("00011.MTS", "00011.srt", modelOf(threeSeconds())),
     .err = "00010.MTS: cannot write 00010.srt\r\n2 clips: 1 written, 1 failed\r\n",
     .files = {{"00010.MTS", kClip},
               {"00010.srt", kEarlierDates},
               {"00011.MTS", kShortClip},
               {"00011.srt", kShortSrt}}},
    // A commit that fails (the replaced file's permission bits cannot be given: fchmod refused)
    // never puts the file in place: the earlier one stays, and nothing else is left. With the
    // named making, this is the named file's commit.
    {.name = "FailedCommitLeavesTheEarlierFile",
     .before =
         [](const Folder& f) {
             f.put("00010.MTS", kClip);
             f.put("00010.srt", kEarlierDates, 0600);
         },
     .args = {"00010.MTS"},
     .nativeOnly = true,
     .status = 1,
     .err = "00010.MTS: cannot write 00010.srt\r\n",
     .refuse = "fchmod",
     .files = {{"00010.MTS", kClip}, {"00010.srt", kEarlierDates}},
     .modes = {{"00010.srt", 0600}}},

    // A walk takes regular files, and links to them, only: a FIFO (read, it would wait for a
    // writer for ever), a socket and a link to a device of a clip's name are passed over, each
    // with a line, in the order of the paths, and fail nothing. A FIFO given by name is read
    // (ClipStops).
    {.name = "WalkTakesRegularFilesOnly",
     .before =
         [](const Folder& f) {
             ASSERT_EQ(mkfifo((f.dir / "a.MTS").c_str(), 0644), 0);
             f.put("b.MTS", kShortClip);
             fs::create_symlink("/dev/null", f.dir / "c.MTS");
             makeSocket(f.dir / "d.MTS");
             fs::create_symlink("b.MTS", f.dir / "e.MTS");
         },
     .args = {"."},
     .nativeOnly = true,
     .out = clipLine("./b.MTS", "./b.srt", modelOf(threeSeconds())),
     .err = "./a.MTS: not a regular file, passed over\r\n"
            "./c.MTS: not a regular file, passed over\r\n"
            "./d.MTS: not a regular file, passed over\r\n"
            "./e.MTS: the same clip as ./b.MTS, read once\r\n",
     .files = {{"b.MTS", kShortClip}, {"b.srt", kShortSrt}},
     .others = {"a.MTS", "c.MTS", "d.MTS", "e.MTS"}},
    // A tree deeper than the descriptors the run may hold is walked whole: one folder is open
    // at a time.
    {.name = "TreeDeeperThanTheDescriptorLimit",
     .before =
         [](const Folder& f) {
             fs::create_directories(f.dir / deepFolder(300));
             f.put(deepFolder(300) + "/x.MTS", kShortClip);
         },
     .args = {"d"},
     .shell = "ulimit -n 64; exec \"$@\"",
     .nativeOnly = true,
     .out =
         clipLine(deepFolder(300) + "/x.MTS", deepFolder(300) + "/x.srt", modelOf(threeSeconds())),
     .others = {"d"},
     .below = {{deepFolder(300) + "/x.MTS", kShortClip}, {deepFolder(300) + "/x.srt", kShortSrt}}},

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
    // Bytes that are no UTF-8 character, and the C1 control characters in UTF-8, are escaped
    // too: a lone 0x9b is a terminal's command start. Valid characters of two to four bytes, the
    // largest included, are shown as they are.
    {.name = "BytesNotOfUtf8Escaped",
     .before =
         [](const Folder& f) {
             f.put("a\x9b"
                   "2J\xc2\x9b\xe4\xb8.MTS",
                   kClip);
         },
     .args = {"a\x9b"
              "2J\xc2\x9b\xe4\xb8.MTS",
              "\xc3\xa9\xe6\x97\xa5\xf4\x8f\xbf\xbf\xc0\xaf\xed\xa0\x80\xf4\x90\x80\x80\xff.MTS"},
     .nativeOnly = true,
     .status = 1,
     .out = line(R"(a\x9b2J\xc2\x9b\xe4\xb8.MTS)", R"(a\x9b2J\xc2\x9b\xe4\xb8.srt)"),
     .err = "\xc3\xa9\xe6\x97\xa5\xf4\x8f\xbf\xbf\\xc0\\xaf\\xed\\xa0\\x80\\xf4\\x90\\x80"
            "\\x80\\xff.MTS: cannot open\r\n2 clips: 1 written, 1 failed\r\n",
     .files = {{"a\x9b"
                "2J\xc2\x9b\xe4\xb8.MTS",
                kClip},
               {"a\x9b"
                "2J\xc2\x9b\xe4\xb8.srt",
                kSrt}}},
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
    // A path of 4095 bytes is the longest taken, the subtitle file's as much as a path the walk
    // makes; "./" repeated is the current folder, as long as needed.
    {.name = "LongestSubtitleFilePath",
     .before = [](const Folder& f) { f.put("00010.MTS", kClip); },
     .args = {"-o", repeated("./", 2043), "00010.MTS"},
     .nativeOnly = true,
     .out = line("00010.MTS", repeated("./", 2043) + "00010.srt"),
     .files = {{"00010.MTS", kClip}, {"00010.srt", kSrt}}},
    {.name = "SubtitleFilePathTooLong",
     .before = [](const Folder& f) { f.put("00010.MTS", kClip); },
     .args = {"-o", repeated("./", 2044), "00010.MTS"},
     .nativeOnly = true,
     .status = 1,
     .err = "00010.MTS: path too long (4095 bytes at most)\r\n",
     .files = {{"00010.MTS", kClip}}},
    {.name = "PathInTheWalkTooLong",
     .before = [](const Folder& f) { f.put("00010.MTS", kClip); },
     .args = {repeated("./", 2043) + "."},
     .nativeOnly = true,
     .status = 1,
     .err = repeated("./", 2043) + ".: path too long (4095 bytes at most)\r\n",
     .files = {{"00010.MTS", kClip}}},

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
    // COM and LPT with a superscript one, two or three (UTF-8); another superscript, a degree
    // sign or the Latin-1 byte of a superscript one is a name like any other.
    {.name = "SuperscriptDeviceNamesRefused",
     .before =
         [](const Folder& f) {
             f.put("COM\xC2\xB9.MTS", kClip);
             f.put("COM\xC2\xB0.MTS", kClip);
             f.put("COM\xB9.MTS", kClip);
         },
     .args = {"COM\xC2\xB9.MTS", "lpt\xC2\xB2", "Lpt\xC2\xB3 .x.MTS", "COM\xC2\xB0.MTS",
              "COM\xE2\x81\xB4.MTS", "COM\xB9.MTS"},
     .nativeOnly = true,
     .status = 1,
     .out = line("COM\xC2\xB0.MTS", "COM\xC2\xB0.srt") + line("COM\\xb9.MTS", "COM\\xb9.srt"),
     .err = "COM\xC2\xB9.MTS: a Windows device name\r\nlpt\xC2\xB2: a Windows device name\r\n"
            "Lpt\xC2\xB3 .x.MTS: a Windows device name\r\nCOM\xE2\x81\xB4.MTS: cannot open\r\n"
            "6 clips: 2 written, 4 failed\r\n",
     .files = {{"COM\xC2\xB9.MTS", kClip},
               {"COM\xC2\xB0.MTS", kClip},
               {"COM\xC2\xB0.srt", kSrt},
               {"COM\xB9.MTS", kClip},
               {"COM\xB9.srt", kSrt}}},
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
    // The row's run: with the calls refused that the making and the row refuse, as the user,
    // through the shell.
    RunResult runRow(const FileCase& c, Making making) {
        std::string refused = making == Making::Named ? "tmpfile" : "";
        if (!c.refuse.empty()) {
            refused += (refused.empty() ? "" : ",") + c.refuse;
        }
        std::vector<std::string> words;
        if (!refused.empty()) {
            words = refusingWords(refused);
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
    if (runsThroughRunner() && (making == Making::Named || c.nativeOnly || !c.chowned.empty())) {
        GTEST_SKIP() << "the Windows build always makes a named file; the row is Linux's";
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
    for (const auto& [name, owner] : c.chowned) {
        ASSERT_EQ(lchown((dir_ / name).c_str(), owner.first, owner.second), 0) << name;
    }
    const RunResult result = runRow(c, making);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.err);
    std::map<std::string, std::string> files;
    for (const auto& [name, text] : c.files) {
        files[name] = bytesOf(text);
    }
    expectFiles(files, c.others);
    std::map<std::string, std::string> below;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir_)) {
        const std::string path = entry.path().lexically_relative(dir_).string();
        if (path.find('/') != std::string::npos && !entry.is_directory()) {
            below[path] = readFile(entry.path());
        }
    }
    std::map<std::string, std::string> expectedBelow;
    for (const auto& [name, text] : c.below) {
        expectedBelow[name] = bytesOf(text);
    }
    EXPECT_TRUE(below == expectedBelow) << "the files in the folders differ";
    if (!runsThroughRunner()) {
        for (const auto& [name, mode] : c.modes) {
            struct stat status {};
            ASSERT_EQ(lstat((dir_ / name).c_str(), &status), 0) << name;
            EXPECT_EQ(status.st_mode & 0777, mode) << "permission bits of " << name;
        }
        for (const auto& [name, owner] : c.owners) {
            struct stat status {};
            ASSERT_EQ(lstat((dir_ / name).c_str(), &status), 0) << name;
            EXPECT_EQ(status.st_uid, owner.first) << "owner of " << name;
            EXPECT_EQ(status.st_gid, owner.second) << "group of " << name;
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
    OutputFolder folder;
    ASSERT_TRUE(openOutputFolder(folder, (dir_ / "STREAM").string().c_str()));
    OutputFile output;
    ASSERT_EQ(createOutput(output, folder, destination.c_str()), OutputFailure::None);
    ASSERT_GE(std::fputs(kEarlierDates.c_str(), output.file), 0);
    ASSERT_TRUE(commitOutput(output));
    EXPECT_EQ(readFile(dir_ / "STREAM" / "00010.srt"), kEarlierDates);
    EXPECT_EQ(names(), std::vector<std::string>{"STREAM"});
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "STREAM"), fs::directory_iterator()), 1);

    ASSERT_EQ(createOutput(output, folder, destination.c_str()), OutputFailure::None);
    discardOutput(output);
    EXPECT_EQ(readFile(dir_ / "STREAM" / "00010.srt"), kEarlierDates);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "STREAM"), fs::directory_iterator()), 1);

    EXPECT_EQ(createOutput(output, folder, (dir_ / "STREAM" / "nul.x.srt").string().c_str()),
              OutputFailure::DeviceName);
    OutputFolder missing;
    EXPECT_FALSE(openOutputFolder(missing, (dir_ / "missing").string().c_str()));
    EXPECT_EQ(createOutput(output, missing, (dir_ / "missing" / "00010.srt").string().c_str()),
              OutputFailure::CannotCreate);
}

// The calls that strace saw on names of the scratch directory, as it shows them without their
// results: opens, links and renames, each of a name relative to a folder's descriptor or to the
// current folder (AT_FDCWD). Calls on absolute paths (the libraries, /proc) are left out. The
// descriptor that the open of "." returned is shown as FOLDER, and a /proc/self/fd/N as
// /proc/self/fd/FILE: their numbers depend on what the run inherited.
std::vector<std::string> tracedCalls(const std::string& log) {
    std::vector<std::string> calls;
    std::string folder;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        const std::size_t result = line.rfind(") = ");
        std::size_t call = std::string::npos;
        for (const char* name : {"openat(", "linkat(", "renameat(", "renameat2("}) {
            call = std::min(call, line.find(name));
        }
        if (call == std::string::npos || result == std::string::npos || result < call) {
            continue;
        }
        std::string text = line.substr(call, result + 1 - call);
        if (text.find(", \"/") != std::string::npos &&
            text.find("/proc/self/fd/") == std::string::npos) {
            continue;
        }
        if (text.rfind("openat(AT_FDCWD, \".\", ", 0) == 0) {
            folder = line.substr(result + 4,
                                 line.find_first_not_of("0123456789", result + 4) - result - 4);
        }
        if (!folder.empty()) {
            for (const std::string& at : {"(" + folder + ", ", ", " + folder + ", "}) {
                for (std::size_t p = text.find(at); p != std::string::npos; p = text.find(at, p)) {
                    text.replace(p, at.size(),
                                 at.substr(0, at.size() - folder.size() - 2) + "FOLDER, ");
                }
            }
        }
        const std::size_t proc = text.find("/proc/self/fd/");
        if (proc != std::string::npos) {
            const std::size_t digits = proc + std::strlen("/proc/self/fd/");
            text.replace(digits, text.find('"', digits) - digits, "FILE");
        }
        calls.push_back(text);
    }
    return calls;
}

// A clip of 9,000 runs, past the 4,096 the reader keeps in memory, so that its scratch file is
// made too.
class ClipOpens : public ClipRun {
  protected:
    void SetUp() override {
        ClipRun::SetUp();
        DATESRT_SKIP_UNDER_RUNNER("the system calls traced are the Linux build's");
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

    // The program under strace, after `before` (the words that refuse calls, or none).
    RunResult traced(std::vector<std::string> before) {
        for (const char* word : {"strace", kNoLeakCheckUnderPtrace[0], kNoLeakCheckUnderPtrace[1],
                                 "-f", "--quiet=attach,exit,path-resolution", "-e",
                                 "trace=openat,open,creat,linkat,renameat,renameat2", "-o"}) {
            before.emplace_back(word);
        }
        before.push_back(log_.string());
        const std::vector<std::string> program = clipProgramWords();
        before.insert(before.end(), program.begin(), program.end());
        before.emplace_back("00010.MTS");
        return runCommand(dir_, before);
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

// The clip is opened by its name, and so is its folder, once (FOLDER); every file after
// that is made, linked and renamed relative to the folder: an unnamed file each for the
// subtitle file and then the scratch file, the first linked under a fresh name and renamed into
// place. The subtitle file is never opened by its name, nor is any other.
TEST_F(ClipOpens, UnnamedFilesMadeInTheFolderOpenedOnce) {
    const RunResult result = traced({});
    expectWritten(result);
    EXPECT_EQ(tracedCalls(readFile(log_)),
              (std::vector<std::string>{
                  "openat(AT_FDCWD, \"00010.MTS\", O_RDONLY)",
                  "openat(AT_FDCWD, \".\", O_RDONLY|O_CLOEXEC|O_PATH|O_DIRECTORY)",
                  "openat(FOLDER, \".\", O_WRONLY|O_CLOEXEC|O_TMPFILE, 0666)",
                  "openat(FOLDER, \".\", O_RDWR|O_CLOEXEC|O_TMPFILE, 0600)",
                  std::string(R"(linkat(AT_FDCWD, "/proc/self/fd/FILE", FOLDER, )") +
                      R"(".datesrt-clip.0.part", AT_SYMLINK_FOLLOW))",
                  "renameat(FOLDER, \".datesrt-clip.0.part\", FOLDER, \"00010.srt\")"}));
}

// Without unnamed files (refused by the preloaded library, before the system sees them): each
// fresh name is created once relative to the folder, and never opened again; the subtitle
// file's name is never opened.
TEST_F(ClipOpens, NamedFilesMadeInTheFolderOpenedOnce) {
    const RunResult result = traced(namedFallbackWords());
    expectWritten(result);
    EXPECT_EQ(tracedCalls(readFile(log_)),
              (std::vector<std::string>{
                  "openat(AT_FDCWD, \"00010.MTS\", O_RDONLY)",
                  "openat(AT_FDCWD, \".\", O_RDONLY|O_CLOEXEC|O_PATH|O_DIRECTORY)",
                  std::string(R"(openat(FOLDER, ".datesrt-clip.0.part", )") +
                      "O_WRONLY|O_CREAT|O_EXCL|O_NOFOLLOW|O_CLOEXEC, 0666)",
                  std::string(R"(openat(FOLDER, ".datesrt-clip-runs.0.part", )") +
                      "O_RDWR|O_CREAT|O_EXCL|O_NOFOLLOW|O_CLOEXEC, 0600)",
                  "renameat(FOLDER, \".datesrt-clip.0.part\", FOLDER, \"00010.srt\")"}));
}

// A run whose clip is a FIFO that the test feeds, so that the test can act while the program
// waits in its read: started with its standard streams on pipes, the FIFO opened once the
// program has opened its end (a program that never does fails the test rather than hang it).
class HeldRead {
  public:
    HeldRead(const fs::path& dir, std::vector<std::string> words, const fs::path& fifo) {
        int out[2] = {-1, -1};
        int err[2] = {-1, -1};
        if (pipe(out) != 0 || pipe(err) != 0) {
            ADD_FAILURE() << "no pipes";
            return;
        }
        std::vector<char*> argv;
        for (std::string& word : words) {
            argv.push_back(word.data());
        }
        argv.push_back(nullptr);
        const std::string cwd = dir.string();
        pid_ = fork();
        if (pid_ == 0) {
            const int null = open("/dev/null", O_RDONLY);
            for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
                std::signal(signal, SIG_DFL);
            }
            if (null < 0 || dup2(null, 0) < 0 || dup2(out[1], 1) < 0 || dup2(err[1], 2) < 0 ||
                chdir(cwd.c_str()) != 0) {
                _exit(127);
            }
            close(out[0]);
            close(err[0]);
            execvp(argv[0], argv.data());
            _exit(127);
        }
        close(out[1]);
        close(err[1]);
        out_ = out[0];
        err_ = err[0];
        // The program may end early, if it fails: then the writes fail rather than kill the test.
        oldPipe_ = std::signal(SIGPIPE, SIG_IGN);
        for (int i = 0; i < 1000 && fifo_ < 0; ++i) {
            fifo_ = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (fifo_ < 0) {
                usleep(10000);
            }
        }
        EXPECT_GE(fifo_, 0) << "the program did not open its clip";
        if (fifo_ >= 0) {
            fcntl(fifo_, F_SETFL, 0);
        }
    }
    HeldRead(const HeldRead&) = delete;
    HeldRead& operator=(const HeldRead&) = delete;
    ~HeldRead() {
        if (fifo_ >= 0) {
            close(fifo_);
        }
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        std::signal(SIGPIPE, oldPipe_);
    }

    pid_t pid() const { return pid_; }

    // Writes the clip's bytes [from, to) into the FIFO; false when the program stopped reading.
    bool feed(const ClipBytes& clip, std::size_t from, std::size_t to) const {
        while (fifo_ >= 0 && from < to) {
            const ssize_t n = ::write(fifo_, clip.data() + from, to - from);
            if (n <= 0) {
                return false;
            }
            from += static_cast<std::size_t>(n);
        }
        return from == to;
    }

    // Waits until the program holds `count` descriptors of files or folders in `dir` (deleted
    // ones included), for at most ten seconds; how many it holds.
    std::size_t waitHeld(const fs::path& dir, std::size_t count) const {
        std::size_t held = 0;
        for (int i = 0; i < 1000 && (held = filesHeld(dir)) < count; ++i) {
            usleep(10000);
        }
        return held;
    }

    // The end of the clip, and of the run: its status as runCommand gives it, both streams,
    // and the wait status itself.
    RunResult finish(int& waitStatus) {
        if (fifo_ >= 0) {
            close(fifo_);
            fifo_ = -1;
        }
        RunResult result;
        drain(out_, err_, result.out, result.err, 20000);
        waitStatus = 0;
        EXPECT_EQ(waitpid(pid_, &waitStatus, 0), pid_);
        pid_ = -1;
        result.status = WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : -1;
        return result;
    }

  private:
    std::size_t filesHeld(const fs::path& dir) const {
        std::size_t count = 0;
        std::error_code error;
        const fs::path fds = "/proc/" + std::to_string(pid_) + "/fd";
        for (const fs::directory_entry& fd : fs::directory_iterator(fds, error)) {
            const std::string target = fs::read_symlink(fd.path(), error).string();
            if (target == dir.string() || target.rfind(dir.string() + "/", 0) == 0) {
                ++count;
            }
        }
        return count;
    }

    pid_t pid_ = -1;
    int fifo_ = -1;
    int out_ = -1;
    int err_ = -1;
    void (*oldPipe_)(int) = SIG_DFL;
};

// The words of a run of the program on `clip`, by the making.
std::vector<std::string> programRun(Making making, const std::string& clip) {
    std::vector<std::string> words;
    if (making == Making::Named) {
        words = namedFallbackWords();
    }
    const std::vector<std::string> program = clipProgramWords();
    words.insert(words.end(), program.begin(), program.end());
    words.push_back(clip);
    return words;
}

// A run stopped in the middle of a clip: the clip is a FIFO that the test has fed two thirds of,
// so that the program waits in its read with its folder and both its files open, the subtitle
// file and the scratch file of 9,000 runs. The stopping signals leave nothing of the run;
// SIGKILL, which no program can catch, leaves at most the named file being written, and that
// does not stop the next run. The user's earlier subtitle file stays as it was.
class ClipStops : public ClipRun, public ::testing::WithParamInterface<std::tuple<int, Making>> {};

TEST_P(ClipStops, RemoveWhatTheRunMade) {
    const auto [stop, making] = GetParam();
    if (runsThroughRunner()) {
        GTEST_SKIP() << "signals of Linux";
    }
    const ClipBytes clip = muxClip(datedSeconds(9000, 3600), {});
    ASSERT_EQ(mkfifo((dir_ / "00010.MTS").c_str(), 0644), 0);
    write("00010.srt", kEarlierDates);

    HeldRead run(dir_, programRun(making, "00010.MTS"), dir_ / "00010.MTS");
    EXPECT_TRUE(run.feed(clip, 0, clip.size() * 2 / 3));
    // The clip, its folder, the subtitle file and the scratch file.
    EXPECT_EQ(run.waitHeld(dir_, 4), 4u);
    kill(run.pid(), stop);
    int wstatus = 0;
    run.finish(wstatus);
    EXPECT_TRUE(WIFSIGNALED(wstatus) && WTERMSIG(wstatus) == stop) << "wait status " << wstatus;

    std::map<std::string, std::string> left{{"00010.srt", kEarlierDates}};
    if (stop == SIGKILL && making == Making::Named) {
        left[".datesrt-clip.0.part"] = "";
    }
    expectFiles(left, {"00010.MTS"});

    // A later run, with the clip whole.
    fs::remove(dir_ / "00010.MTS");
    write("00010.MTS", clip);
    const RunResult result = runCommand(dir_, programRun(making, "00010.MTS"));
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

// A folder swapped for a link while its clip is read: tree/sub is renamed and a link to
// ../victim put in its place, after the program opened the clip and its folder and before it
// has read the clip to the end. The subtitle file goes into the folder that was opened, now
// tree/moved, under its name; victim/x.srt, another's file, is not touched, and nothing of the
// run is left in victim/. The clip is long enough that its scratch file is made after the swap.
class ClipSwaps : public ClipRun, public ::testing::WithParamInterface<Making> {};

TEST_P(ClipSwaps, WriteIntoTheFolderOpened) {
    const Making making = GetParam();
    if (runsThroughRunner()) {
        GTEST_SKIP() << "the swap is Linux's rename; Windows holds the folder against one";
    }
    const std::vector<ClipFrame> frames = datedSeconds(9000, 3600);
    const ClipBytes clip = muxClip(frames, {});
    fs::create_directories(dir_ / "tree" / "sub");
    fs::create_directory(dir_ / "victim");
    write("victim/x.srt", std::string("the victim's"));
    ASSERT_EQ(mkfifo((dir_ / "tree" / "sub" / "x.MTS").c_str(), 0644), 0);

    HeldRead run(dir_, programRun(making, "tree/sub/x.MTS"), dir_ / "tree" / "sub" / "x.MTS");
    // The first tenth: fewer runs than fill the buffer, so no scratch file yet.
    EXPECT_TRUE(run.feed(clip, 0, clip.size() / 10));
    // The clip, its folder and the subtitle file.
    EXPECT_EQ(run.waitHeld(dir_, 3), 3u);
    fs::rename(dir_ / "tree" / "sub", dir_ / "tree" / "moved");
    fs::create_directory_symlink("../victim", dir_ / "tree" / "sub");
    EXPECT_TRUE(run.feed(clip, clip.size() / 10, clip.size()));
    int wstatus = 0;
    const RunResult result = run.finish(wstatus);

    const ModelSrt model = modelOf(frames);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, clipLine("tree/sub/x.MTS", "tree/sub/x.srt", model));
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(readFile(dir_ / "victim" / "x.srt"), "the victim's");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "victim"), fs::directory_iterator()), 1);
    EXPECT_EQ(readFile(dir_ / "tree" / "moved" / "x.srt"), model.file);
    std::vector<std::string> moved;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir_ / "tree" / "moved")) {
        moved.push_back(entry.path().filename().string());
    }
    std::sort(moved.begin(), moved.end());
    EXPECT_EQ(moved, (std::vector<std::string>{"x.MTS", "x.srt"}));
    EXPECT_EQ(fs::read_symlink(dir_ / "tree" / "sub"), "../victim");
}

INSTANTIATE_TEST_SUITE_P(Clips, ClipSwaps, ::testing::Values(Making::Unnamed, Making::Named),
                         [](const ::testing::TestParamInfo<Making>& info) {
                             return makingName(info.param);
                         });

} // namespace
} // namespace datesrt::test
