// Whole runs with something other than a regular file at an output name: a symbolic link (to a
// file outside the current directory, to none, to the playlist itself, to a device), a FIFO, a
// device node or a directory, at "playlist.srt" or at a later PlayItem's file. Each is refused
// before the first file is written, with the message of a file that cannot be opened: nothing
// is written, the link and what it points to, the FIFO and the directory stay as they were, and
// a FIFO never holds the run (it runs under a time limit, so that a run that waits fails here
// instead of holding the suite).
#include "case_name.hpp"
#include "console_texts.hpp"
#include "playlist_writer.hpp"
#include "run_program.hpp"
#include "whole_run.hpp"
#include "worked_example.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

namespace datesrt::test {
namespace {

// What stands at the output name before the run.
enum class Thing {
    LinkToAFileOutside, // ../outside.txt, which must keep its bytes
    LinkToNothing,      // ../missing.txt, which must not come to be
    LinkToThePlaylist,  // input.mpls in the same directory
    LinkToADevice,      // /dev/null
    Fifo,
    DeviceNode, // /dev/null's own numbers, made with mknod (root only)
    Directory,  // holding a file of its own
};

struct OutputNameCase {
    const char* name;
    Thing thing;
    const char* at; // "playlist.srt" or a later PlayItem's file, "00002.srt"
    // Wine shows a link to a regular file as that file: only Linux can tell it is a link.
    bool nativeOnly;
};

void PrintTo(const OutputNameCase& c, std::ostream* os) {
    *os << c.name;
}

constexpr const char* kOutside = "the user's own file\r\n";
constexpr const char* kOldPlaylistSrt = "old playlist\r\n";
constexpr const char* kOldItemSrt = "old item\r\n";

class OutputNameRun : public WholeRun, public ::testing::WithParamInterface<OutputNameCase> {
  protected:
    // The program runs in run/ of the scratch directory, and "outside" is the scratch directory
    // itself: where a link at an output name leads out of the current directory.
    void SetUp() override {
        WholeRun::SetUp();
        outside_ = dir_;
        dir_ = outside_ / "run";
        fs::create_directory(dir_);
    }
    void TearDown() override {
        dir_ = outside_;
        WholeRun::TearDown();
    }

    // Makes `thing` at `at`; false when this machine cannot (mknod as an ordinary user).
    bool make(Thing thing, const std::string& at) {
        const fs::path path = dir_ / at;
        switch (thing) {
        case Thing::LinkToAFileOutside:
            std::ofstream(outside_ / "outside.txt", std::ios::binary) << kOutside;
            fs::create_symlink("../outside.txt", path);
            return true;
        case Thing::LinkToNothing:
            fs::create_symlink("../missing.txt", path);
            return true;
        case Thing::LinkToThePlaylist:
            fs::create_symlink("input.mpls", path);
            return true;
        case Thing::LinkToADevice:
            fs::create_symlink("/dev/null", path);
            return true;
        case Thing::Fifo:
            return mkfifo(path.c_str(), 0644) == 0;
        case Thing::DeviceNode:
            return mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
        case Thing::Directory:
            fs::create_directory(path);
            std::ofstream(path / "inside.txt", std::ios::binary) << kOutside;
            return true;
        }
        return false;
    }

