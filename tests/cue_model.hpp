// A plain model of a passing run, for the tests and the fuzz harness alike: every cue computed
// afresh from the PlayItems' durations and their scenes' dates, with the standard library's
// calendar, not with the program's clock, timelines or formatters. It follows the pairing rule:
// with one dated scene a PlayItem, the k-th PlayItem takes the k-th dated scene; otherwise the k-th
// entry mark's PlayItem does, and the PlayItems up to the next entry mark continue its recording,
// their clocks that many seconds on as the earlier PlayItems' milliseconds add up to, their cues
// turning the second where the recording's clock turns it.
//
// And a plain model of a clip's timeline (datesrt-clip): its frames in decode order, as their
// timestamps and dates, to the recordings, the one timeline and the cues.
#pragma once

#include "playlist_writer.hpp"
#include "srt_text.hpp"
#include "typical_playlist.hpp"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace datesrt::test {

namespace model {

using test::cueBlock;
using test::cueTime;
using test::dateTimeText;

// A field that counts up to `limit` and then carries, `steps` times from `value`: what it shows
// and how often it carried. A value at or past its limit (the BCD bytes give such fields)
// carries at its first step and counts from 0 after that, as the program's clock does.
struct FieldCount {
    unsigned shown;
    std::uint64_t carries;
};

inline FieldCount countField(unsigned value, unsigned limit, std::uint64_t steps) {
    if (value < limit) {
        return {static_cast<unsigned>((value + steps) % limit), (value + steps) / limit};
    }
    if (steps == 0) {
        return {value, 0};
    }
    return {static_cast<unsigned>((steps - 1) % limit), 1 + (steps - 1) / limit};
}

inline std::string dateTimeText(std::chrono::sys_days day, unsigned h, unsigned mi, unsigned s) {
    const std::chrono::year_month_day date{day};
    return dateTimeText(static_cast<unsigned>(static_cast<int>(date.year())),
                        static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()), h,
                        mi, s);
}

// The date-time `elapsed` seconds after the scene's, with the standard library's calendar.
// Fields out of range come back into range at their next carry: a second of 75 shows once and
// then the minute carries; a month of 0 or 13 and more counts 31 days and then carries into
// January (of the next year from 13 on); a day past its month's end carries into the next
// month's first. From there on the calendar is the standard one.
inline std::string dateTimeAfter(const SceneDesc& start, std::uint64_t elapsed) {
    using namespace std::chrono;
    const FieldCount second = countField(start.second, 60, elapsed);
    const FieldCount minute = countField(start.minute, 60, second.carries);
    const FieldCount hour = countField(start.hour, 24, minute.carries);
    const std::uint64_t dayCarries = hour.carries;
    const year y{start.year};
    if (dayCarries == 0) {
        return dateTimeText(start.year, start.month, start.day, hour.shown, minute.shown,
                            second.shown);
    }
    const bool monthInRange = start.month >= 1 && start.month <= 12;
    const unsigned monthLength =
        monthInRange ? unsigned{year_month_day_last{y / month{start.month} / last}.day()} : 31;
    if (monthInRange && start.day <= monthLength) {
        // Day 0 counts up to the 1st like any other: the library's y/m/0 is the day before it.
        const sys_days day = sys_days{y / month{start.month} / std::chrono::day{start.day}} +
                             days{static_cast<int>(dayCarries)};
        return dateTimeText(day, hour.shown, minute.shown, second.shown);
    }
    // Days counted in the month out of range before the month carries.
    const std::uint64_t stretch = start.day <= monthLength ? monthLength - start.day : 0;
    if (dayCarries <= stretch) {
        return dateTimeText(start.year, start.month, start.day + static_cast<unsigned>(dayCarries),
                            hour.shown, minute.shown, second.shown);
    }
    const year_month_day next = start.month == 0    ? y / January / 1
                                : start.month >= 12 ? (y + years{1}) / January / 1
                                                    : y / month{start.month + 1u} / 1;
    return dateTimeText(sys_days{next} + days{static_cast<int>(dayCarries - stretch - 1)},
                        hour.shown, minute.shown, second.shown);
}

