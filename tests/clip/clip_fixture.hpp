// What the clip tests share: runs of the built datesrt-clip in a scratch directory (the fixture
// of datesrt's whole runs), the test video from ffmpeg (skipped locally without it, a failure
// under CI=true), and a plain model of the rule that turns frames and their dates into the
// subtitle file.
#pragma once

#include "clip_read.hpp"
#include "clip_writer.hpp"
#include "cue_model.hpp"
#include "run_program.hpp"
#include "srt_text.hpp"
#include "whole_run.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#ifndef DATESRT_CLIP_PROGRAM_PATH
#error "DATESRT_CLIP_PROGRAM_PATH must name the built datesrt-clip"
#endif
#ifndef DATESRT_CLIP_CACHE
#error "DATESRT_CLIP_CACHE must name a folder for ffmpeg's encodes"
#endif

namespace datesrt::test {

namespace fs = std::filesystem;

// DATESRT_RUNNER's words (for instance "wine"), then DATESRT_CLIP_PROGRAM or the built program.
inline std::vector<std::string> clipProgramWords() {
    return programWords("DATESRT_CLIP_PROGRAM", DATESRT_CLIP_PROGRAM_PATH);
}

inline RunResult runClipProgram(const fs::path& cwd, const std::vector<std::string>& args) {
    std::vector<std::string> words = clipProgramWords();
    words.insert(words.end(), args.begin(), args.end());
    return runCommand(cwd, words);
}

inline const fs::path kClipCache = DATESRT_CLIP_CACHE;

// The words that start a command as the user "nobody", for the rows where a folder's or a file's
// permissions must count: root passes every permission check, and CI runs as root.
inline const std::vector<std::string> kAsOrdinaryUser = {"setpriv", "--reuid=65534",
                                                         "--regid=65534", "--clear-groups"};

// Read and enter (or run) for everyone, write for the owner: rwxr-xr-x.
inline constexpr fs::perms kOpenToAll = fs::perms::owner_all | fs::perms::group_read |
                                        fs::perms::group_exec | fs::perms::others_read |
                                        fs::perms::others_exec;

inline bool setprivInstalled() {
    static const bool installed =
        runCommand(fs::temp_directory_path(), {"setpriv", "--version"}).status == 0;
    return installed;
}

// A copy of a built file (the program, a library preloaded into it) that user can reach: in a
// scratch folder every user may enter, made once per test process for each file and removed at
// its end. The build folder may sit below a folder only its owner can enter (a clone in /root,
// or in a folder made by mktemp -d), and the user must pass through every folder above a file to
// start or load it.
inline const std::string& copyForUser(const fs::path& built) {
    struct Copies {
        fs::path dir;
        std::map<fs::path, std::string> made;
        Copies() {
            std::string pattern = (fs::temp_directory_path() / "datesrt-user-XXXXXX").string();
            if (mkdtemp(pattern.data()) == nullptr) {
                throw std::runtime_error("mkdtemp failed for the copies an ordinary user runs");
            }
            dir = pattern;
            fs::permissions(dir, kOpenToAll);
        }
        Copies(const Copies&) = delete;
        Copies& operator=(const Copies&) = delete;
        ~Copies() {
            std::error_code ignored;
            fs::remove_all(dir, ignored);
        }
    };
    static Copies copies;
    auto found = copies.made.find(built);
    if (found == copies.made.end()) {
        const fs::path copy = copies.dir / built.filename();
        fs::copy_file(built, copy);
        fs::permissions(copy, kOpenToAll);
        found = copies.made.emplace(built, copy.string()).first;
    }
    return found->second;
}

// The program (DATESRT_CLIP_PROGRAM or the built one) as that user can start it.
inline const std::string& clipProgramForUser() {
    const char* chosen = std::getenv("DATESRT_CLIP_PROGRAM");
    return copyForUser(chosen != nullptr && *chosen != '\0' ? chosen : DATESRT_CLIP_PROGRAM_PATH);
}

// A frame as the model takes it: its PTS, unwrapped, and its own date if it has one.
struct ModelFrame {
    std::int64_t pts = 0;
    std::optional<ClipDate> date;
};

using ModelSrt = ClipCues;

// Frames of one recording, the plain way (cue_model.hpp): sorted by PTS, times from `zero`, runs
// of equal texts.
inline ModelSrt modelSrt(const std::vector<ModelFrame>& frames, std::int64_t zero) {
    std::vector<PlacedFrame> placed;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        placed.push_back(
            {frames[i].pts,
             frames[i].date ? std::optional(dateTimeText(*frames[i].date)) : std::nullopt, 0, i});
    }
    std::stable_sort(placed.begin(), placed.end(),
                     [](const PlacedFrame& a, const PlacedFrame& b) { return a.pts < b.pts; });
    return clipCues(placed, zero);
}