    // `thing` is still at `at`, as it was made.
    void expectUnchanged(Thing thing, const std::string& at) const {
        const fs::path path = dir_ / at;
        const fs::file_status status = fs::symlink_status(path);
        switch (thing) {
        case Thing::LinkToAFileOutside:
            EXPECT_EQ(fs::read_symlink(path), "../outside.txt");
            EXPECT_EQ(readFile(outside_ / "outside.txt"), kOutside);
            break;
        case Thing::LinkToNothing:
            EXPECT_EQ(fs::read_symlink(path), "../missing.txt");
            EXPECT_FALSE(fs::exists(fs::symlink_status(outside_ / "missing.txt")));
            break;
        case Thing::LinkToThePlaylist:
            EXPECT_EQ(fs::read_symlink(path), "input.mpls");
            break;
        case Thing::LinkToADevice:
            EXPECT_EQ(fs::read_symlink(path), "/dev/null");
            break;
        case Thing::Fifo:
            EXPECT_EQ(status.type(), fs::file_type::fifo);
            break;
        case Thing::DeviceNode:
            EXPECT_EQ(status.type(), fs::file_type::character);
            break;
        case Thing::Directory:
            EXPECT_EQ(status.type(), fs::file_type::directory);
            EXPECT_EQ(readFile(path / "inside.txt"), kOutside);
            break;
        }
    }

    fs::path outside_;
};

TEST_P(OutputNameRun, RefusedBeforeAnythingIsWritten) {
    const OutputNameCase& c = GetParam();
    if (c.nativeOnly && runsThroughRunner()) {
        GTEST_SKIP() << "Wine follows a Linux link to a regular file as if it were the file";
    }
    const Bytes input = buildPlaylist(workedExamplePlaylist()).bytes;
    write("input.mpls", input);
    const bool later = std::string(c.at) != "playlist.srt";
    // Before a later PlayItem's name is refused, the earlier files of the same names are kept.
    std::map<std::string, std::string> kept;
    if (later) {
        kept = {{"playlist.srt", kOldPlaylistSrt}, {"00001.srt", kOldItemSrt}};
        for (const auto& [name, content] : kept) {
            write(name, content);
        }
    }
    if (!make(c.thing, c.at)) {
        GTEST_SKIP() << "cannot make " << c.name << " here (mknod needs root)";
    }

    const RunResult result = runShell(dir_, "exec \"$@\"", {"input.mpls"});

    const std::string refusal =
        later ? itemNames("00002") + kMsgItemSrtFailed : std::string(kMsgPlaylistSrtFailed);
    EXPECT_EQ(result.out, crlf(echo("input.mpls") + countLine(3) + refusal));
    EXPECT_EQ(result.status, 255) << "137: killed after waiting a minute";
    if (!runsThroughRunner()) {
        EXPECT_EQ(result.err, "");
    }
    kept["input.mpls"] = std::string(input.begin(), input.end());
    expectFiles(kept, {c.at});
    expectUnchanged(c.thing, c.at);
}

std::vector<OutputNameCase> outputNameCases() {
    std::vector<OutputNameCase> cases;
    struct Kind {
        const char* name;
        Thing thing;
        bool nativeOnly;
    };
    const Kind kinds[] = {
        {"LinkToAFileOutside", Thing::LinkToAFileOutside, true},
        {"LinkToNothing", Thing::LinkToNothing, true},
        {"LinkToThePlaylist", Thing::LinkToThePlaylist, true},
        {"LinkToADevice", Thing::LinkToADevice, false},
        {"Fifo", Thing::Fifo, false},
        {"DeviceNode", Thing::DeviceNode, false},
        {"Directory", Thing::Directory, false},
    };
    for (const Kind& kind : kinds) {
        cases.push_back({kind.name, kind.thing, "playlist.srt", kind.nativeOnly});
    }
    // The same at the second PlayItem's file: refused before the first PlayItem's are written.
    static const std::vector<std::string> laterNames = [&] {
        std::vector<std::string> names;
        for (const Kind& kind : kinds) {
            names.push_back(std::string(kind.name) + "AtALaterItemFile");
        }
        return names;
    }();
    for (std::size_t i = 0; i < std::size(kinds); ++i) {
        cases.push_back({laterNames[i].c_str(), kinds[i].thing, "00002.srt", kinds[i].nativeOnly});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Refused, OutputNameRun, ::testing::ValuesIn(outputNameCases()),
                         caseName<OutputNameCase>);

} // namespace
} // namespace datesrt::test
