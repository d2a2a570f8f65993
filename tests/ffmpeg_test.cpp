// A real consumer reads what we write: ffmpeg's SubRip demuxer and decoder read "playlist.srt"
// and an item subtitle file and convert them to WebVTT, and every cue ffmpeg saw (start, end,
// text, in order) must be the cue we wrote, with not one warning from ffmpeg. The playlists
// cover the remainder cue, whose end on the playlist timeline carries into the next second,
// and timelines of more than 100 hours, where the hours take three digits.
//
// Without ffmpeg these tests skip locally and fail under CI=true; CI installs it (.ci/run).
#include "case_name.hpp"
#include "playlist_writer.hpp"
#include "run_program.hpp"
#include "srt_text.hpp"
#include "whole_run.hpp"
#include "worked_example.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace datesrt::test {
namespace {

// A cue as read back from a file: its times in milliseconds and its text.
struct ReadCue {
    std::uint64_t startMs = 0;
    std::uint64_t endMs = 0;
    std::string text;

    bool operator==(const ReadCue&) const = default;
};

std::ostream& operator<<(std::ostream& os, const ReadCue& cue) {
    return os << cue.startMs << " ms --> " << cue.endMs << " ms \"" << cue.text << '"';
}

// The lines of `text`, each ended by `lineEnd`; a last line without it is a failure.
std::vector<std::string_view> splitLines(std::string_view text, std::string_view lineEnd) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find(lineEnd);
        if (end == std::string_view::npos) {
            ADD_FAILURE() << "last line has no line end: " << text;
            break;
        }
        lines.push_back(text.substr(0, end));
        text.remove_prefix(end + lineEnd.size());
    }
    return lines;
}

// A cue's timing line, "START --> END", with both times of the given form.
void parseTiming(std::string_view line, TimeForm form, ReadCue& cue) {
    const std::size_t arrow = line.find(" --> ");
    ASSERT_NE(arrow, std::string_view::npos) << line;
    const std::optional<std::uint64_t> start = parseTime(line.substr(0, arrow), form);
    const std::optional<std::uint64_t> end = parseTime(line.substr(arrow + 5), form);
    ASSERT_TRUE(start && end) << "not a timing line: " << line;
    cue.startMs = *start;
    cue.endMs = *end;
}

// Our SubRip file: blocks of cue number (1, 2, ... without a gap), timing line, one text line
// and an empty line, every line ended by CR LF.
std::vector<ReadCue> parseOurSrt(const std::string& bytes) {
    const std::vector<std::string_view> lines = splitLines(bytes, "\r\n");
    EXPECT_EQ(lines.size() % 4, 0u);
    std::vector<ReadCue> cues;
    for (std::size_t i = 0; i + 3 < lines.size(); i += 4) {
        EXPECT_EQ(decimalDigits(lines[i]), cues.size() + 1) << "cue number at line " << i + 1;
        ReadCue cue;
        parseTiming(lines[i + 1], TimeForm::SubRip, cue);
        cue.text = lines[i + 2];
        EXPECT_EQ(lines[i + 3], "") << "line " << i + 4;
        cues.push_back(cue);
    }
    return cues;
}

// ffmpeg's WebVTT: the "WEBVTT" line and an empty line, then blocks of timing line, text
// lines and an empty line, every line ended by LF.
std::vector<ReadCue> parseFfmpegWebVtt(const std::string& bytes) {
    const std::vector<std::string_view> lines = splitLines(bytes, "\n");
    std::vector<ReadCue> cues;
    if (lines.size() < 2 || lines[0] != "WEBVTT" || !lines[1].empty()) {
        ADD_FAILURE() << "no WebVTT header";
        return cues;
    }
    for (std::size_t i = 2; i < lines.size(); ++i) {
        ReadCue cue;
        parseTiming(lines[i], TimeForm::WebVtt, cue);
        for (++i; i < lines.size() && !lines[i].empty(); ++i) {
            cue.text += cue.text.empty() ? "" : "\n";
            cue.text += lines[i];
        }
        cues.push_back(cue);
    }
    return cues;
}

bool ffmpegInstalled() {
    return std::system("command -v ffmpeg >/dev/null 2>&1") == 0;
}

struct FfmpegCase {
    const char* name;
    std::function<PlaylistDesc()> playlist;
    // Each file ffmpeg reads, with the number of cues and the timing line of the last cue we
    // expect in it, so that the case is known to reach what it is meant to cover.
    struct File {
        const char* name;
        std::size_t cueCount;
        const char* lastTiming;
    };
    std::vector<File> files;
};