// The console line of a written clip.
inline std::string clipLine(const std::string& clip, const std::string& srt,
                            const ModelSrt& model) {
    std::string last = model.last;
    if (model.first.substr(0, 11) == last.substr(0, 11)) {
        last = last.substr(11);
    }
    return clip + " -> " + srt + ": " + model.first + " to " + last + ", " +
           std::to_string(model.cues) + (model.cues == 1 ? " cue" : " cues") + "\r\n";
}

inline std::string failureLine(const std::string& clip, const std::string& why) {
    return clip + ": " + why + "\r\n";
}

// The whole-run fixture of datesrt (its scratch directory, write, read, expectFiles), running
// datesrt-clip.
class ClipRun : public WholeRun {
  protected:
    void SetUp() override {
        limitFileSize();
        WholeRun::SetUp();
    }

    // The test video; ends the test (skip, or failure under CI=true) without ffmpeg.
    EncodedVideo video(const VideoRequest& request = {}) {
        std::optional<EncodedVideo> encoded = encodeTestVideo(kClipCache, request);
        if (!encoded) {
            ADD_FAILURE_OR_SKIP();
            return {};
        }
        return *encoded;
    }

    std::vector<ClipBytes> audio(int frames) {
        std::optional<std::vector<ClipBytes>> encoded = encodeTestAudio(kClipCache, frames);
        if (!encoded) {
            ADD_FAILURE_OR_SKIP();
            return {};
        }
        return *encoded;
    }

    RunResult run(const std::vector<std::string>& args) { return runClipProgram(dir_, args); }

  private:
    static void ADD_FAILURE_OR_SKIP() {
        if (ciRequiresTools()) {
            FAIL() << "ffmpeg could not make the test clip; under CI=true every test must run";
        }
        GTEST_SKIP() << "ffmpeg is not installed (under CI=true this test fails)";
    }
};

// Ends the test when video() or audio() gave up (ffmpeg missing).
#define DATESRT_REQUIRE_CLIP_TOOLS()                                                               \
    do {                                                                                           \
        if (::testing::Test::IsSkipped() || ::testing::Test::HasFatalFailure()) {                  \
            return;                                                                                \
        }                                                                                          \
    } while (false)

// The model frames of clip frames muxed with `firstPts`, and their own dates.
inline std::vector<ModelFrame> modelFrames(const std::vector<ClipFrame>& frames,
                                           std::int64_t firstPts,
                                           const std::vector<std::optional<ClipDate>>& dates) {
    std::vector<ModelFrame> out;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        out.push_back({firstPts + frames[i].pts, i < dates.size() ? dates[i] : std::nullopt});
    }
    return out;
}

// `count` frames of an access unit delimiter, the SEI and the start of a slice, one packet each,
// 25 a second, each dated a second after the one before from `date`, and those dates.
struct SecondByFrame {
    std::vector<ClipFrame> frames;
    std::vector<std::optional<ClipDate>> dates;
};
inline SecondByFrame secondByFrame(std::size_t count, ClipDate date) {
    SecondByFrame out;
    for (std::size_t i = 0; i < count; ++i) {
        ClipFrame frame;
        frame.accessUnit = {0, 0, 0, 1, 0x09, 0x10, 0, 0, 0, 1, 0x01, 0x88, 0x84};
        frame.pts = frame.dts = static_cast<std::int64_t>(i) * 3600;
        frame.sei = dateSei(date);
        out.frames.push_back(frame);
        out.dates.emplace_back(date);
        date = nextSecond(date);
    }
    return out;
}

