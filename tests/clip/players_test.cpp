// Outside readers judge a clip and our file of it: ffprobe's frames (their PTS, and which carry
// an unregistered-user-data SEI) and its start time give the same cues as our reader; mpv,
// headless, shows at the frames on both sides of each date change the date that frame's own
// message holds, which checks the time zero a player uses.
//
// Without ffprobe or mpv these tests skip locally and fail under CI=true.
#include "clip_fixture.hpp"

#include <set>

namespace datesrt::test {
namespace {

constexpr std::int64_t kFirstPts = 900000;

// B-frames, dates that change on B-frames, sound 80 ms ahead, a few frames without a message.
struct PlayerClip {
    std::vector<ClipFrame> frames;
    std::vector<std::optional<ClipDate>> dates; // by decode order
    MuxOptions mux;
};

PlayerClip playerClip(const EncodedVideo& v, std::vector<ClipBytes> audio) {
    PlayerClip clip;
    clip.dates = datesByPts(v, ClipDate{2024, 2, 29, 23, 59, 58}, 32400);
    for (const std::size_t undated : {5, 6, 30}) {
        clip.dates[undated].reset();
    }
    clip.frames = datedFrames(v, clip.dates);
    clip.mux.audioFrames = std::move(audio);
    return clip;
}

class PlayerRun : public ClipRun {
  protected:
    // The players' clip written as "00010.MTS"; nullopt when ffmpeg is missing (the test has
    // been skipped or failed).
    std::optional<PlayerClip> writePlayerClip() {
        const EncodedVideo v = video({.frames = 75, .bFrames = true});
        if (IsSkipped() || HasFailure()) {
            return std::nullopt;
        }
        std::vector<ClipBytes> sound = audio(100);
        if (IsSkipped() || HasFailure()) {
            return std::nullopt;
        }
        PlayerClip clip = playerClip(v, std::move(sound));
        write("00010.MTS", muxClip(clip.frames, clip.mux));
        bare_ = muxClip(datedFrames(v, {}), clip.mux);
        return clip;
    }

    ClipBytes bare_; // the same clip without our messages
};

// ffprobe's video frames: each one's PTS and how many unregistered-user-data SEI it carried.
struct ProbedFrames {
    std::map<std::int64_t, int> userData; // by PTS
    std::int64_t startPts = INT64_MAX;    // the smallest start of any stream
    bool ran = false;
};

ProbedFrames probe(const fs::path& dir, const std::string& clip) {
    ProbedFrames probed;
    const RunResult frames =
        runCommand(dir, {"ffprobe", "-v", "error", "-select_streams", "v", "-show_frames",
                         "-show_entries", "frame=pts:frame_side_data=side_data_type", clip});
    const RunResult streams =
        runCommand(dir, {"ffprobe", "-v", "error", "-show_entries", "stream=start_pts", "-of",
                         "default=noprint_wrappers=1:nokey=1", clip});
    if (frames.status != 0 || streams.status != 0) {
        return probed;
    }
    probed.ran = true;
    EXPECT_EQ(frames.err, "");
    std::istringstream lines(frames.out);
    std::int64_t pts = -1;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("pts=", 0) == 0) {
            pts = std::stoll(line.substr(4));
            probed.userData[pts] = 0;
        } else if (line == "side_data_type=H.26[45] User Data Unregistered SEI message") {
            ++probed.userData[pts];
        }
    }
    std::istringstream starts(streams.out);
    for (std::string line; std::getline(starts, line);) {
        if (!line.empty()) {
            probed.startPts = std::min<std::int64_t>(probed.startPts, std::stoll(line));
        }
    }
    return probed;
}

