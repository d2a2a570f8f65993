// Two general MPLS readers read the sample playlist and every real-shaped playlist, those whose
// recordings span several clips included, and must agree with the description and with what
// datesrt made of the same file:
//   - libbluray: bd_get_playlist_info on a scratch folder that holds BDMV/PLAYLIST/00001.mpls.
//     Its log may only hold the complaints that such a folder must give (no index.bdmv, no
//     MovieObject.bdmv, no clip information files, and the maker block it does not know); it
//     must find the clips datesrt named, in their order, with the IN and OUT times of the
//     playlist, the streams the description lists (H.264 video, AC-3 or LPCM audio, a PG
//     stream), and the description's marks: their types, PlayItems and playlist times, and a
//     chapter at each entry mark that lasts until the next one.
//   - MediaInfo: `mediainfo --Output=JSON` gives the playlist's duration, which must be the sum
//     of the PlayItem durations and the end of the last cue datesrt wrote to "playlist.srt".
//
// libbluray is linked only when pkg-config found it at configure time (Debian: libbluray-dev),
// and mediainfo is run from PATH (Debian: mediainfo). A missing reader skips its test with a
// message; under CI=true it fails instead (.ci/mpls_readers.sh installs both).
#include "case_name.hpp"
#include "playlist_writer.hpp"
#include "real_shape_playlists.hpp"
#include "run_program.hpp"
#include "srt_text.hpp"
#include "whole_run.hpp"
#include "worked_example.hpp"

#include <gtest/gtest.h>

#if DATESRT_HAVE_LIBBLURAY
#include <libbluray/bluray.h>
#include <libbluray/log_control.h>
#endif

#include <cstdint>
#include <filesystem>
#include <memory>
#include <numeric>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace datesrt::test {
namespace {

struct ReaderCase {
    std::string name;
    PlaylistDesc playlist;
    Bytes bytes;
};

void PrintTo(const ReaderCase& c, std::ostream* os) {
    *os << c.name;
}

// The committed sample (whose description is the worked example, as the whole-run tests
// check), then the real-shape table.
std::vector<ReaderCase> readerCases() {
    const std::string sample = readFile(kSample);
    std::vector<ReaderCase> cases = {
        {"Sample", workedExamplePlaylist(), Bytes(sample.begin(), sample.end())}};
    for (RealShapeCase& c : realShapeCases()) {
        Bytes bytes = buildPlaylist(c.playlist).bytes;
        cases.push_back({c.name, std::move(c.playlist), std::move(bytes)});
    }
    return cases;
}

std::uint64_t durationMs(const ItemDesc& item) {
    return (item.outTime - item.inTime) / 45u;
}

std::uint64_t totalMs(const PlaylistDesc& desc) {
    return std::accumulate(
        desc.items.begin(), desc.items.end(), std::uint64_t{0},
        [](std::uint64_t sum, const ItemDesc& item) { return sum + durationMs(item); });
}

// What datesrt printed and wrote for the playlist: the clip names of its console lines and
// the end of the last cue of "playlist.srt".
struct DatesrtView {
    std::vector<std::string> clips;
    std::optional<std::uint64_t> playlistEndMs;
};

// The whole-run scratch directory, holding the playlist where a disc keeps it.
class MplsReaders : public WholeRun, public ::testing::WithParamInterface<ReaderCase> {
  protected:
    static constexpr const char* kPlaylistPath = "BDMV/PLAYLIST/00001.mpls";

    void SetUp() override {
        WholeRun::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        fs::create_directories(dir_ / "BDMV" / "PLAYLIST");
        write(kPlaylistPath, GetParam().bytes);
    }

