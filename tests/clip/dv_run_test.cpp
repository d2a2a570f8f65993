// Whole runs of datesrt-clip on DV files: the real frames of a Sony camcorder, and files of the
// test DV writer in each container: console bytes, status, every file byte for byte and the
// folder's list of files, against a plain model of the cue rule for DV (one cue a run of equal
// shown dates, from the first dated frame; the last ends where a next frame would start), and
// the first frame's date against MediaInfo's "Recorded date" and ExifTool's DateTimeOriginal.
#include "case_name.hpp"
#include "clip_fixture.hpp"
#include "dv_writer.hpp"

#include <functional>

namespace datesrt::test {
namespace {

// A frame as the model takes it: its times in 90 kHz ticks and its own date, if any.
struct DvModelFrame {
    std::int64_t start = 0;
    std::int64_t end = 0;
    std::optional<DvDate> date;
};

std::string dvText(const DvDate& date) {
    return dateTimeText(
        ClipDate{date.year, date.month, date.day, date.hour, date.minute, date.second});
}

// The subtitle file of the frames, the plain way.
ModelSrt dvModel(const std::vector<DvModelFrame>& frames) {
    std::vector<std::pair<std::uint64_t, std::string>> runs;
    std::optional<std::string> shown;
    for (const DvModelFrame& frame : frames) {
        if (frame.date) {
            shown = dvText(*frame.date);
        }
        if (shown && (runs.empty() || runs.back().second != *shown)) {
            runs.emplace_back(static_cast<std::uint64_t>(frame.start) / 90, *shown);
        }
    }
    ModelSrt model;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const std::uint64_t end = i + 1 < runs.size()
                                      ? runs[i + 1].first
                                      : static_cast<std::uint64_t>(frames.back().end) / 90;
        model.file += cueBlock(i + 1, runs[i].first, end, runs[i].second);
    }
    if (!runs.empty()) {
        model.first = runs.front().second;
        model.last = runs.back().second;
    }
    model.cues = static_cast<unsigned>(runs.size());
    return model;
}

std::vector<DvModelFrame> evenModel(const std::vector<std::optional<DvDate>>& dates,
                                    std::int64_t ticks) {
    std::vector<DvModelFrame> frames;
    for (std::size_t i = 0; i < dates.size(); ++i) {
        frames.push_back({static_cast<std::int64_t>(i) * ticks,
                          static_cast<std::int64_t>(i + 1) * ticks, dates[i]});
    }
    return frames;
}

std::vector<DvBytes> dvFrames(const std::vector<std::optional<DvDate>>& dates, bool pal) {
    std::vector<DvBytes> frames;
    for (const std::optional<DvDate>& date : dates) {
        frames.push_back(date ? datedDvFrame(pal, *date) : blankDvFrame(pal));
    }
    return frames;
}

DvBytes joined(const std::vector<DvBytes>& parts) {
    DvBytes out;
    for (const DvBytes& part : parts) {
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

DvBytes realFrames(const char* name) {
    const std::string bytes = readFile(fs::path(DATESRT_SOURCE_DIR) / "tests/data/dv" / name);
    return DvBytes(bytes.begin(), bytes.end());
}

// Each frame's date a second after the one 30 (or 25) frames before: scenes of whole seconds,
// across midnight and into a leap day, then a second scene years later.
std::vector<std::optional<DvDate>> tapeDates(std::size_t perSecond) {
    std::vector<std::optional<DvDate>> dates;
    const DvDate first{1999, 12, 31, 23, 59, 58};
    for (std::size_t k = 0; k < 3 * perSecond; ++k) {
        dates.emplace_back(dvSecondsAfter(first, static_cast<long long>(k / perSecond)));
    }
    const DvDate later{2004, 2, 28, 23, 59, 59};
    for (std::size_t k = 0; k < 2 * perSecond + 3; ++k) {
        dates.emplace_back(dvSecondsAfter(later, static_cast<long long>(k / perSecond)));
    }
    return dates;
}

struct DvRunCase {
    std::string name;
    std::string file; // its name in the folder
    std::function<DvBytes()> bytes;
    std::vector<DvModelFrame> frames; // what the model reads of it; none: it fails
    std::string failure;              // the reason on standard error when it fails
};

class DvRuns : public ClipRun, public ::testing::WithParamInterface<DvRunCase> {};

TEST_P(DvRuns, WritesTheDatesOfEachFrame) {
    const DvRunCase& row = GetParam();
    write(row.file, row.bytes());
    const RunResult result = run({row.file});
    const std::string srt = fs::path(row.file).replace_extension(".srt").string();
    if (!row.failure.empty()) {
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, failureLine(row.file, row.failure));
        EXPECT_EQ(result.status, 1);
        expectFiles({}, {row.file});
        return;
    }
    const ModelSrt expected = dvModel(row.frames);
    EXPECT_EQ(result.out, clipLine(row.file, srt, expected));
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
    expectFiles({{srt, expected.file}}, {row.file});
}

std::vector<DvRunCase> dvRunCases() {
    const DvDate sony{2024, 7, 8, 19, 55, 58};
    const std::vector<std::optional<DvDate>> ntsc = tapeDates(30);
    const std::vector<std::optional<DvDate>> pal = tapeDates(25);
    std::vector<DvRunCase> rows;
    rows.push_back({"RealSonyFrames", "sony.dv", [] { return realFrames("sony_good_quality.dv"); },
                    evenModel(std::vector<std::optional<DvDate>>(5, sony), 3003), ""});
    rows.push_back(
        {"RealDroppedFrameShowsTheDateBefore", "sony.dv",
         [] {
             return joined({realFrames("sony_good_quality.dv"), realFrames("sony_drop_frame.dv")});
         },
         [&] {
             std::vector<std::optional<DvDate>> dates(5, sony);
             dates.emplace_back(std::nullopt);
             return evenModel(dates, 3003);
         }(),
         ""});
    rows.push_back({"RealDroppedFrameAlone",
                    "drop.dv",
                    [] { return realFrames("sony_drop_frame.dv"); },
                    {},
                    "no recording date in it"});
    rows.push_back({"RawTape525", "tape.DV", [=] { return joined(dvFrames(ntsc, false)); },
                    evenModel(ntsc, 3003), ""});
    rows.push_back({"RawTape625Dif", "tape.dif", [=] { return joined(dvFrames(pal, true)); },
                    evenModel(pal, 3600), ""});
    rows.push_back({"RawCutLastFrame", "cut.dv",
                    [=] {
                        DvBytes bytes = joined(dvFrames(ntsc, false));
                        bytes.resize(bytes.size() - 50000);
                        return bytes;
                    },
                    [=] {
                        std::vector<std::optional<DvDate>> dates = ntsc;
                        dates.pop_back();
                        return evenModel(dates, 3003);
                    }(),
                    ""});
    rows.push_back(
        {"TwoTapesJoined", "joined.dv",
         [=] {
             return joined({joined(dvFrames(ntsc, false)), realFrames("sony_good_quality.dv")});
         },
         [=] {
             std::vector<std::optional<DvDate>> dates = ntsc;
             dates.insert(dates.end(), 5, sony);
             return evenModel(dates, 3003);
         }(),
         ""});
    rows.push_back({"DvNamedAsAClip", "00001.MTS",
                    [] { return realFrames("sony_good_quality.dv"); },
                    evenModel(std::vector<std::optional<DvDate>>(5, sony), 3003), ""});
    rows.push_back({"LessThanAFrame",
                    "short.dv",
                    [] {
                        DvBytes bytes = realFrames("sony_good_quality.dv");
                        bytes.resize(100000);
                        return bytes;
                    },
                    {},
                    "no whole DV frame in it"});
    rows.push_back({"AviType2", "capture.avi", [=] { return makeAvi(dvFrames(ntsc, false), {}); },
                    evenModel(ntsc, 3003), ""});
    rows.push_back({"AviType1OpenDml625", "capture.AVI",
                    [=] {
                        return makeAvi(
                            dvFrames(pal, true),
                            {.type1 = true, .scale = 1, .rate = 25, .framesPerPart = 40});
                    },
                    evenModel(pal, 3600), ""});
    rows.push_back({"AviChunkOfNoBytes", "dropped.avi",
                    [=] {
                        std::vector<DvBytes> frames = dvFrames(ntsc, false);
                        frames[30].clear();
                        frames.back().clear();
                        return makeAvi(frames, {.audioFirst = true});
                    },
                    [=] {
                        std::vector<std::optional<DvDate>> dates = ntsc;
                        dates[30] = std::nullopt;
                        dates.back() = std::nullopt;
                        return evenModel(dates, 3003);
                    }(),
                    ""});
    rows.push_back({"QuickTime625", "movie.MOV",
                    [=] {
                        return makeMov(dvFrames(pal, true),
                                       {.timescale = 25, .deltas = {1}, .format = "dvcp"});
                    },
                    evenModel(pal, 3600), ""});
    rows.push_back(
        {"QuickTime525MovieFirst", "movie.mov",
         [=] { return makeMov(dvFrames(ntsc, false), {.moovFirst = true, .samplesPerChunk = 10}); },
         evenModel(ntsc, 3003), ""});
    rows.push_back(
        {"PhoneVideoNamed", "phone.mov", [] { return makePhoneMov(); }, {}, "no DV video in it"});
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Files, DvRuns, ::testing::ValuesIn(dvRunCases()), caseName<DvRunCase>);

// A folder of a camera's and a phone's videos: the DV files are written, the phone's passed over
// with a line, and the run has not failed.
TEST_F(ClipRun, DvFolderWithAPhoneVideo) {
    const DvDate sony{2024, 7, 8, 19, 55, 58};
    write("a.dv", realFrames("sony_good_quality.dv"));
    write("b.MOV", makePhoneMov());
    write("c.avi", makeAvi(dvFrames(std::vector<std::optional<DvDate>>(3, sony), false), {}));
    write("d.txt", std::string("not a clip"));
    const RunResult result = run({"."});
    // The walk joins the folder and a name with the system's separator: under the runner
    // (Wine), Windows'.
    const std::string dot = runsThroughRunner() ? ".\\" : "./";
    const ModelSrt a = dvModel(evenModel(std::vector<std::optional<DvDate>>(5, sony), 3003));
    const ModelSrt c = dvModel(evenModel(std::vector<std::optional<DvDate>>(3, sony), 3003));
    EXPECT_EQ(result.out,
              clipLine(dot + "a.dv", dot + "a.srt", a) + clipLine(dot + "c.avi", dot + "c.srt", c));
    EXPECT_EQ(result.err, dot + "b.MOV: no DV video in it, passed over\r\n"
                                "3 clips: 2 written, 0 failed, 1 passed over\r\n");
    EXPECT_EQ(result.status, 0);
    expectFiles({{"a.srt", a.file}, {"c.srt", c.file}}, {"a.dv", "b.MOV", "c.avi", "d.txt"});
}

// MediaInfo's "Recorded date" of a file is its first frame's: the first cue's date.
TEST_F(ClipRun, FirstCueAgreesWithMediaInfo) {
    if (runCommand(dir_, {"mediainfo", "--Version"}).status != 0) {
        DATESRT_SKIP_OR_FAIL_MISSING_TOOL("mediainfo");
    }
    const std::vector<std::optional<DvDate>> dates = tapeDates(30);
    const std::vector<std::pair<std::string, DvBytes>> files = {
        {"sony.dv", realFrames("sony_good_quality.dv")},
        {"tape.dv", joined(dvFrames(dates, false))},
        {"tape.avi", makeAvi(dvFrames(dates, false), {})},
        {"tape.mov", makeMov(dvFrames(dates, false), {})},
    };
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        write(name, bytes);
        const RunResult info =
            runCommand(dir_, {"mediainfo", "--Inform=General;%Recorded_Date%", name});
        ASSERT_EQ(info.status, 0);
        ASSERT_GE(info.out.size(), 19U);
        // "2024-07-08 19:55:58.000" against the cue's "2024/07/08 19:55:58".
        std::string recorded = info.out.substr(0, 19);
        std::replace(recorded.begin(), recorded.end(), '-', '/');
        ASSERT_EQ(run({name}).status, 0);
        const std::string srt = read(fs::path(name).replace_extension(".srt").string());
        const std::size_t text = srt.find("\r\n", srt.find("-->")) + 2;
        EXPECT_EQ(srt.substr(text, 19), recorded);
    }
}

// The frame with the packs a camera writes in each sequence's third VAUX block, from slot 9
// on: the source pack (0x60, its PC3 bit 5 set for 625/50), the source control pack (0x61),
// then the date and the time. ExifTool takes the frame's system from the first sequence's
// source pack there, and the date and time from that block.
DvBytes withCameraVaux(DvBytes frame, bool pal, const DvDate& date) {
    const std::vector<std::size_t> slots = packSlots(pal);
    const std::size_t perSequence = slots.size() / (pal ? 12 : 10);
    const std::uint8_t system = pal ? 0x20 : 0x00;
    for (std::size_t s = 0; s < (pal ? 12U : 10U); ++s) {
        // Two subcode blocks of 6 packs and two VAUX blocks of 15 before the third.
        const std::size_t first = s * perSequence + std::size_t{2} * 6 + std::size_t{2} * 15 + 9;
        putPack(frame, slots[first], {0x60, 0xFF, 0xFF, system, 0xFF});
        putPack(frame, slots[first + 1], {0x61, 0x03, 0x80, 0xFC, 0xFF});
        putPack(frame, slots[first + 2], datePack(date));
        putPack(frame, slots[first + 3], timePack(date));
    }
    return frame;
}

// ExifTool's DateTimeOriginal of a raw DV file is its first frame's date: the first cue's.
// It reads no date out of DV in AVI or QuickTime, so the files are raw DV: the real frames, and
// tapes of both systems as a camera writes them, the first starting in 1999 (a year of two
// digits, 99), the second on a leap day.
TEST_F(ClipRun, FirstCueAgreesWithExifTool) {
    if (runCommand(dir_, {"exiftool", "-ver"}).status != 0) {
        DATESRT_SKIP_OR_FAIL_MISSING_TOOL("exiftool (Debian: libimage-exiftool-perl)");
    }
    const auto cameraTape = [](const std::vector<std::optional<DvDate>>& dates, bool pal) {
        std::vector<DvBytes> frames = dvFrames(dates, pal);
        for (std::size_t k = 0; k < frames.size(); ++k) {
            frames[k] = withCameraVaux(frames[k], pal, *dates[k]);
        }
        return joined(frames);
    };
    std::vector<std::optional<DvDate>> leapDay;
    for (std::size_t k = 0; k < 50; ++k) {
        leapDay.emplace_back(
            dvSecondsAfter({2004, 2, 29, 7, 8, 9}, static_cast<long long>(k / 25)));
    }
    const std::vector<std::pair<std::string, DvBytes>> files = {
        {"sony.dv", realFrames("sony_good_quality.dv")},
        {"tape.dv", cameraTape(tapeDates(30), false)},
        {"tape.dif", cameraTape(leapDay, true)},
    };
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        write(name, bytes);
        const RunResult info = runCommand(dir_, {"exiftool", "-s3", "-DateTimeOriginal", name});
        ASSERT_EQ(info.status, 0);
        // "2024:07:08 19:55:58" against the cue's "2024/07/08 19:55:58".
        ASSERT_EQ(info.out.size(), 20U) << info.out;
        std::string original = info.out.substr(0, 19);
        std::replace(original.begin(), original.begin() + 10, ':', '/');
        ASSERT_EQ(run({name}).status, 0);
        const std::string srt = read(fs::path(name).replace_extension(".srt").string());
        const std::size_t text = srt.find("\r\n", srt.find("-->")) + 2;
        EXPECT_EQ(srt.substr(text, 19), original);
    }
}

} // namespace
} // namespace datesrt::test

namespace datesrt::test {
namespace {

// The zone in the date pack's PC1 is the camera's: %z shows it (0x89: 9 hours east, bit 6
// clear for half an hour more, bit 7 set for no daylight saving).
TEST_F(ClipRun, DvZoneFromTheDatePack) {
    const DvDate date{2024, 7, 8, 19, 55, 58};
    write("zone.dv", datedDvFrame(false, date, 0x89));
    const RunResult result = run({"--format", "%Y/%m/%d %H:%M:%S %z", "zone.dv"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(read("zone.srt"), cueBlock(1, 0, 33, "2024/07/08 19:55:58 +09:30"));
}

} // namespace
} // namespace datesrt::test