TEST_F(PlayerRun, FfprobeFramesGiveTheSameCues) {
    const std::optional<PlayerClip> written = writePlayerClip();
    if (!written) {
        return;
    }
    const PlayerClip& clip = *written;
    write("bare.MTS", bare_);
    const ProbedFrames dated = probe(dir_, "00010.MTS");
    const ProbedFrames bare = probe(dir_, "bare.MTS");
    if (!dated.ran || !bare.ran) {
        DATESRT_SKIP_OR_FAIL_MISSING_TOOL("ffprobe");
    }
    // ffprobe's frames are ours, and the frames it saw our message in are those we dated.
    std::map<std::int64_t, std::optional<ClipDate>> ours;
    for (std::size_t i = 0; i < clip.frames.size(); ++i) {
        ours[kFirstPts + clip.frames[i].pts] = clip.dates[i];
    }
    ASSERT_EQ(dated.userData.size(), ours.size());
    std::vector<ModelFrame> judged;
    for (const auto& [pts, count] : dated.userData) {
        ASSERT_TRUE(ours.count(pts)) << "ffprobe frame at " << pts;
        EXPECT_EQ(count - bare.userData.at(pts), ours[pts] ? 1 : 0) << "frame at " << pts;
        judged.push_back({pts, ours[pts]});
    }
    EXPECT_EQ(dated.startPts, kFirstPts - 7200);

    const ModelSrt model = modelSrt(judged, dated.startPts);
    const RunResult result = run({"00010.MTS"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(read("00010.srt"), model.file);
}

// A clip that lost a byte a third of the way in: ffprobe's demuxer finds the same video frames
// again as our reader, and our file is the model's of those frames.
TEST_F(PlayerRun, FfprobeFindsTheFramesOfAClipThatLostAByte) {
    const EncodedVideo v = video({.frames = 250});
    DATESRT_REQUIRE_CLIP_TOOLS();
    const std::vector<std::optional<ClipDate>> dates = datesByPts(v, {});
    const std::vector<ClipFrame> frames = datedFrames(v, dates);
    MuxLayout layout;
    ClipBytes clip = muxClip(frames, {}, &layout);
    const std::optional<std::size_t> place = damagePlace(layout);
    ASSERT_TRUE(place);
    clip.erase(clip.begin() + static_cast<std::ptrdiff_t>(*place));
    write("00010.MTS", clip);
    const RunResult probed =
        runCommand(dir_, {"ffprobe", "-v", "quiet", "-select_streams", "v", "-show_entries",
                          "packet=pts", "-of", "default=noprint_wrappers=1:nokey=1", "00010.MTS"});
    if (probed.status != 0) {
        DATESRT_SKIP_OR_FAIL_MISSING_TOOL("ffprobe");
    }
    std::map<std::int64_t, std::optional<ClipDate>> ours;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        ours[kFirstPts + frames[i].pts] = dates[i];
    }
    std::vector<ModelFrame> judged;
    std::istringstream lines(probed.out);
    for (std::string line; std::getline(lines, line);) {
        ASSERT_FALSE(line.empty() || line.find_first_not_of("0123456789") != std::string::npos)
            << "ffprobe printed " << line;
        const std::int64_t pts = std::stoll(line);
        ASSERT_TRUE(ours.count(pts)) << "ffprobe frame at " << pts;
        judged.push_back({pts, ours[pts]});
    }
    EXPECT_EQ(judged.size(), frames.size());
    const ModelSrt model = modelSrt(judged, kFirstPts);
    EXPECT_EQ(model.cues, 10u);
    const RunResult result = run({"00010.MTS"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, clipLine("00010.MTS", "00010.srt", model));
    EXPECT_EQ(read("00010.srt"), model.file);
}

// The test clip's streams are a camcorder's, as ffprobe reads them: H.264 on PID 0x1011, AC-3
// on 0x1100 and presentation graphics on 0x1200, whose display sets ffmpeg decodes one a second
// from the first picture, a bitmap shown and then cleared.
TEST_F(PlayerRun, FfprobeReadsTheCamcordersStreams) {
    if (!writePlayerClip()) {
        return;
    }
    const RunResult streams =
        runCommand(dir_, {"ffprobe", "-v", "error", "-show_entries", "stream=id,codec_name", "-of",
                          "csv=p=0", "00010.MTS"});
    if (streams.status != 0) {
        DATESRT_SKIP_OR_FAIL_MISSING_TOOL("ffprobe");
    }
    // The program's streams, then the streams.
    const std::string listed = "h264,0x1011\nac3,0x1100\nhdmv_pgs_subtitle,0x1200\n";
    EXPECT_EQ(streams.out, listed + "\n" + listed);
    const RunResult sets = runCommand(
        dir_, {"ffprobe", "-v", "error", "-select_streams", "s", "-show_frames", "-show_entries",
               "subtitle=pts,num_rects", "-of", "csv=p=0", "00010.MTS"});
    EXPECT_EQ(sets.err, "");
    // Microseconds: the first picture at 10 s.
    EXPECT_EQ(sets.out, "10000000,1\n11000000,0\n12000000,1\n");
}

// mpv's time of each frame it showed and the subtitle it showed with it.
std::map<std::string, std::string> mpvShows(const fs::path& dir, const std::string& clip,
                                            const std::string& srt, bool& ran,
                                            const std::vector<std::string>& options = {}) {
    {
        std::ofstream script(dir / "shows.lua");
        script << "mp.observe_property('time-pos', 'native', function(_, t)\n"
                  "  if t ~= nil then\n"
                  "    io.write(string.format('AT %.6f SUB %s\\n', t,\n"
                  "             tostring(mp.get_property('sub-text'))))\n"
                  "  end\n"
                  "end)\n";
    }
    // At the clip's own pace and with no frame dropped: the script hears of time-pos changes
    // between frames, and a run as fast as it can go (--untimed) on a loaded machine passes
    // frames before the script hears of them.
    std::vector<std::string> words{
        "mpv",       "--no-config",    "--really-quiet",    "--vo=null",
        "--ao=null", "--framedrop=no", "--sub-file=" + srt, "--script=shows.lua"};
    words.insert(words.end(), options.begin(), options.end());
    words.push_back(clip);
    const RunResult result = runCommand(dir, words);
    ran = result.status == 0;
    std::map<std::string, std::string> shows;
    std::istringstream lines(result.out);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t sub = line.find(" SUB ");
        if (line.rfind("AT ", 0) == 0 && sub != std::string::npos) {
            shows[line.substr(3, sub - 3)] = line.substr(sub + 5);
        }
    }
    return shows;
}

TEST_F(PlayerRun, MpvShowsEachFramesOwnDateAtTheChanges) {
    const std::optional<PlayerClip> written = writePlayerClip();
    if (!written) {
        return;
    }
    const PlayerClip& clip = *written;
    ASSERT_EQ(run({"00010.MTS"}).status, 0);
    bool ran = false;
    const std::map<std::string, std::string> shows = mpvShows(dir_, "00010.MTS", "00010.srt", ran);
    if (!ran) {
        DATESRT_SKIP_OR_FAIL_MISSING_TOOL("mpv");
    }
    // Frames in presentation order with their own dates; at each change of the date between
    // two dated frames, both frames.
    std::vector<std::pair<std::int64_t, std::optional<ClipDate>>> shown;
    for (std::size_t i = 0; i < clip.frames.size(); ++i) {
        shown.emplace_back(clip.frames[i].pts, clip.dates[i]);
    }
    std::sort(shown.begin(), shown.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    int changes = 0;
    for (std::size_t i = 1; i < shown.size(); ++i) {
        const auto& [beforePts, before] = shown[i - 1];
        const auto& [afterPts, after] = shown[i];
        if (!before || !after || dateTimeText(*before) == dateTimeText(*after)) {
            continue;
        }
        ++changes;
        for (const auto& [pts, date] : {shown[i - 1], shown[i]}) {
            char at[32];
            // The sound starts 80 ms (7200 ticks) before the first frame.
            std::snprintf(at, sizeof at, "%.6f", static_cast<double>(pts + 7200) / 90000.0);
            ASSERT_TRUE(shows.count(at)) << "mpv showed no frame at " << at;
            EXPECT_EQ(shows.at(at), dateTimeText(*date)) << "frame at " << at;
        }
    }
    EXPECT_EQ(changes, 3); // 23:59:59, midnight into March, 00:00:01
}

// Two recordings joined end to end, each with its sound: mpv, told to carry its clock on over
// the jump of the PTS (by default it starts its clock again at the second recording, where our
// file, like any subtitle file, goes on), shows on the frames on both sides of the join each
// frame's own date.
TEST_F(PlayerRun, MpvShowsEachFramesOwnDateAfterAJoin) {
    const EncodedVideo v = video({.frames = 75, .bFrames = true});
    DATESRT_REQUIRE_CLIP_TOOLS();
    const std::vector<ClipBytes> sound = audio(100);
    DATESRT_REQUIRE_CLIP_TOOLS();
    std::vector<JoinedRecording> recordings;
    for (const ClipDate& start : {ClipDate{2024, 2, 29, 23, 59, 58}, ClipDate{2021, 1, 17}}) {
        JoinedRecording rec;
        rec.dates = datesByPts(v, start);
        rec.frames = datedFrames(v, rec.dates);
        rec.mux.audioFrames = sound;
        recordings.push_back(std::move(rec));
    }
    write("00010.MTS", joinedClip(recordings));
    ASSERT_EQ(run({"00010.MTS"}).status, 0);
    bool ran = false;
    const std::map<std::string, std::string> shows =
        mpvShows(dir_, "00010.MTS", "00010.srt", ran, {"--demuxer-lavf-linearize-timestamps=yes"});
    if (!ran) {
        DATESRT_SKIP_OR_FAIL_MISSING_TOOL("mpv");
    }
    std::vector<ModelFrame> frames = joinedModelFrames(recordings);
    const std::size_t firstAfter = recordings[0].frames.size();
    std::vector<std::size_t> order(frames.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return frames[a].pts < frames[b].pts; });
    // The last three frames shown before the join and the first five after it.
    const auto join =
        std::find_if(order.begin(), order.end(), [&](std::size_t i) { return i >= firstAfter; });
    ASSERT_GE(join - order.begin(), 3);
    ASSERT_GE(order.end() - join, 5);
    for (auto it = join - 3; it != join + 5; ++it) {
        const ModelFrame& frame = frames[*it];
        char at[32];
        // The first recording's sound starts 80 ms (7200 ticks) before its first frame.
        std::snprintf(at, sizeof at, "%.6f",
                      static_cast<double>(frame.pts - (kFirstPts - 7200)) / 90000.0);
        ASSERT_TRUE(shows.count(at)) << "mpv showed no frame at " << at;
        EXPECT_EQ(shows.at(at), dateTimeText(*frame.date)) << "frame at " << at;
    }
}

} // namespace
} // namespace datesrt::test