void PrintTo(const FfmpegCase& c, std::ostream* os) {
    *os << c.name;
}

// A PlayItem whose OUT time lies one tick before its IN time: the 45 kHz clock passed 2^32
// inside it, and the difference, 2^32 - 1 ticks, is the longest a PlayItem can be:
// 95443717 ms, or 26:30:43,717.
ItemDesc longestPlayItem(std::string clip) {
    ItemDesc item;
    item.clip = std::move(clip);
    item.inTime = 1;
    item.outTime = 0;
    return item;
}

std::vector<FfmpegCase> ffmpegCases() {
    return {
        // Remainder cues of 500 and 700 ms; the last ends in the next second, at 07,200.
        {"WorkedExample",
         workedExamplePlaylist,
         {{"playlist.srt", 8, "00:00:06,500 --> 00:00:07,200"},
          {"00001.srt", 4, "00:00:03,000 --> 00:00:03,500"},
          {"00003.srt", 2, "00:00:01,000 --> 00:00:01,700"}}},
        {"OnlyARemainderCue",
         [] {
             PlaylistDesc desc;
             desc.items = {playItem("00001", 999)};
             desc.scenes = {datedScene(2008, 9, 10, 14, 24, 20)};
             return desc;
         },
         {{"playlist.srt", 1, "00:00:00,000 --> 00:00:00,999"},
          {"00001.srt", 1, "00:00:00,000 --> 00:00:00,999"}}},
        // Four of the longest PlayItems: 95443 whole-second cues and a remainder cue of 717 ms
        // each, so that the playlist timeline passes 100 hours in the fourth and ends at
        // 4 x 95443717 ms = 106:02:54,868.
        {"PastOneHundredHours",
         [] {
             PlaylistDesc desc;
             desc.items = {longestPlayItem("00001"), longestPlayItem("00002"),
                           longestPlayItem("00003"), longestPlayItem("00004")};
             desc.scenes = {datedScene(2008, 12, 31, 20, 0, 0), datedScene(2009, 1, 2, 8, 0, 0),
                            datedScene(2009, 2, 27, 23, 0, 0), datedScene(2012, 2, 28, 12, 0, 0)};
             return desc;
         },
         {{"playlist.srt", std::size_t{4} * 95444, "106:02:54,151 --> 106:02:54,868"},
          {"00004.srt", 95444, "26:30:43,000 --> 26:30:43,717"}}},
    };
}

class FfmpegReads : public WholeRun, public ::testing::WithParamInterface<FfmpegCase> {
  protected:
    void SetUp() override {
        if (!ffmpegInstalled()) {
            DATESRT_SKIP_OR_FAIL_MISSING_TOOL("ffmpeg");
        }
        WholeRun::SetUp();
    }
};

TEST_P(FfmpegReads, EveryCueWeWrote) {
    const FfmpegCase& c = GetParam();
    write("input.mpls", buildPlaylist(c.playlist()).bytes);
    const RunResult result = run({"input.mpls"});
    ASSERT_EQ(result.status, 0) << result.out;

    for (const FfmpegCase::File& file : c.files) {
        SCOPED_TRACE(file.name);
        const std::string srt = read(file.name);
        const std::vector<ReadCue> ours = parseOurSrt(srt);
        ASSERT_EQ(ours.size(), file.cueCount);
        const std::vector<std::string_view> lines = splitLines(srt, "\r\n");
        EXPECT_EQ(lines[lines.size() - 3], std::string_view(file.lastTiming));

        // The input format is left for ffmpeg to recognise; -v warning lets only warnings and
        // errors through, and none may come.
        const std::string vtt = std::string(file.name) + ".vtt";
        const RunResult ffmpeg =
            runCommand(dir_, {"ffmpeg", "-nostdin", "-hide_banner", "-v", "warning", "-i",
                              file.name, "-f", "webvtt", vtt});
        ASSERT_EQ(ffmpeg.status, 0) << ffmpeg.err;
        EXPECT_EQ(ffmpeg.out + ffmpeg.err, "") << "ffmpeg's warnings";

        const std::vector<ReadCue> seen = parseFfmpegWebVtt(read(vtt));
        ASSERT_EQ(seen.size(), ours.size());
        for (std::size_t i = 0; i < ours.size(); ++i) {
            ASSERT_EQ(seen[i], ours[i]) << "cue " << i + 1;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Playlists, FfmpegReads, ::testing::ValuesIn(ffmpegCases()),
                         caseName<FfmpegCase>);

} // namespace
} // namespace datesrt::test
