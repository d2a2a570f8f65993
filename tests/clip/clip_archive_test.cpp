// Whole runs of datesrt-clip over an archive of clips: each subtitle file beside its clip or in
// the folder of -o, folders walked, no file written twice in one run, the same clip read once,
// `--`, and a folder that takes no files. Each row lays out a small tree of clips and folders,
// runs the program in one of its folders, and compares the status, both console streams and
// every file, folder and link left in the whole tree.
#include "case_name.hpp"
#include "clip_fixture.hpp"

#include <sys/stat.h>
#include <unistd.h>

namespace datesrt::test {
namespace {

// What a file of a row's tree holds.
enum class Content {
    ClipA,   // dated from 2021/01/17 17:33:17
    ClipB,   // dated from 2022/05/06 07:08:09
    Undated, // a clip without a recording date
    Text,    // kOld: a subtitle file of an earlier run, or any other file
    Long,    // 9,000 runs, past the 4,096 kept in memory: its runs go through a scratch file
};

struct TreeFile {
    std::string path;
    Content content;
};

struct TreeLink {
    std::string path;
    std::string target;
};

// A file the run writes: the clip as the console names it, the file as the console names it,
// the file's path from the top of the tree, and the clip whose subtitles it holds.
struct Written {
    std::string clip;
    std::string shown;
    std::string path;
    Content from;
};

// A row names the fields it sets; the others are empty (the run starts at the top of the tree).
struct ArchiveCase {
    const char* name = "";
    std::vector<TreeFile> files = {};
    std::vector<std::string> folders = {}; // besides those the files are in; empty ones too
    std::vector<TreeLink> links = {};
    std::string cwd = {}; // where the run starts, from the top
    std::vector<std::string> args = {};
    std::vector<Written> written = {}; // in the order of the console's lines
    std::string err = {};
    int status = 0;
    // Run as an ordinary user; the folders of `readOnly` cannot be written by it, those of
    // `closed` cannot even be listed, the others are open to it.
    bool asUser = false;
    std::vector<std::string> readOnly = {};
    std::vector<std::string> closed = {};
    // Folders the run makes below -o's and leaves empty: those of a clip that failed.
    std::vector<std::string> made = {};
};

inline void PrintTo(const ArchiveCase& c, std::ostream* os) {
    *os << c.name;
}

// An earlier run's subtitle file: dates alone, so that it may be replaced.
const std::string kOld = cueBlock(1, 0, 1000, "2020/02/02 10:00:00");

const ArchiveCase kArchiveCases[] = {
    {.name = "BesideTheClipFromAnotherFolder",
     .files = {{"card/STREAM/00000.MTS", Content::ClipA}, {"card/STREAM/00000.srt", Content::Text}},
     .folders = {"home"},
     .cwd = "home",
     .args = {"../card/STREAM/00000.MTS"},
     .written = {{"../card/STREAM/00000.MTS", "../card/STREAM/00000.srt", "card/STREAM/00000.srt",
                  Content::ClipA}},
     .status = 0},
    {.name = "TwoCardsNumberedFromZero",
     .files = {{"card1/00000.MTS", Content::ClipA}, {"card2/00000.MTS", Content::ClipB}},
     .args = {"card1/00000.MTS", "card2/00000.MTS"},
     .written = {{"card1/00000.MTS", "card1/00000.srt", "card1/00000.srt", Content::ClipA},
                 {"card2/00000.MTS", "card2/00000.srt", "card2/00000.srt", Content::ClipB}},
     .err = "2 clips: 2 written, 0 failed\r\n",
     .status = 0},
    {.name = "OutputFolder",
     .files = {{"card/00000.MTS", Content::ClipA}, {"card/00001.MTS", Content::ClipB}},
     .folders = {"out"},
     .args = {"-o", "out", "card/00000.MTS", "card/00001.MTS"},
     .written = {{"card/00000.MTS", "out/00000.srt", "out/00000.srt", Content::ClipA},
                 {"card/00001.MTS", "out/00001.srt", "out/00001.srt", Content::ClipB}},
     .err = "2 clips: 2 written, 0 failed\r\n",
     .status = 0},
    {.name = "OutputFolderLongFormsAndItsEndingSlash",
     .files = {{"card/00000.MTS", Content::ClipA}, {"card/00001.MTS", Content::ClipB}},
     .folders = {"out", "other"},
     .cwd = "card",
     .args = {"--output-dir", "../other", "--output-dir=../out/", "00000.MTS", "00001.MTS"},
     .written = {{"00000.MTS", "../out/00000.srt", "out/00000.srt", Content::ClipA},
                 {"00001.MTS", "../out/00001.srt", "out/00001.srt", Content::ClipB}},
     .err = "2 clips: 2 written, 0 failed\r\n",
     .status = 0},
    {.name = "OutputFolderThatIsNotThere",
     .files = {{"card/00000.MTS", Content::ClipA}},
     .args = {"-o", "out", "card/00000.MTS"},
     .err = "datesrt-clip: -o out: no such folder\r\n",
     .status = 1},
    {.name = "OutputOptionWithoutItsFolder",
     .files = {{"card/00000.MTS", Content::ClipA}},
     .args = {"-o"},
     .err = "datesrt-clip: no folder after -o\r\nUsage: datesrt-clip [-o DIR] [--force] "
            "[--shift +H:MM] [--format FORMAT] CLIP-OR-FOLDER...\r\n",
     .status = 1},
    // -o keeps the tree of a folder argument below its folder: the folder by its own name and
    // the folders below it, made as needed; so cards that number their clips alike keep each
    // its own files.
    {.name = "OutputFolderKeepsEachCardsTree",
     .files = {{"card1/STREAM/00000.MTS", Content::ClipA},
               {"card2/STREAM/00000.MTS", Content::ClipB}},
     .folders = {"subs"},
     .args = {"-o", "subs", "card1", "card2"},
     .written = {{"card1/STREAM/00000.MTS", "subs/card1/STREAM/00000.srt",
                  "subs/card1/STREAM/00000.srt", Content::ClipA},
                 {"card2/STREAM/00000.MTS", "subs/card2/STREAM/00000.srt",
                  "subs/card2/STREAM/00000.srt", Content::ClipB}},
     .err = "2 clips: 2 written, 0 failed\r\n",
     .status = 0},
    {.name = "OutputFolderKeepsTheTreeOfAPathWithItsSlash",
     .files = {{"card1/STREAM/00000.MTS", Content::ClipA}},
     .folders = {"home", "subs/card1"},
     .cwd = "home",
     .args = {"-o", "../subs", "../card1/"},
     .written = {{"../card1/STREAM/00000.MTS", "../subs/card1/STREAM/00000.srt",
                  "subs/card1/STREAM/00000.srt", Content::ClipA}},
     .status = 0},
    // "." keeps nothing of itself, only the folders below it.
    {.name = "OutputFolderKeepsTheFoldersBelowTheCurrentOne",
     .files = {{"card/00001.MTS", Content::ClipB}, {"card/2011/STREAM/00000.MTS", Content::ClipA}},
     .folders = {"subs"},
     .cwd = "card",
     .args = {"-o", "../subs", "."},
     .written = {{"./00001.MTS", "../subs/00001.srt", "subs/00001.srt", Content::ClipB},
                 {"./2011/STREAM/00000.MTS", "../subs/2011/STREAM/00000.srt",
                  "subs/2011/STREAM/00000.srt", Content::ClipA}},
     .err = "2 clips: 2 written, 0 failed\r\n",
     .status = 0},
    // A clip named directly goes into -o's folder itself, as before.
    {.name = "OutputFolderTakesAClipNamedDirectlyAsItIs",
     .files = {{"card1/STREAM/00000.MTS", Content::ClipA},
               {"card2/STREAM/00000.MTS", Content::ClipB}},
     .folders = {"subs"},
     .args = {"-o", "subs", "card1/STREAM/00000.MTS", "card2"},
     .written = {{"card1/STREAM/00000.MTS", "subs/00000.srt", "subs/00000.srt", Content::ClipA},
                 {"card2/STREAM/00000.MTS", "subs/card2/STREAM/00000.srt",
                  "subs/card2/STREAM/00000.srt", Content::ClipB}},
     .err = "2 clips: 2 written, 0 failed\r\n",
     .status = 0},
    // Two folders of one name still meet in one file: the clash rule as for clips.
    {.name = "OutputFolderTwoFoldersOfOneNameClash",
     .files = {{"a/card/00000.MTS", Content::ClipA}, {"b/card/00000.MTS", Content::ClipB}},
     .folders = {"subs"},
     .args = {"-o", "subs", "a/card", "b/card"},
     .written = {{"a/card/00000.MTS", "subs/card/00000.srt", "subs/card/00000.srt",
                  Content::ClipA}},
     .err = "b/card/00000.MTS: subs/card/00000.srt was written for a/card/00000.MTS in this run, "
            "not again\r\n"
            "2 clips: 1 written, 1 failed\r\n",
     .status = 1},
    // The folders are made before the clip is read: a clip that fails leaves them, empty.
    {.name = "OutputFolderMadeForAClipThatFails",
     .files = {{"card1/STREAM/00000.MTS", Content::Undated}},
     .folders = {"subs"},
     .args = {"-o", "subs", "card1"},
     .err = "card1/STREAM/00000.MTS: no recording date in it\r\n",
     .status = 1,
     .made = {"subs/card1/STREAM"}},
    {.name = "TwoCardsIntoOneFolderKeepTheFirst",
     .files = {{"card1/00000.MTS", Content::ClipA},
               {"card2/00000.MTS", Content::ClipB},
               {"out/00000.srt", Content::Text}},
     .args = {"-o", "out", "card1/00000.MTS", "card2/00000.MTS"},
     .written = {{"card1/00000.MTS", "out/00000.srt", "out/00000.srt", Content::ClipA}},
     .err =
         "card2/00000.MTS: out/00000.srt was written for card1/00000.MTS in this run, not again\r\n"
         "2 clips: 1 written, 1 failed\r\n",
     .status = 1},
    // The clash names the clip that wrote the file, not the one read last.
    {.name = "ThreeCardsTheClashNamesTheFirst",
     .files = {{"card1/00000.MTS", Content::ClipA},
               {"card2/00001.MTS", Content::ClipB},
               {"card3/00000.MTS", Content::ClipB}},
     .folders = {"out"},
     .args = {"-o", "out", "card1/00000.MTS", "card2/00001.MTS", "card3/00000.MTS"},
     .written = {{"card1/00000.MTS", "out/00000.srt", "out/00000.srt", Content::ClipA},
                 {"card2/00001.MTS", "out/00001.srt", "out/00001.srt", Content::ClipB}},
     .err =
         "card3/00000.MTS: out/00000.srt was written for card1/00000.MTS in this run, not again\r\n"
         "3 clips: 2 written, 1 failed\r\n",
     .status = 1},
    {.name = "MtsAndM2tsOfOneNameInAFolder",
     .files = {{"card/00000.MTS", Content::ClipA}, {"card/00000.m2ts", Content::ClipB}},
     .args = {"card"},
     .written = {{"card/00000.MTS", "card/00000.srt", "card/00000.srt", Content::ClipA}},
     .err =
         "card/00000.m2ts: card/00000.srt was written for card/00000.MTS in this run, not again\r\n"
         "2 clips: 1 written, 1 failed\r\n",
     .status = 1},
    {.name = "FailedClipLeavesItsFileFreeForTheNext",
     .files = {{"card/00000.MTS", Content::Undated}, {"card/00000.m2ts", Content::ClipB}},
     .cwd = "card",
     .args = {"00000.MTS", "00000.m2ts"},
     .written = {{"00000.m2ts", "00000.srt", "card/00000.srt", Content::ClipB}},
     .err = "00000.MTS: no recording date in it\r\n2 clips: 1 written, 1 failed\r\n",
     .status = 1},
    {.name = "FolderTreeInByteOrder",
     .files = {{"tree/2011/b.m2ts", Content::ClipB},
               {"tree/2010/STREAM/00000.MTS", Content::ClipA},
               {"tree/Holiday/c.Mts", Content::ClipA},
               {"tree/Holiday/UPPER.M2TS", Content::ClipB},
               {"tree/Holiday/.hidden.MTS", Content::ClipA},
               {"tree/Holiday/notes.txt", Content::Text},
               {"tree/Holiday/00001.MTS.bak", Content::ClipA},
               {"tree/.thumbs/x.MTS", Content::ClipA},
               {"outside/far.MTS", Content::ClipB}},
     .folders = {"tree/empty"},
     .links = {{"tree/Holiday/loop", ".."},
               {"tree/again", "2010"},
               {"tree/Holiday/linked.MTS", "../../outside/far.MTS"}},
     .args = {"tree"},
     .written = {{"tree/2010/STREAM/00000.MTS", "tree/2010/STREAM/00000.srt",
                  "tree/2010/STREAM/00000.srt", Content::ClipA},
                 {"tree/2011/b.m2ts", "tree/2011/b.srt", "tree/2011/b.srt", Content::ClipB},
                 {"tree/Holiday/UPPER.M2TS", "tree/Holiday/UPPER.srt", "tree/Holiday/UPPER.srt",
                  Content::ClipB},
                 {"tree/Holiday/c.Mts", "tree/Holiday/c.srt", "tree/Holiday/c.srt", Content::ClipA},
                 {"tree/Holiday/linked.MTS", "tree/Holiday/linked.srt", "tree/Holiday/linked.srt",
                  Content::ClipB}},
     .err = "5 clips: 5 written, 0 failed\r\n",
     .status = 0},
    {.name = "ClipsByNameAreReadWhateverTheirName",
     .files = {{"card/.hidden.MTS", Content::ClipA}, {"card/clip.bin", Content::ClipB}},
     .args = {"card/.hidden.MTS", "card/clip.bin"},
     .written = {{"card/.hidden.MTS", "card/.hidden.srt", "card/.hidden.srt", Content::ClipA},
                 {"card/clip.bin", "card/clip.srt", "card/clip.srt", Content::ClipB}},
     .err = "2 clips: 2 written, 0 failed\r\n",
     .status = 0},
    {.name = "FolderWithoutClips",
     .files = {{"card/00000.MTS", Content::ClipA},
               {"hidden/.x.MTS", Content::ClipB},
               {"hidden/x.txt", Content::Text}},
     .folders = {"empty"},
     .links = {{"linked", "card"}},
     .args = {"empty", "hidden", "card/00000.MTS", "linked/"},
     .written = {{"card/00000.MTS", "card/00000.srt", "card/00000.srt", Content::ClipA}},
     // A link given by name is walked; only the walk passes links over.
     .err = "empty: no clips in it\r\nhidden: no clips in it\r\n"
            "linked/00000.MTS: the same clip as card/00000.MTS, read once\r\n",
     .status = 1},
    {.name = "SameClipTwiceIsReadOnce",
     .files = {{"card/00000.MTS", Content::ClipA}, {"card/00001.MTS", Content::ClipB}},
     .links = {{"also.MTS", "card/00001.MTS"}},
     .args = {"card/00000.MTS", "./card/00000.MTS", "also.MTS", "card"},
     .written = {{"card/00000.MTS", "card/00000.srt", "card/00000.srt", Content::ClipA},
                 {"also.MTS", "also.srt", "also.srt", Content::ClipB}},
     .err = "./card/00000.MTS: the same clip as card/00000.MTS, read once\r\n"
            "card/00000.MTS: the same clip as card/00000.MTS, read once\r\n"
            "card/00001.MTS: the same clip as also.MTS, read once\r\n"
            "2 clips: 2 written, 0 failed\r\n",
     .status = 0},
    {.name = "DoubleDashEndsTheOptions",
     .files = {{"-x.MTS", Content::ClipA}},
     .args = {"--", "-x.MTS"},
     .written = {{"-x.MTS", "-x.srt", "-x.srt", Content::ClipA}},
     .status = 0},
    {.name = "OptionsOnlyBeforeTheClips",
     .files = {{"00000.MTS", Content::ClipA}},
     .args = {"00000.MTS", "-o", "--help"},
     .written = {{"00000.MTS", "00000.srt", "00000.srt", Content::ClipA}},
     .err = "-o: cannot open\r\n--help: cannot open\r\n3 clips: 1 written, 2 failed\r\n",
     .status = 1},
    {.name = "ReadOnlyClipFolderNamesTheOption",
     .files = {{"card/00000.MTS", Content::ClipA}, {"card/00001.MTS", Content::ClipB}},
     .args = {"card"},
     .err =
         "card/00000.MTS: cannot write in its folder; -o DIR writes the subtitle files into DIR\r\n"
         "card/00001.MTS: cannot write in its folder; -o DIR writes the subtitle files into DIR\r\n"
         "2 clips: 0 written, 2 failed\r\n",
     .status = 1,
     .asUser = true,
     .readOnly = {"card"}},
    {.name = "ReadOnlyClipFolderWithOutputFolder",
     .files = {{"card/00000.MTS", Content::ClipA}},
     .folders = {"out"},
     .args = {"-o", "out", "card/00000.MTS"},
     .written = {{"card/00000.MTS", "out/00000.srt", "out/00000.srt", Content::ClipA}},
     .status = 0,
     .asUser = true,
     .readOnly = {"card"}},
    {.name = "ReadOnlyOutputFolder",
     .files = {{"card/00000.MTS", Content::ClipA}},
     .folders = {"out"},
     .args = {"-o", "out", "card/00000.MTS"},
     .err = "card/00000.MTS: cannot write in the folder of -o\r\n",
     .status = 1,
     .asUser = true,
     .readOnly = {"out"}},
    // A long clip's scratch file goes beside its subtitle file, not into the current folder,
    // and nothing of it is left.
    {.name = "LongClipFromAFolderThatTakesNoFiles",
     .files = {{"card/STREAM/00000.MTS", Content::Long}},
     .folders = {"home"},
     .cwd = "home",
     .args = {"../card/STREAM/00000.MTS"},
     .written = {{"../card/STREAM/00000.MTS", "../card/STREAM/00000.srt", "card/STREAM/00000.srt",
                  Content::Long}},
     .status = 0,
     .asUser = true,
     .readOnly = {"home"}},
    {.name = "LongClipOfAReadOnlyCardIntoTheOutputFolder",
     .files = {{"card/00000.MTS", Content::Long}},
     .folders = {"home", "out"},
     .cwd = "home",
     .args = {"-o", "../out", "../card/00000.MTS"},
     .written = {{"../card/00000.MTS", "../out/00000.srt", "out/00000.srt", Content::Long}},
     .status = 0,
     .asUser = true,
     .readOnly = {"home", "card"}},
    {.name = "FolderInTheTreeThatCannotBeListed",
     .files = {{"tree/a.MTS", Content::ClipA}, {"tree/private/b.MTS", Content::ClipB}},
     .args = {"tree"},
     .written = {{"tree/a.MTS", "tree/a.srt", "tree/a.srt", Content::ClipA}},
     .err = "tree: cannot read all of its folders\r\n",
     .status = 1,
     .asUser = true,
     .closed = {"tree/private"}},
};

// Every file (with its bytes), folder ("/" after its name) and link ("-> " and its target) in
// the tree below `top`, by path from it.
std::map<std::string, std::string> treeOf(const fs::path& top,
                                          std::string (*label)(const std::string&)) {
    std::map<std::string, std::string> tree;
    for (auto it = fs::recursive_directory_iterator(top); it != fs::recursive_directory_iterator();
         ++it) {
        const std::string path = it->path().lexically_relative(top).string();
        if (it->is_symlink()) {
            tree[path] = "-> " + fs::read_symlink(it->path()).string();
        } else if (it->is_directory()) {
            tree[path + "/"] = "";
        } else {
            tree[path] = label(readFile(it->path()));
        }
    }
    return tree;
}

void addFolders(std::map<std::string, std::string>& tree, const std::string& path) {
    for (fs::path folder = fs::path(path).parent_path(); !folder.empty();
         folder = folder.parent_path()) {
        tree[folder.string() + "/"] = "";
    }
}

// The bytes of each kind of file, and the subtitles of the dated clips.
std::map<Content, std::string> bytes_;
std::map<Content, ModelSrt> models_;

// A file's bytes as the failure message shows them: the name of what they are, if known.
std::string label(const std::string& bytes) {
    const char* names[] = {"clip A", "clip B", "undated clip", "old text", "long clip"};
    for (const auto& [content, known] : bytes_) {
        if (bytes == known) {
            return std::string("<") + names[static_cast<int>(content)] + ">";
        }
    }
    for (const auto& [content, model] : models_) {
        if (bytes == model.file) {
            return std::string("<subtitles of ") + names[static_cast<int>(content)] + ">";
        }
    }
    return bytes;
}

// The bytes of each kind of file, and the subtitles of the dated clips, from the test video.
void makeContents(const EncodedVideo& v) {
    const std::vector<std::optional<ClipDate>> a = datesByPts(v, {});
    const std::vector<std::optional<ClipDate>> b = datesByPts(v, {2022, 5, 6, 7, 8, 9});
    const std::vector<ClipFrame> framesA = datedFrames(v, a);
    const std::vector<ClipFrame> framesB = datedFrames(v, b);
    const ClipBytes clipA = muxClip(framesA, {});
    const ClipBytes clipB = muxClip(framesB, {});
    const ClipBytes undated = muxClip(datedFrames(v, {}), {});
    bytes_[Content::ClipA] = std::string(clipA.begin(), clipA.end());
    bytes_[Content::ClipB] = std::string(clipB.begin(), clipB.end());
    bytes_[Content::Undated] = std::string(undated.begin(), undated.end());
    bytes_[Content::Text] = kOld;
    constexpr std::int64_t kFirstPts = 900000;
    models_[Content::ClipA] = modelSrt(modelFrames(framesA, kFirstPts, a), kFirstPts);
    models_[Content::ClipB] = modelSrt(modelFrames(framesB, kFirstPts, b), kFirstPts);

    // The long clip, a second a frame at 25 frames a second: made once, for the rows that use it.
    if (!bytes_.contains(Content::Long)) {
        const auto [frames, dates] = secondByFrame(9000, {2021, 12, 31, 21, 0, 0});
        const ClipBytes clip = muxClip(frames, {});
        bytes_[Content::Long] = std::string(clip.begin(), clip.end());
        models_[Content::Long] = modelSrt(modelFrames(frames, kFirstPts, dates), kFirstPts);
    }
}

// Starts the program as the user "nobody" when the tests run as root (as CI does), so that a
// folder's permissions count: root writes into any folder.
RunResult runAsUser(const fs::path& cwd, const std::vector<std::string>& args) {
    if (geteuid() != 0) {
        return runClipProgram(cwd, args);
    }
    std::vector<std::string> words = kAsOrdinaryUser;
    words.emplace_back("--");
    words.push_back(clipProgramForUser());
    words.insert(words.end(), args.begin(), args.end());
    return runCommand(cwd, words);
}

class ClipArchive : public ClipRun, public ::testing::WithParamInterface<ArchiveCase> {};

TEST_P(ClipArchive, WritesEachFileOnceWhereItBelongs) {
    DATESRT_SKIP_UNDER_RUNNER("the Windows build joins the paths it makes with \\; .ci/windows.sh "
                              "runs a folder, -o and a clash of names beside the Linux build");
    const ArchiveCase& c = GetParam();
    const EncodedVideo v = video();
    DATESRT_REQUIRE_CLIP_TOOLS();
    makeContents(v);

    std::map<std::string, std::string> expected;
    for (const std::string& folder : c.folders) {
        fs::create_directories(dir_ / folder);
        expected[folder + "/"] = "";
        addFolders(expected, folder);
    }
    for (const TreeFile& file : c.files) {
        fs::create_directories((dir_ / file.path).parent_path());
        write(file.path, bytes_[file.content]);
        expected[file.path] = bytes_[file.content];
        addFolders(expected, file.path);
    }
    for (const TreeLink& link : c.links) {
        fs::create_symlink(link.target, dir_ / link.path);
        expected[link.path] = "-> " + link.target;
    }
    std::string out;
    for (const Written& w : c.written) {
        out += clipLine(w.clip, w.shown, models_[w.from]);
        expected[w.path] = models_[w.from].file;
        addFolders(expected, w.path); // -o makes those below its folder
    }
    for (const std::string& folder : c.made) {
        expected[folder + "/"] = "";
        addFolders(expected, folder);
    }

    RunResult result;
    if (c.asUser) {
        if (geteuid() == 0 && !setprivInstalled()) {
            DATESRT_SKIP_OR_FAIL_MISSING_TOOL("setpriv");
        }
        // Every folder open to the user, but those of the row that are not.
        fs::permissions(dir_, fs::perms::all);
        for (const auto& [path, content] : expected) {
            if (path.back() == '/') {
                fs::permissions(dir_ / path, fs::perms::all);
            }
        }
        constexpr fs::perms kReadOnly = fs::perms::owner_read | fs::perms::owner_exec |
                                        fs::perms::group_read | fs::perms::group_exec |
                                        fs::perms::others_read | fs::perms::others_exec;
        for (const std::string& folder : c.readOnly) {
            fs::permissions(dir_ / folder, kReadOnly);
        }
        for (const std::string& folder : c.closed) {
            fs::permissions(dir_ / folder, fs::perms::none);
        }
        result = runAsUser(dir_ / c.cwd, c.args);
        for (const std::vector<std::string>& folders : {c.readOnly, c.closed}) {
            for (const std::string& folder : folders) {
                fs::permissions(dir_ / folder, fs::perms::owner_all);
            }
        }
    } else {
        result = runClipProgram(dir_ / c.cwd, c.args);
    }
    EXPECT_EQ(result.out, out);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.status, c.status);
    for (auto& [path, content] : expected) {
        content = label(content);
    }
    EXPECT_EQ(treeOf(dir_, label), expected);
}

INSTANTIATE_TEST_SUITE_P(Clips, ClipArchive, ::testing::ValuesIn(kArchiveCases),
                         caseName<ArchiveCase>);

} // namespace
} // namespace datesrt::test