    // Runs datesrt in the scratch folder on the playlist.
    DatesrtView runDatesrt() const {
        DatesrtView view;
        const RunResult result = runProgram(dir_, {kPlaylistPath});
        EXPECT_EQ(result.status, 0) << result.out;
        const std::string_view out = result.out;
        // The console line that names a PlayItem's stream, up to the name.
        std::string_view before = kMsgItemStreamName;
        before = before.substr(0, before.find("%s"));
        for (std::size_t at = out.find(before); at != std::string_view::npos;
             at = out.find(before, at + 1)) {
            const std::string_view name = out.substr(at + before.size(), 11);
            EXPECT_EQ(name.substr(5), ".m2ts]") << out.substr(at);
            view.clips.emplace_back(name.substr(0, 5));
        }
        // The last timing line: "... --> HH:MM:SS,mmm" and CR LF.
        const std::string playlist = read("playlist.srt");
        const std::size_t arrow = playlist.rfind("--> ");
        if (arrow != std::string::npos) {
            const std::size_t end = playlist.find("\r\n", arrow);
            view.playlistEndMs = parseTime(
                std::string_view(playlist).substr(arrow + 4, end - arrow - 4), TimeForm::SubRip);
        }
        return view;
    }
};

// ---------------------------------------------------------------------------------------------
// libbluray

#if DATESRT_HAVE_LIBBLURAY

std::vector<std::string>& blurayLog() {
    static std::vector<std::string> messages;
    return messages;
}

void collectBlurayLog(const char* message) {
    blurayLog().emplace_back(message);
}

// What a folder with nothing but the playlist must make libbluray say: the disc's index and
// movie object files and the clips' information files are missing (the last two also under
// BACKUP/), and the ExtensionData entry 0x1000/0x0100 (4096.256) is the camera's maker block,
// which it does not read. Anything else is a complaint about the playlist.
bool expectedBlurayMessage(std::string_view message) {
    // "file.c:line: text", with or without a line feed.
    const std::size_t source = message.find(".c:");
    const std::size_t text = message.find(": ", source == std::string_view::npos ? 0 : source);
    if (source == std::string_view::npos || text == std::string_view::npos) {
        return false;
    }
    message.remove_prefix(text + 2);
    if (!message.empty() && message.back() == '\n') {
        message.remove_suffix(1);
    }
    const std::string_view missing = "error opening file BDMV/";
    if (message.substr(0, missing.size()) == missing) {
        std::string_view file = message.substr(missing.size());
        if (file.substr(0, 7) == "BACKUP/") {
            file.remove_prefix(7);
        }
        const bool clipInfo = file.size() == 18 && file.substr(0, 8) == "CLIPINF/" &&
                              decimalDigits(file.substr(8, 5)) && file.substr(13) == ".clpi";
        return file == "index.bdmv" || file == "MovieObject.bdmv" || clipInfo;
    }
    return message == "_parse_mpls_extension(): unhandled extension 4096.256" ||
           // bd_open's word for a disc without index.bdmv.
           message == "Possible incomplete BluRay image detected. No menu support.";
}

// The libbluray stream type of an audio coding the writer lays out.
int blurayAudioType(std::uint8_t coding) {
    switch (coding) {
    case kAudioAc3:
        return BLURAY_STREAM_TYPE_AUDIO_AC3;
    case kAudioLpcm:
        return BLURAY_STREAM_TYPE_AUDIO_LPCM;
    default:
        ADD_FAILURE() << "an audio coding the test does not know: " << int{coding};
        return -1;
    }
}

std::string language(const BLURAY_STREAM_INFO& stream) {
    return reinterpret_cast<const char*>(stream.lang);
}

TEST_P(MplsReaders, LibblurayReadsTheClipsDatesrtNamed) {
    const PlaylistDesc& desc = GetParam().playlist;
    const DatesrtView datesrt = runDatesrt();

    blurayLog().clear();
    bd_set_debug_handler(collectBlurayLog);
    bd_set_debug_mask(DBG_CRIT | DBG_NAV);
    const std::unique_ptr<BLURAY, void (*)(BLURAY*)> bd(bd_open(dir_.c_str(), nullptr), bd_close);
    ASSERT_NE(bd, nullptr);
    const std::unique_ptr<BLURAY_TITLE_INFO, void (*)(BLURAY_TITLE_INFO*)> info(
        bd_get_playlist_info(bd.get(), 1, 0), bd_free_title_info);
    bd_set_debug_handler(nullptr);
    // The playlist is parsed by now: first what libbluray said about it.
    EXPECT_FALSE(blurayLog().empty()) << "the log handler saw nothing, not even the missing files";
    for (const std::string& message : blurayLog()) {
        EXPECT_TRUE(expectedBlurayMessage(message)) << "libbluray: " << message;
    }
    ASSERT_NE(info, nullptr);

    const std::size_t n = desc.items.size();
    ASSERT_EQ(datesrt.clips.size(), n);
    ASSERT_EQ(info->clip_count, n);
    // Where each PlayItem starts on the playlist's time line, in libbluray's 90 kHz ticks (the
    // playlist counts 45 kHz ticks); the last entry is the playlist's duration.
    std::vector<std::uint64_t> itemStart90k = {0};
    for (std::size_t i = 0; i < n; ++i) {
        SCOPED_TRACE("PlayItem " + std::to_string(i));
        const BLURAY_CLIP_INFO& clip = info->clips[i];
        const ItemDesc& item = desc.items[i];
        EXPECT_EQ(std::string(clip.clip_id), item.clip);
        EXPECT_EQ(std::string(clip.clip_id), datesrt.clips[i]);
        EXPECT_EQ(clip.in_time, std::uint64_t{2} * item.inTime);
        EXPECT_EQ(clip.out_time, std::uint64_t{2} * item.outTime);
        EXPECT_EQ(clip.start_time, itemStart90k.back());
        itemStart90k.push_back(itemStart90k.back() +
                               std::uint64_t{2} * (item.outTime - item.inTime));
        ASSERT_EQ(clip.video_stream_count, 1);
        ASSERT_EQ(clip.audio_stream_count, 1);
        ASSERT_EQ(clip.pg_stream_count, item.pgLanguage ? 1 : 0);
        EXPECT_EQ(clip.ig_stream_count + clip.sec_audio_stream_count + clip.sec_video_stream_count,
                  0);
        EXPECT_EQ(clip.video_streams[0].pid, 0x1011);
        EXPECT_EQ(clip.video_streams[0].coding_type, BLURAY_STREAM_TYPE_VIDEO_H264);
        EXPECT_EQ(clip.video_streams[0].format, BLURAY_VIDEO_FORMAT_1080I);
        EXPECT_EQ(clip.video_streams[0].rate, BLURAY_VIDEO_RATE_30000_1001);
        EXPECT_EQ(clip.audio_streams[0].pid, 0x1100);
        EXPECT_EQ(clip.audio_streams[0].coding_type, blurayAudioType(item.audioCoding));
        EXPECT_EQ(clip.audio_streams[0].format, BLURAY_AUDIO_FORMAT_STEREO);
        EXPECT_EQ(clip.audio_streams[0].rate, BLURAY_AUDIO_RATE_48);
        EXPECT_EQ(language(clip.audio_streams[0]), item.audioLanguage);
        if (item.pgLanguage) {
            EXPECT_EQ(clip.pg_streams[0].pid, 0x1200);
            EXPECT_EQ(clip.pg_streams[0].coding_type, BLURAY_STREAM_TYPE_SUB_PG);
            EXPECT_EQ(language(clip.pg_streams[0]), *item.pgLanguage);
        }
    }
    EXPECT_EQ(info->duration, itemStart90k.back());

    // Every mark, on the playlist's time line: its PlayItem's start plus its time stamp's
    // distance from that PlayItem's IN time. The entry marks are the chapters; each lasts up
    // to the next one, the last to the end of the playlist.
    const std::vector<MarkDesc> marks = desc.marks.value_or(defaultMarks(desc));
    std::vector<std::pair<unsigned, std::uint64_t>> chapters; // PlayItem, start
    ASSERT_EQ(info->mark_count, marks.size());
    for (std::size_t k = 0; k < marks.size(); ++k) {
        SCOPED_TRACE("mark " + std::to_string(k));
        const MarkDesc& mark = marks[k];
        const std::uint64_t start =
            itemStart90k.at(mark.playItem) +
            std::uint64_t{2} * (mark.timeStamp - desc.items.at(mark.playItem).inTime);
        EXPECT_EQ(info->marks[k].type,
                  mark.type == kEntryMark ? BLURAY_MARK_ENTRY : BLURAY_MARK_LINK);
        EXPECT_EQ(info->marks[k].clip_ref, mark.playItem);
        EXPECT_EQ(info->marks[k].start, start);
        if (mark.type == kEntryMark) {
            chapters.emplace_back(mark.playItem, start);
        }
    }
    ASSERT_EQ(info->chapter_count, chapters.size());
    for (std::size_t k = 0; k < chapters.size(); ++k) {
        SCOPED_TRACE("chapter " + std::to_string(k));
        const std::uint64_t end =
            k + 1 < chapters.size() ? chapters[k + 1].second : itemStart90k.back();
        EXPECT_EQ(info->chapters[k].clip_ref, chapters[k].first);
        EXPECT_EQ(info->chapters[k].start, chapters[k].second);
        EXPECT_EQ(info->chapters[k].duration, end - chapters[k].second);
    }
}

#else

TEST_P(MplsReaders, LibblurayReadsTheClipsDatesrtNamed) {
    DATESRT_SKIP_OR_FAIL_MISSING_TOOL("libbluray (pkg-config libbluray when the build was "
                                      "configured; Debian: libbluray-dev)");
}

#endif

// ---------------------------------------------------------------------------------------------
// MediaInfo

// The "Duration" of the General track of MediaInfo's JSON, the first track it lists; empty when
// there is none.
std::string generalDuration(std::string_view json) {
    const std::size_t general = json.find(R"("@type": "General")");
    const std::size_t trackEnd = json.find('}', general);
    const std::string_view key = R"("Duration": ")";
    const std::size_t duration = json.find(key, general);
    if (general == std::string_view::npos || duration == std::string_view::npos ||
        duration > trackEnd) {
        return {};
    }
    const std::size_t start = duration + key.size();
    return std::string(json.substr(start, json.find('"', start) - start));
}

TEST_P(MplsReaders, MediaInfoGivesTheSumOfThePlayItemDurations) {
    if (runCommand(dir_, {"mediainfo", "--Version"}).status == 127) {
        DATESRT_SKIP_OR_FAIL_MISSING_TOOL("mediainfo (Debian: mediainfo)");
    }
    const DatesrtView datesrt = runDatesrt();

    const RunResult mediainfo = runCommand(dir_, {"mediainfo", "--Output=JSON", kPlaylistPath});
    ASSERT_EQ(mediainfo.status, 0) << mediainfo.err;
    EXPECT_EQ(mediainfo.err, "");
    const std::string duration = generalDuration(mediainfo.out);
    ASSERT_NE(duration, "") << mediainfo.out;
    const std::uint64_t total = totalMs(GetParam().playlist);
    EXPECT_EQ(parseTime(duration, TimeForm::Seconds), total)
        << "MediaInfo's duration " << duration << " s";
    EXPECT_EQ(datesrt.playlistEndMs, total) << "the end of the last cue of playlist.srt";
}

INSTANTIATE_TEST_SUITE_P(Playlists, MplsReaders, ::testing::ValuesIn(readerCases()),
                         caseName<ReaderCase>);

} // namespace
} // namespace datesrt::test