// Which PlayItems begin a recording: all of them when the dated scenes are as many, otherwise
// those of the entry marks. The writer's default marks are one entry mark a PlayItem.
inline std::vector<bool> recordingStarts(const PlaylistDesc& desc, std::size_t datedScenes) {
    if (datedScenes == desc.items.size() || !desc.marks) {
        return std::vector<bool>(desc.items.size(), true);
    }
    std::vector<bool> starts(desc.items.size(), false);
    for (const MarkDesc& mark : *desc.marks) {
        if (mark.type == kEntryMark) {
            starts.at(mark.playItem) = true;
        }
    }
    return starts;
}

} // namespace model

// A PlayItem as the model takes it: its clip, its duration and whether it begins a recording
// (and so takes the next dated scene).
struct ModelItem {
    std::string clip;
    std::uint32_t durationMs;
    bool beginsRecording;
};

// What a run writes for these PlayItems and the playlist's dated scenes, in order: each
// PlayItem's clip, duration and first cue's date-time, as the console prints them, and every
// file. A clip name that repeats names the same file again, which then holds the later
// PlayItem's cues only.
inline RunOutput modelCues(const std::vector<ModelItem>& items,
                           const std::vector<SceneDesc>& datedScenes) {
    RunOutput run;
    std::string playlist;
    std::uint64_t playlistCue = 1;
    std::uint64_t playlistMs = 0;
    std::size_t scene = 0;
    std::uint64_t recordedMs = 0; // of the recording, before this PlayItem
    SceneDesc recordingStart;
    for (const ModelItem& item : items) {
        if (item.beginsRecording) {
            recordingStart = datedScenes.at(scene++);
            recordedMs = 0;
        }
        run.items.push_back({item.clip, item.durationMs,
                             model::dateTimeAfter(recordingStart, recordedMs / 1000),
                             static_cast<std::uint16_t>(recordedMs % 1000)});
        std::string file;
        std::uint64_t itemCue = 1;
        // A cue ends where the recording's clock turns: at the clip's whole seconds for a clip
        // that starts its recording, part-way into them for one that continues it.
        for (std::uint64_t at = 0; at < item.durationMs;) {
            const std::uint64_t recorded = recordedMs + at;
            const std::uint64_t length =
                std::min<std::uint64_t>(1000 - recorded % 1000, item.durationMs - at);
            const std::string text = model::dateTimeAfter(recordingStart, recorded / 1000);
            playlist +=
                model::cueBlock(playlistCue++, playlistMs + at, playlistMs + at + length, text);
            file += model::cueBlock(itemCue++, at, at + length, text);
            at += length;
        }
        playlistMs += item.durationMs;
        recordedMs += item.durationMs;
        run.files[item.clip + ".srt"] = file;
    }
    run.files["playlist.srt"] = playlist;
    return run;
}

// What a run over `desc` writes, provided its checks pass.
inline RunOutput modelRun(const PlaylistDesc& desc) {
    std::vector<SceneDesc> dated;
    std::copy_if(desc.scenes.begin(), desc.scenes.end(), std::back_inserter(dated),
                 [](const SceneDesc& s) { return s.year != 0; });
    const std::vector<bool> starts = model::recordingStarts(desc, dated.size());
    std::vector<ModelItem> items;
    for (std::size_t i = 0; i < desc.items.size(); ++i) {
        const ItemDesc& item = desc.items[i];
        items.push_back({item.clip, (item.outTime - item.inTime) / 45, starts[i]});
    }
    return modelCues(items, dated);
}

// A clip's frame as its reader hands it on, in decode order: its PTS and, where its PES packet
// has one, its DTS, each as the 33-bit counter gives it (taken modulo 2^33), and its own date-time
// text if it has one.
struct ClipModelFrame {
    std::uint64_t pts = 0;
    std::optional<std::uint64_t> dts;
    std::optional<std::string> date;
};

// A frame on the clip's one timeline, in 90 kHz ticks; `recording` counts from 0 at each join,
// `index` is its place in decode order.
struct PlacedFrame {
    std::int64_t pts = 0;
    std::optional<std::string> date;
    std::size_t recording = 0;
    std::size_t index = 0;
};