// One recording of a clip made of several joined end to end (cat a.MTS b.MTS).
struct JoinedRecording {
    std::vector<ClipFrame> frames;
    std::vector<std::optional<ClipDate>> dates; // by decode order
    MuxOptions mux;
};

// The frames of the recordings, in file order, as the clip's reader hands them on.
inline std::vector<ClipModelFrame> clipModelFrames(const std::vector<JoinedRecording>& recordings) {
    std::vector<ClipModelFrame> out;
    for (const JoinedRecording& rec : recordings) {
        const auto first = static_cast<std::int64_t>(rec.mux.firstPts);
        for (std::size_t i = 0; i < rec.frames.size(); ++i) {
            const ClipFrame& frame = rec.frames[i];
            ClipModelFrame f;
            f.pts = static_cast<std::uint64_t>(first + frame.pts);
            if (frame.pts != frame.dts) {
                f.dts = static_cast<std::uint64_t>(first + frame.dts);
            }
            if (i < rec.dates.size() && rec.dates[i]) {
                f.date = dateTimeText(*rec.dates[i]);
            }
            out.push_back(f);
        }
    }
    return out;
}

// The recordings' frames placed on one timeline by the rule of joins and damaged timestamps
// (cue_model.hpp's placeClipFrames), in file order.
inline std::vector<ModelFrame> joinedModelFrames(const std::vector<JoinedRecording>& recordings) {
    std::vector<std::optional<ClipDate>> dates;
    for (const JoinedRecording& rec : recordings) {
        for (std::size_t i = 0; i < rec.frames.size(); ++i) {
            dates.push_back(i < rec.dates.size() ? rec.dates[i] : std::nullopt);
        }
    }
    std::vector<ModelFrame> out(dates.size());
    for (const PlacedFrame& frame : placeClipFrames(clipModelFrames(recordings))) {
        out[frame.index] = {frame.pts, dates[frame.index]};
    }
    return out;
}

// The file of the recordings joined end to end, by the model, with the first recording's sound
// streams' first PTS (unwrapped) taking part in time zero.
inline ModelSrt modelJoined(const std::vector<JoinedRecording>& recordings,
                            const std::vector<std::int64_t>& soundStarts = {}) {
    const std::vector<PlacedFrame> placed = placeClipFrames(clipModelFrames(recordings));
    return clipCues(placed, clipTimeZero(placed, soundStarts));
}

inline ClipBytes joinedClip(const std::vector<JoinedRecording>& recordings) {
    ClipBytes clip;
    for (const JoinedRecording& rec : recordings) {
        const ClipBytes bytes = muxClip(rec.frames, rec.mux);
        clip.insert(clip.end(), bytes.begin(), bytes.end());
    }
    return clip;
}

// A place to damage a clip: the middle of the second packet of the first frame, from a third
// of the way in, that has three packets or more. A byte lost or gained there costs the packet
// after it, which lies past that frame's first slice: no frame and no date is lost. nullopt
// when no frame is that long.
inline std::optional<std::size_t> damagePlace(const MuxLayout& layout) {
    const std::size_t packet = layout.packetSize;
    for (std::size_t k = layout.frameStart.size() / 3; k < layout.frameStart.size(); ++k) {
        if (layout.frameEnd[k] - layout.frameStart[k] >= 3 * packet) {
            return layout.frameStart[k] + packet + packet / 2;
        }
    }
    return std::nullopt;
}

// The timeline's cue records, after finishTimeline; a failure to read the runs back fails the test.
inline std::vector<CueRecord> cueRecordsOf(Timeline& timeline) {
    std::vector<CueRecord> records;
    const auto keep = [](void* into, const CueRecord& record) {
        static_cast<std::vector<CueRecord>*>(into)->push_back(record);
    };
    EXPECT_TRUE(handCueRecords(timeline, {keep, &records}));
    return records;
}

// The subtitle file of cue records: a block each, numbered from 1.
inline std::string cueFileOf(const std::vector<CueRecord>& records) {
    std::string file;
    for (std::size_t i = 0; i < records.size(); ++i) {
        file +=
            cueBlock(i + 1, records[i].startMs, records[i].endMs, dateTimeText(records[i].shown));
    }
    return file;
}

} // namespace datesrt::test
