// A plain model of a passing run, for the tests and the fuzz harness alike: every cue computed
// afresh from the PlayItems' durations and their scenes' dates, with the standard library's
// calendar, not with the program's clock, timelines or formatters. It follows the pairing rule:
// with one dated scene a PlayItem, the k-th PlayItem takes the k-th dated scene; otherwise the k-th
// entry mark's PlayItem does, and the PlayItems up to the next entry mark continue its recording,
// their clocks that many seconds on as the earlier PlayItems' milliseconds add up to, their cues
// turning the second where the recording's clock turns it.
#pragma once

#include "playlist_writer.hpp"
#include "srt_text.hpp"
#include "typical_playlist.hpp"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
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

} // namespace datesrt::test