namespace model {

inline constexpr std::int64_t kPtsModulus = std::int64_t{1} << 33;
inline constexpr std::int64_t kTenSeconds = 900000;

// The value of the 33-bit `value` nearest to `near`.
inline std::int64_t nearestTo(std::int64_t near, std::uint64_t value) {
    std::int64_t step = (static_cast<std::int64_t>(value % kPtsModulus) - near) % kPtsModulus;
    step = (step + kPtsModulus) % kPtsModulus;
    return near + (step >= kPtsModulus / 2 ? step - kPtsModulus : step);
}

// The most common of the counted steps, the smaller of two equally common; `none` when none.
inline std::int64_t mostCommon(const std::map<std::int64_t, unsigned>& steps, std::int64_t none) {
    std::int64_t best = none;
    unsigned bestCount = 0;
    for (const auto& [step, count] : steps) {
        if (count > bestCount) { // the map's order makes the first of equal counts the smaller
            best = step;
            bestCount = count;
        }
    }
    return best;
}

} // namespace model

// The rule of the clip's timeline, the plain way. Each frame's decode time is its DTS, or its PTS
// without one, each counted on from the frame before in decode order; its PTS is the one nearest
// its decode time. Within a recording the decode time never goes back and never goes ahead by
// more than ten seconds. A frame that breaks that from the last frame taken, or from which the
// next frame breaks it, does not fit. It is damaged when the next frame carries on from the last
// frame taken and, with s the last frame's own step from the one taken before it in its
// recording: for a frame that broke the rule itself, the next frame does not carry on from it or
// lies nearer to two steps s after the last frame taken than to one step s after it; for one that
// the next frame broke the rule from, it lies further from one step s after the last frame taken
// than the next frame from two. A damaged frame keeps its date and is shown at the last frame's
// PTS plus half the decode time from the last frame to the next. Otherwise it is taken, and when
// it broke the rule itself it starts a new recording. Each recording's frames are shown in PTS
// order (file order among equal PTS); every recording after the first is moved so that its earliest
// frame comes one frame interval after the latest frame before it, the interval the most common
// step forward between consecutive frames within the recordings before it (the smaller of two
// equally common; 90,000 ticks when there is none). The frames come back in presentation order.
inline std::vector<PlacedFrame> placeClipFrames(const std::vector<ClipModelFrame>& decodeOrder) {
    const std::size_t n = decodeOrder.size();
    std::vector<std::int64_t> decode(n);
    std::vector<std::int64_t> shown(n);
    for (std::size_t i = 0; i < n; ++i) {
        const ClipModelFrame& f = decodeOrder[i];
        const std::uint64_t raw = f.dts.value_or(f.pts);
        decode[i] = i == 0 ? static_cast<std::int64_t>(raw % model::kPtsModulus)
                           : model::nearestTo(decode[i - 1], raw);
        shown[i] = model::nearestTo(decode[i], f.pts);
    }
    const auto inStep = [](std::int64_t from, std::int64_t to) {
        return to >= from && to - from <= model::kTenSeconds;
    };
    std::vector<std::vector<PlacedFrame>> recordings(1);
    std::size_t last = 0;  // the last frame taken
    bool haveStep = false; // of it from the one taken before it in its recording
    std::int64_t lastStep = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const PlacedFrame frame{shown[i], decodeOrder[i].date, 0, i};
        if (i == 0) {
            recordings.back().push_back(frame);
            continue;
        }
        const bool fits = inStep(decode[last], decode[i]);
        const bool hasNext = i + 1 < n;
        const std::int64_t next = hasNext ? decode[i + 1] : 0;
        if (fits && (!hasNext || inStep(decode[i], next))) {
            // taken below
        } else if (hasNext && inStep(decode[last], next) &&
                   (fits ? haveStep && std::abs(decode[i] - decode[last] - lastStep) >
                                           std::abs(next - decode[last] - 2 * lastStep)
                         : !inStep(decode[i], next) ||
                               (haveStep && std::abs(next - decode[last] - 2 * lastStep) <
                                                std::abs(next - decode[i] - lastStep)))) {
            PlacedFrame outlier = frame;
            outlier.pts = shown[last] + (next - decode[last]) / 2;
            recordings.back().push_back(outlier);
            continue;
        } else if (!fits) {
            recordings.emplace_back();
            recordings.back().push_back(frame);
            last = i;
            haveStep = false;
            continue;
        }
        recordings.back().push_back(frame);
        haveStep = true;
        lastStep = decode[i] - decode[last];
        last = i;
    }
    std::vector<PlacedFrame> out;
    std::map<std::int64_t, unsigned> steps;
    for (std::size_t r = 0; r < recordings.size(); ++r) {
        std::vector<PlacedFrame>& frames = recordings[r];
        std::stable_sort(frames.begin(), frames.end(),
                         [](const PlacedFrame& a, const PlacedFrame& b) { return a.pts < b.pts; });
        const std::int64_t offset =
            r == 0 ? 0 : out.back().pts + model::mostCommon(steps, 90000) - frames.front().pts;
        for (std::size_t k = 0; k < frames.size(); ++k) {
            frames[k].pts += offset;
            frames[k].recording = r;
            if (k > 0 && frames[k].pts > frames[k - 1].pts) {
                ++steps[frames[k].pts - frames[k - 1].pts];
            }
            out.push_back(frames[k]);
        }
    }
    return out;
}

// The clip's start: the earliest frame of its first recording, or the earliest of its sound
// streams' first PTS (unwrapped near the picture) when that is earlier.
inline std::int64_t clipTimeZero(const std::vector<PlacedFrame>& placed,
                                 const std::vector<std::int64_t>& soundStarts = {}) {
    std::int64_t zero = placed.front().pts;
    for (const PlacedFrame& frame : placed) {
        if (frame.recording == 0) {
            zero = std::min(zero, frame.pts);
        }
    }
    for (const std::int64_t start : soundStarts) {
        zero = std::min(zero, start);
    }
    return zero;
}

// A clip's subtitle file and what its console line tells of it.
struct ClipCues {
    std::string file;
    std::string first; // the first and last cue's date-time texts
    std::string last;
    unsigned cues = 0;
};

// A run of frames that show one date-time: its first frame's time in milliseconds.
struct ClipDateRun {
    std::uint64_t startMs = 0;
    std::string text;
};

// The file of the runs: a cue a run, from its start to the next run's start, the last to one
// frame interval after the last frame; a run that the next one follows within its millisecond has
// no cue.
inline ClipCues clipCueFile(const std::vector<ClipDateRun>& runs, std::uint64_t lastMs,
                            std::uint64_t intervalMs) {
    ClipCues out;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const std::uint64_t end = i + 1 < runs.size() ? runs[i + 1].startMs : lastMs + intervalMs;
        if (end == runs[i].startMs) {
            continue;
        }
        out.file += cueBlock(++out.cues, runs[i].startMs, end, runs[i].text);
        if (out.first.empty()) {
            out.first = runs[i].text;
        }
        out.last = runs[i].text;
    }
    return out;
}

// The file of frames on one timeline (presentation order), timed from `zero`: a frame without a
// date shows the one before it, frames before the first date none; each change of the date-time
// starts a run. The frame interval is the most common step forward, in milliseconds, between
// consecutive frames within a recording (1000 when there is none).
inline ClipCues clipCues(const std::vector<PlacedFrame>& placed, std::int64_t zero) {
    std::vector<std::uint64_t> times;
    for (const PlacedFrame& frame : placed) {
        times.push_back(static_cast<std::uint64_t>(frame.pts - zero) / 90);
    }
    std::map<std::int64_t, unsigned> steps;
    for (std::size_t i = 1; i < placed.size(); ++i) {
        if (placed[i].recording == placed[i - 1].recording && times[i] > times[i - 1]) {
            ++steps[static_cast<std::int64_t>(times[i] - times[i - 1])];
        }
    }
    std::vector<ClipDateRun> runs;
    std::optional<std::string> shown;
    for (std::size_t i = 0; i < placed.size(); ++i) {
        if (placed[i].date) {
            shown = placed[i].date;
        }
        if (shown && (runs.empty() || runs.back().text != *shown)) {
            runs.push_back({times[i], *shown});
        }
    }
    return clipCueFile(runs, times.empty() ? 0 : times.back(),
                       static_cast<std::uint64_t>(model::mostCommon(steps, 1000)));
}

} // namespace datesrt::test
